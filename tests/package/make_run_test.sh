#!/bin/sh
# `make run` and `make window`, on a machine with nothing built yet, install
# the programs' packages alone (none of the tests' own) and build the
# programs alone, in a build folder configured without the tests; `make
# test` installs the tests' packages and turns the tests on.
set -eu
source_dir=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
plan() {
  env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -n -f "$source_dir/Makefile" BUILD_DIR="$fresh/build" "$@"
}
list_of() {
  env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -f "$source_dir/Makefile" \
    --eval "print-package-list: ; @echo \$($1)" print-package-list
}
programs_only=""
for package in $(list_of TEST_PACKAGES); do
  list_of PACKAGES | tr ' ' '\n' | grep -qx "$package" || programs_only="$programs_only $package"
done
# The names a plan asks dpkg about, and the targets its builds name.
wanted() { sed -n 's/.*for p in \([^;]*\); do.*/\1/p' | tr ' ' '\n' | grep -v '^$' | sort -u; }
for target in run window; do
  steps=$(plan "$target")
  for package in $programs_only; do
    echo "$steps" | wanted | grep -qx "$package" && fail "make $target installs $package, a test tool"
  done
  echo "$steps" | grep -q -- "-DGURDO_TESTS=OFF" || fail "make $target does not configure without the tests"
  builds=$(echo "$steps" | grep -- "cmake --build" || true)
  [ -n "$builds" ] || fail "make $target builds nothing"
  echo "$builds" | grep -v -- "--target gurdo gurdo-sim gurdo-relay\$" | grep . &&
    fail "make $target builds more than the programs"
done
steps=$(plan test-native)
for package in $programs_only; do
  echo "$steps" | wanted | grep -qx "$package" || fail "make test-native does not install $package"
done
echo "$steps" | grep -q -- "-DGURDO_TESTS=ON" || fail "make test-native does not configure with the tests"
[ "$failures" -eq 0 ] || exit 1
echo "make run and make window install and build the programs alone; make test adds the tests"
