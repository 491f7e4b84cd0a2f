#!/usr/bin/env bash
# Own key to own screen in a room, beside the floor: for each wire (one
# way 5, 30, 80 and 150 ms, clean and with 1% loss both ways) a room of two
# devices in network namespaces (tests/online/netns_lab.sh), the host and a
# watcher behind wires alike; the host types in the calculator and its own
# picture's answer is timed. The floor is the wire's round trip, measured
# in the same run. Then a joined device's idle CPU at the menu and in the
# calculator beside a lone program's in the same states. Needs root.
#   bench/online_latency.sh BUILD_DIR [KEYS]
# WIRES and LOSSES (spaced lists) choose other wires; IDLE=0 leaves the idle
# rows out.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
keys="${2:-120}"
here="$(cd "$(dirname "$0")" && pwd)"
lab="$here/../tests/online/netns_lab.sh"
work="$(mktemp -d /tmp/gurdo-latency-bench-XXXXXX)"
name="glat$$"
relay_pid=""
stop_room() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2> /dev/null || true
  relay_pid=""
  sh "$lab" down "$work/lab" "$name" || true
}
trap 'stop_room; rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy

if ! why=$(sh "$lab" check); then
  echo "online_latency: no private networks here: $why" >&2
  exit 0
fi

figure() { awk -v key="$2" '$1 == key { print $2 }' "$1"; }

# room RUN DELAY LOSS [HARNESS OPTIONS...]: the harness's report in RUN.txt.
room() {
  local run="$1" delay="$2" loss="$3"
  shift 3
  rm -rf "$work/$run"
  mkdir -p "$work/$run/relay" "$work/$run/device1" "$work/$run/device2"
  LOSS_PERCENT="$loss" sh "$lab" up "$work/lab" "$name" "$delay" "$delay"
  (cd "$work/$run/relay" && exec ip netns exec "$name-r" "$build/gurdo-relay" --port 7681 --code benchroom \
    --no-new-rooms 2> stderr.txt) &
  relay_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/$run/relay/stderr.txt" 2> /dev/null && break; sleep 0.05; done
  {
    ip netns exec "$name-1" "$build/gurdo_online_bench" --rtt 10.199.0.1 20
    local args=()
    for n in 1 2; do
      args+=(--device "$delay" "cd $work/$run/device$n && exec ip netns exec $name-$n $build/gurdo \
--join ws://10.199.0.1:7681/benchroom --record ../log$n 2> stderr.txt")
    done
    "$build/gurdo_online_bench" --relay-pid "$relay_pid" "$@" "${args[@]}"
    echo "logs_identical $(cmp -s "$work/$run/log1" "$work/$run/log2" && echo 1 || echo 0)"
  } > "$work/$run.txt"
  stop_room
}

tick_ms=54.925
row() {  # row WIRE LOSS RUN
  awk -v wire="$1" -v loss="$2" -v rtt="$(figure "$work/$3.txt" rtt_ms)" -v t="$tick_ms" \
    -v median="$(figure "$work/$3.txt" device1_key_to_picture_median_ms)" \
    -v p90="$(figure "$work/$3.txt" device1_key_to_picture_p90_ms)" \
    -v same="$(figure "$work/$3.txt" logs_identical)" 'BEGIN {
      m_target = rtt + t; p_target = rtt + (loss > 0 ? 4 : 2) * t
      printf "%4d ms %3d%% %8.1f %8.1f %8.1f %6s %8.1f %8.1f %6s %5s\n", wire, loss, rtt, median, m_target,
        (loss > 0 ? "-" : (median <= m_target ? "met" : "MISSED")), p90, p_target, (p90 <= p_target ? "met" : "MISSED"),
        (same == 1 ? "yes" : "NO")
    }'
}

wires="${WIRES:-5 30 80 150}"
losses="${LOSSES:-0 1}"
for loss in $losses; do
  for delay in $wires; do
    echo "== wire $delay ms, loss $loss%" >&2
    room "run_${delay}_$loss" "$delay" "$loss" --keys "$keys" --idle 0
  done
done
if [ "${IDLE:-1}" != 0 ]; then
  echo "== idle" >&2
  room idle 30 0 --keys 4 --menu-idle 20 --idle 20
  mkdir "$work/lone_menu" "$work/lone_calc"
  (cd "$work/lone_menu" && "$build/gurdo_pty_bench" --idle 20 -- "$build/gurdo") > "$work/lone_menu.txt"
  (cd "$work/lone_calc" && "$build/gurdo_pty_bench" --start-keys $'\r' --idle 20 -- "$build/gurdo") > "$work/lone_calc.txt"
fi

echo
echo "own key to own picture (ms); floor: the wire's round trip measured in the run"
printf "%7s %4s %8s %8s %8s %6s %8s %8s %6s %5s\n" wire loss rtt median "<=" "" p90 "<=" "" logs
for loss in $losses; do
  for delay in $wires; do row "$delay" "$loss" "run_${delay}_$loss"; done
done
[ "${IDLE:-1}" != 0 ] || exit 0
echo
echo "idle CPU, % of one core over 20 s (joined: host and watcher, 30 ms wire)"
printf "%-12s %10s %10s %10s %10s\n" state lone host watcher "2 x lone"
for state in menu calc; do
  lone=$(figure "$work/lone_$state.txt" cpu_percent_of_one_core)
  key=$([ "$state" = menu ] && echo menu_idle_cpu_percent || echo idle_cpu_percent)
  printf "%-12s %10s %10s %10s %10.4f\n" "$state" "$lone" "$(figure "$work/idle.txt" "device1_$key")" \
    "$(figure "$work/idle.txt" "device2_$key")" "$(awk -v l="$lone" 'BEGIN { print 2 * l }')"
done
