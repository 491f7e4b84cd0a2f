#!/bin/sh
# Runs the CI script (.ci/run: make test, make test-sanitize, a short fuzz)
# on a fresh Debian: a minbase image with build-essential and git only, made
# with debootstrap, in which this repository's committed HEAD is cloned.
# Everything else must come from the Makefile. Needs root and debootstrap.
# Usage: fresh_check.sh DIR [SUITE] [MIRROR]; a DIR that already holds an
# image is used as it is (remove it for a fresh one). The run has a bare
# environment but for JOBS, LANG and LC_ALL when they are set.
set -eu
dir=$(realpath -m "$1")
suite=${2:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
mirror=${3:-http://deb.debian.org/debian}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
git_dir=$(git -C "$source_dir" rev-parse --path-format=absolute --git-common-dir)
commit=$(git -C "$source_dir" rev-parse HEAD)
[ "$(id -u)" -eq 0 ] || { echo "fresh_check.sh must run as root (debootstrap, chroot)"; exit 1; }

if [ ! -f "$dir/etc/debian_version" ]; then
  debootstrap --variant=minbase "$suite" "$dir" "$mirror"
  security=$(dirname "$mirror")/debian-security
  printf 'deb %s %s main\ndeb %s %s-updates main\ndeb %s %s-security main\n' \
    "$mirror" "$suite" "$mirror" "$suite" "$security" "$suite" > "$dir/etc/apt/sources.list"
fi
# The image goes out through this machine's network, so it trusts the
# certificate authorities added here (a proxy's, say) as well.
cp /etc/resolv.conf "$dir/etc/resolv.conf"
mkdir -p "$dir/usr/local/share/ca-certificates"
cp -r /usr/local/share/ca-certificates/. "$dir/usr/local/share/ca-certificates/" 2>/dev/null || true
mkdir -p "$dir/mnt/source.git"

# The mounts live in a namespace of their own and go when it ends.
unshare --mount --propagation private sh -eu -c '
  dir=$1 git_dir=$2 commit=$3
  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mount --bind /dev "$dir/dev"
  mount --bind /dev/pts "$dir/dev/pts"
  mount -t tmpfs tmpfs "$dir/dev/shm"
  mount -t tmpfs tmpfs "$dir/tmp"
  mount --bind -o ro "$git_dir" "$dir/mnt/source.git"
  chroot "$dir" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${JOBS:+JOBS=$JOBS} ${LANG:+LANG=$LANG} ${LC_ALL:+LC_ALL=$LC_ALL} COMMIT="$commit" sh -eu -c "
    if ! dpkg -s build-essential git >/dev/null 2>&1; then
      apt-get update -qq
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq build-essential git </dev/null
    fi
    if command -v update-ca-certificates >/dev/null; then update-ca-certificates >/dev/null; fi
    rm -rf /root/gurdo
    git clone -q --no-checkout /mnt/source.git /root/gurdo
    cd /root/gurdo && git checkout -q \$COMMIT
    echo \"fresh image: .ci/run at \$(git log --oneline -1)\"
    .ci/run
  "
' fresh_check "$dir" "$git_dir" "$commit"
