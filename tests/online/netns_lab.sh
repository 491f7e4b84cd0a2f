#!/bin/sh
# A private network for online play: a relay's network namespace and one
# per device, each device behind its own wire with a one-way delay and
# packet loss. The kernel here has no netem, so the wires are vde2's:
# every namespace has a tap device that vde_plug2tap plugs into a
# vde_switch, and a wirefilter joins each device's switch to the relay's.
#
#   netns_lab.sh check                 can this machine make it? (the reason if not)
#   netns_lab.sh up DIR NAME DELAY_MS...
#       namespaces NAME-r (the relay, 10.199.0.1) and NAME-1, NAME-2, ...
#       (10.199.0.11, .12, ...), one per delay; LOSS_PERCENT (2) both ways
#   netns_lab.sh down DIR NAME         takes it all away again
# DIR holds the switches' sockets and the pid files of what `up` started.
set -eu

subnet=10.199.0
relay_address=$subnet.1

need_tools() {
  for tool in ip vde_switch wirefilter vde_plug2tap; do
    if ! command -v "$tool" > /dev/null 2>&1; then
      echo "no $tool on this machine (packages iproute2, vde2)"
      return 1
    fi
  done
}

# Whether namespaces and taps can be made: tried on a namespace of our own.
check() {
  need_tools || return 1
  if [ ! -c /dev/net/tun ]; then
    echo "no /dev/net/tun: tap devices cannot be made"
    return 1
  fi
  probe="gurdo-probe-$$"
  if ! why=$(ip netns add "$probe" 2>&1); then
    echo "cannot make a network namespace (needs CAP_SYS_ADMIN and CAP_NET_ADMIN): $why"
    return 1
  fi
  if ! why=$(ip netns exec "$probe" ip tuntap add dev tap0 mode tap 2>&1); then
    ip netns del "$probe"
    echo "cannot make a tap device in a namespace: $why"
    return 1
  fi
  ip netns del "$probe"
}

# Waits for a file (a socket or a pid file) that a daemon makes.
wait_for() {
  tries=0
  while [ ! -e "$1" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      echo "netns_lab: $1 did not appear" >&2
      return 1
    fi
    sleep 0.05
  done
}

# A namespace with a tap device on the switch at $3, at address $2.
namespace_on_switch() {
  namespace="$1" address="$2" switch="$3"
  ip netns add "$namespace"
  echo "$namespace" >> "$dir/namespaces"
  # IPv4 only: no IPv6 addresses turning up seconds later, which a browser
  # in the namespace takes for a network that changed under its requests.
  ip netns exec "$namespace" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  ip netns exec "$namespace" ip link set lo up
  ip netns exec "$namespace" ip tuntap add dev tap0 mode tap
  ip netns exec "$namespace" vde_plug2tap -s "$switch" -d -P "$dir/$namespace.plug.pid" tap0
  wait_for "$dir/$namespace.plug.pid"
  ip netns exec "$namespace" ip addr add "$address/24" dev tap0
  ip netns exec "$namespace" ip link set tap0 up
}

switch() {  # switch NAME: a vde_switch with its socket folder in $dir
  vde_switch -s "$dir/$1.switch" -d -p "$dir/$1.switch.pid"
  wait_for "$dir/$1.switch.pid"
  wait_for "$dir/$1.switch/ctl"
}

up() {
  dir="$1" name="$2"
  shift 2
  mkdir -p "$dir"
  : > "$dir/namespaces"
  switch relay
  namespace_on_switch "$name-r" "$relay_address" "$dir/relay.switch"
  n=0
  for delay_ms in "$@"; do
    n=$((n + 1))
    switch "device$n"
    wirefilter -v "$dir/device$n.switch:$dir/relay.switch" -d "$delay_ms" -l "${LOSS_PERCENT:-2}" \
      --daemon --pidfile "$dir/device$n.wire.pid"
    wait_for "$dir/device$n.wire.pid"
    namespace_on_switch "$name-$n" "$subnet.$((10 + n))" "$dir/device$n.switch"
  done
}

down() {
  dir="$1"
  for pidfile in "$dir"/*.pid; do
    [ -e "$pidfile" ] && kill "$(cat "$pidfile")" 2> /dev/null || true
  done
  if [ -e "$dir/namespaces" ]; then
    while read -r namespace; do
      ip netns del "$namespace" 2> /dev/null || true
    done < "$dir/namespaces"
    rm -f "$dir/namespaces"
  fi
}

case "${1:-}" in
  check) check ;;
  up) [ $# -ge 3 ] || { echo "usage: $0 up DIR NAME DELAY_MS..." >&2; exit 2; }; shift; up "$@" ;;
  down) [ $# -ge 2 ] || { echo "usage: $0 down DIR NAME" >&2; exit 2; }; down "$2" ;;
  *) echo "usage: $0 check | up DIR NAME DELAY_MS... | down DIR NAME" >&2; exit 2 ;;
esac
