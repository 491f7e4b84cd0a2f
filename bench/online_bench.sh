#!/usr/bin/env bash
# Online play's figures: a room of four devices in network namespaces, each
# behind a vde2 wire of its own one-way delay and 2% loss (tests/online/
# netns_lab.sh), and one relay on loopback carrying 250 rooms of four
# connections typing at a player's pace. Prints the reports as KEY VALUE
# lines for bench/run_bench.sh; needs root (namespaces and taps).
#   bench/online_bench.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
lab="$here/../tests/online/netns_lab.sh"
work="$(mktemp -d /tmp/gurdo-online-bench-XXXXXX)"
name="gbench$$"
relay_pid=""
cleanup() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2> /dev/null || true
  sh "$lab" down "$work/lab" "$name" || true
  rm -rf "$work"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy

if ! why=$(sh "$lab" check); then
  echo "online_bench: no private networks here: $why" >&2
  echo "online_skipped 1"
  exit 0
fi

# The host on the slowest wire: its keys make the longest way.
delays=(80 10 30 55)
sh "$lab" up "$work/lab" "$name" "${delays[@]}"
mkdir "$work/relay"
(cd "$work/relay" && exec ip netns exec "$name-r" "$build/gurdo-relay" --port 7681 --code benchroom \
  --no-new-rooms 2> stderr.txt) &
relay_pid=$!
for _ in $(seq 100); do grep -q listening "$work/relay/stderr.txt" 2> /dev/null && break; sleep 0.05; done
device_args=()
for n in 1 2 3 4; do
  mkdir "$work/device$n"
  device_args+=(--device "${delays[$((n - 1))]}" "cd $work/device$n && exec ip netns exec $name-$n $build/gurdo \
--join ws://10.199.0.1:7681/benchroom --record ../log$n 2> stderr.txt")
done
"$build/gurdo_online_bench" --keys 60 --idle 20 --relay-pid "$relay_pid" "${device_args[@]}"
identical=1
for n in 2 3 4; do cmp -s "$work/log1" "$work/log$n" || identical=0; done
echo "logs_identical $identical"
echo "log_bytes $(wc -c < "$work/log1")"

# A lone program in the same calculator, for the devices' idle CPU.
mkdir "$work/lone"
(cd "$work/lone" && "$build/gurdo_pty_bench" --start-keys $'\r' --idle 20 -- "$build/gurdo") |
  awk '$1 == "cpu_percent_of_one_core" { print "lone_idle_cpu_percent", $2 }'

# Rooms of four connections on loopback on gurdo-relay and on the
# reference relay, side by side.
"$here/relay_scale.sh" "$build"
