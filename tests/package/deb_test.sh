#!/bin/sh
# The Debian package made from a build: unpacked, it holds the programs in
# /usr/games (stripped, no build paths), the relay in /usr/bin with its
# systemd unit, the compressed manual pages, the copyright file, the icons,
# the web page, dependencies found from the linked libraries, and its gurdo
# answers --version.
set -eu
build_dir=$1
source_dir=$2
build_type=$3  # a Debug build keeps its paths (asserts name their files)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

if ! cpack -G DEB -B "$work" --config "$build_dir/CPackConfig.cmake" > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not make the package"
fi
deb=$(ls "$work"/gurdo_*.deb)
dpkg-deb -x "$deb" "$work/root"
root=$work/root

for file in usr/games/gurdo usr/games/gurdo-sim usr/bin/gurdo-relay usr/share/doc/gurdo/copyright \
    usr/share/icons/hicolor/scalable/apps/gurdo.svg usr/lib/systemd/system/gurdo-relay.service \
    usr/lib/systemd/system/gurdo-relay@.service usr/share/doc/gurdo/examples/nginx/gurdo-relays.conf; do
  [ -f "$root/$file" ] || fail "no $file"
done
for size in 32 48 64 128 256; do
  icon=usr/share/icons/hicolor/${size}x$size/apps/gurdo.png
  [ -f "$root/$icon" ] || fail "no $icon"
done
for page in gurdo.6.gz gurdo-sim.6.gz; do
  gzip -t "$root/usr/share/man/man6/$page" || fail "$page is not compressed"
done
gzip -t "$root/usr/share/man/man8/gurdo-relay.8.gz" || fail "gurdo-relay.8.gz is not compressed"
gzip -t "$root/usr/share/doc/gurdo/changelog.gz" || fail "no compressed changelog"
grep -q "^ExecStart=/usr/bin/gurdo-relay " "$root/usr/lib/systemd/system/gurdo-relay.service" ||
  fail "the relay's unit does not start /usr/bin/gurdo-relay"
grep -q "^ExecStart=/usr/bin/gurdo-relay --name %i " "$root/usr/lib/systemd/system/gurdo-relay@.service" ||
  fail "the relays' unit does not start /usr/bin/gurdo-relay by the instance's name"

# The web page, when the build has one to install (make test builds it
# first): every file of the site as built, where gurdo --host finds it.
site=$(sed -n 's/^GURDO_WEB_SITE_DIR:PATH=//p' "$build_dir/CMakeCache.txt")
if [ -f "$site/index.html" ]; then
  for file in "$site"/*; do
    cmp -s "$file" "$root/usr/share/gurdo/site/$(basename "$file")" ||
      fail "the page's $(basename "$file") is not in usr/share/gurdo/site as built"
  done
  [ "$(ls "$root/usr/share/gurdo/site" | wc -l)" = "$(ls "$site" | wc -l)" ] ||
    fail "usr/share/gurdo/site holds other files than the site"
else
  echo "no web page built: the package is checked without it"
fi

version=$("$root/usr/games/gurdo" --version) || fail "gurdo --version failed"
[ "$(echo "$version" | head -1)" = "gurdo 1.02" ] || fail "gurdo --version said: $version"
echo "$version" | grep -q "^Gurdo for Linux [0-9]" || fail "gurdo --version said: $version"
"$root/usr/games/gurdo-sim" --help | grep -q "^Usage: gurdo-sim" || fail "gurdo-sim --help"
"$root/usr/bin/gurdo-relay" --help | grep -q "^Usage: gurdo-relay" || fail "gurdo-relay --help"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6 libsdl2-2.0-0 libstdc++6 libwebsockets; do
  echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = "games" ] || fail "not in section games"

for program in games/gurdo games/gurdo-sim bin/gurdo-relay; do
  readelf -S "$root/usr/$program" | grep -q "\.symtab" && fail "$program is not stripped"
  if [ "$build_type" != Debug ] && grep -q -a -F "$source_dir" "$root/usr/$program"; then
    fail "$program holds the path $source_dir"
  fi
done
echo "package $(basename "$deb") holds what it should"
