#!/bin/sh
# Every program, header and data file the build and the tests use comes from
# a package the Makefile installs or from the fresh image itself (minbase
# with build-essential): on a fresh machine a missing one would fail a step
# or quietly skip tests. Each comes from its own list: the programs' build
# (PACKAGES, all that `make run` installs) holds nothing that only the tests
# (TEST_PACKAGES), the Debian package (DEB_PACKAGES), the page
# (WEB_PACKAGES) or the fuzz targets (FUZZ_PACKAGES) need. Where a thing is
# installed, its package must be the one named here.
set -eu
source_dir=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# thing (a command, or an absolute path), its package, where that comes from
# (the Makefile's list: program, test, deb, web, fuzz; or base, the fresh
# image).
needs=$(grep -v -e '^#' -e '^$' <<'END'
# The build.
cmake                                     cmake                program
g++                                       g++                  program
make                                      make                 program
pkg-config                                pkg-config           program
/usr/include/ncursesw/curses.h            libncurses-dev       program
/usr/include/SDL2/SDL.h                   libsdl2-dev          program
/usr/include/X11/Xlib.h                   libx11-dev           program
/usr/include/zlib.h                       zlib1g-dev           program
# The tests: GoogleTest, the font, terminals, windows under a window
# manager, the Debian package and its checker.
/usr/include/gtest/gtest.h                libgtest-dev         test
/usr/share/consolefonts/Uni2-VGA16.psf.gz console-setup-linux  test
tmux                                      tmux                 test
Xvfb                                      xvfb                 test
xdotool                                   xdotool              test
xwininfo                                  x11-utils            test
openbox                                   openbox              test
cpack                                     cmake                program
file                                      file                 deb
dpkg-shlibdeps                            dpkg-dev             deb
lintian                                   lintian              deb
dpkg-deb                                  dpkg                 base
readelf                                   binutils             base
gzip                                      gzip                 base
# Online play: the relay's library, network namespaces with delay and
# loss, a certificate for wss, the proxy in front of several relays; the
# room link's QR code, and its reader for the tests.
/usr/include/libwebsockets.h              libwebsockets-dev    program
/usr/include/qrencode.h                   libqrencode-dev      program
zbarimg                                   zbar-tools           test
ip                                        iproute2             test
wirefilter                                vde2                 test
vde_switch                                vde2                 test
openssl                                   openssl              test
nginx                                     nginx                test
# The web page and its tests in the browser.
emcmake                                   emscripten           web
python3                                   python3              web
node                                      nodejs               web
npm                                       npm                  web
chromium                                  chromium             web
# The fuzz targets.
clang++                                   clang                fuzz
END
)

# One of the Makefile's lists, one name a line.
list_of() {
  env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s --no-print-directory -f "$source_dir/Makefile" \
    --eval "print-package-list: ; @echo \$($1)" print-package-list | tr ' ' '\n' | grep -v '^$' || true
}
program_list=$(list_of PACKAGES)
test_list=$(list_of TEST_PACKAGES)
deb_list=$(list_of DEB_PACKAGES)
web_list=$(list_of WEB_PACKAGES)
fuzz_list=$(list_of FUZZ_PACKAGES)
for name in program test deb web fuzz; do
  eval "[ -n \"\$${name}_list\" ]" || fail "no $name package list read from $source_dir/Makefile"
done
# `make test` installs the tests' list, and with it the Debian package's.
echo "$deb_list" | while read -r package; do
  echo "$test_list" | grep -qx "$package" || echo "FAIL: $package is in DEB_PACKAGES but not TEST_PACKAGES"
done | grep . && failures=$((failures + 1))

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
    program|test|deb|web|fuzz)
      eval "list=\$${from}_list"
      echo "$list" | grep -qx "$package" ||
        fail "$thing needs $package, which is not in the Makefile's $from list"
      if [ "$from" != program ] && echo "$program_list" | grep -qx "$package"; then
        fail "$package ($thing) is for the $from list alone, but the programs' PACKAGES install it"
      fi ;;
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
