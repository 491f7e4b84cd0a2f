#!/bin/sh
# Every program, header and data file the build and the tests use comes from
# a package the Makefile installs (PACKAGES, WEB_PACKAGES, FUZZ_PACKAGES) or
# from the fresh image itself (minbase with build-essential): on a fresh
# machine a missing one would fail a step or quietly skip tests. Where a
# thing is installed, its package must be the one named here.
set -eu
source_dir=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# thing (a command, or an absolute path), its package, where that comes from
# ("make": one of the Makefile's lists; "base": the fresh image).
needs=$(grep -v -e '^#' -e '^$' <<'END'
# The build.
cmake                                     cmake                make
g++                                       g++                  make
make                                      make                 make
pkg-config                                pkg-config           make
/usr/include/ncursesw/curses.h            libncurses-dev       make
/usr/include/SDL2/SDL.h                   libsdl2-dev          make
/usr/include/X11/Xlib.h                   libx11-dev           make
/usr/include/gtest/gtest.h                libgtest-dev         make
/usr/include/zlib.h                       zlib1g-dev           make
# The tests: the font, terminals, windows, the Debian package.
/usr/share/consolefonts/Uni2-VGA16.psf.gz console-setup-linux  make
tmux                                      tmux                 make
Xvfb                                      xvfb                 make
xdotool                                   xdotool              make
cpack                                     cmake                make
file                                      file                 make
dpkg-shlibdeps                            dpkg-dev             make
dpkg-deb                                  dpkg                 base
readelf                                   binutils             base
gzip                                      gzip                 base
# Online play: the relay's library, network namespaces with delay and
# loss, and a certificate for wss.
/usr/include/libwebsockets.h              libwebsockets-dev    make
ip                                        iproute2             make
wirefilter                                vde2                 make
vde_switch                                vde2                 make
openssl                                   openssl              make
# The web page and its tests in the browser.
emcmake                                   emscripten           make
python3                                   python3              make
node                                      nodejs               make
npm                                       npm                  make
chromium                                  chromium             make
# The fuzz targets.
clang++                                   clang                make
END
)

listed=$(env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s --no-print-directory -f "$source_dir/Makefile" \
  --eval 'print-package-lists: ; @echo $(PACKAGES) $(WEB_PACKAGES) $(FUZZ_PACKAGES)' print-package-lists)
[ -n "$listed" ] || fail "no package lists read from $source_dir/Makefile"

# The names a package's Depends and Pre-Depends field name, one a line.
depends_of() {
  dpkg-query -W -f='${Depends},${Pre-Depends}\n' "$@" 2>/dev/null |
    tr ',|' '\n\n' | sed 's/(.*//; s/ //g; s/:.*//' | sort -u
}

# What the fresh image has besides its essential packages: build-essential
# and what it depends on (known only where build-essential is installed).
with_build_essential=$(dpkg-query -W -f='${db:Status-Abbrev}' build-essential 2>/dev/null | grep '^ii' || true)
base=""
frontier=build-essential
while [ -n "$frontier" ]; do
  base="$base $(echo $frontier)"
  next=$(depends_of $frontier)
  frontier=$(for p in $next; do case " $base " in *" $p "*) ;; *) echo "$p" ;; esac; done)
done

# The owner stands for the package named: it is it, it provides it, or the
# named one is a transitional package that depends on it.
stands_for() {
  [ "$1" = "$2" ] && return 0
  dpkg-query -W -f='${Provides}\n' "$1" 2>/dev/null | tr ',' '\n' | sed 's/(.*//; s/ //g' |
    grep -qx "$2" && return 0
  depends_of "$2" | grep -qx "$1"
}

# Where a thing is installed (commands in the system's folders only), and
# the names dpkg may know that path by (/usr/bin/x also as /bin/x).
path_of() {
  case $1 in
    /*) [ -e "$1" ] && echo "$1" ;;
    *) for dir in /usr/bin /usr/sbin /bin /sbin; do
         [ -x "$dir/$1" ] && { echo "$dir/$1"; return 0; }
       done ;;
  esac
  return 0
}
names_of() {
  printf '%s\n%s\n%s\n' "$1" "$(realpath "$1")" "$(echo "$1" | sed 's|^/usr/|/|')"
}

# All owners from one call of dpkg, as "path package" lines.
candidates=$(echo "$needs" | while read -r thing package from; do
  path=$(path_of "$thing")
  [ -z "$path" ] || names_of "$path"
done | sort -u)
owners=$(dpkg -S $candidates 2>/dev/null | sed -n 's/^\([^:,]*\)[^ ]* \(.*\)$/\2 \1/p' || true)
owner_of() {
  for name in $(names_of "$1"); do
    owner=$(echo "$owners" | awk -v path="$name" '$1 == path { print $2; exit }')
    [ -z "$owner" ] || { echo "$owner"; return 0; }
  done
  return 0
}

while read -r thing package from; do
  case $from in
    make) echo "$listed" | tr ' ' '\n' | grep -qx "$package" ||
            fail "$thing needs $package, which is in none of the Makefile's package lists" ;;
    base) ;;
    *) fail "$thing: unknown source $from" ;;
  esac
  path=$(path_of "$thing")
  [ -n "$path" ] || continue  # not installed yet: the Makefile's step installs it
  owner=$(owner_of "$path")
  [ -n "$owner" ] || continue  # installed by hand, not from a package
  stands_for "$owner" "$package" || fail "$path comes from $owner, not $package"
  if [ "$from" = base ] && [ -n "$with_build_essential" ] &&
     ! echo "$base" | tr ' ' '\n' | grep -qx "$owner" &&
     [ "$(dpkg-query -W -f='${Essential}' "$owner")" != yes ]; then
    fail "$thing comes from $owner, which a fresh image with build-essential lacks"
  fi
done <<END
$needs
END

[ "$failures" -eq 0 ] || exit 1
echo "every program, header and font the build and the tests use comes from a listed package"
