#!/usr/bin/env bash
# Keys in a four-player contest game in a room, running ahead of the relay
# and in lockstep (--no-predict), beside the lone program: gurdo-relay in a
# network namespace (tests/online/netns_lab.sh) and four devices behind
# wires of 5, 30, 80 and 150 ms one way with 1% loss both ways, the host the
# first to join. Every seat types its own aim key (now and then its fire
# key) on its own device for a minute; gurdo_ahead_bench times each aim key
# to each device's picture of the seat's panel. Own key to own picture is
# set beside the lone program's (the same keys, one keyboard) plus a tick;
# another player's key beside the round trips of both wires plus a tick.
# The relay's log, played by gurdo-sim, must show every device's picture at
# the game's end. Needs root; about six minutes.
#   bench/ahead_latency.sh BUILD_DIR
# SECONDS_TYPED (60) the typing's length, WIRES (spaced, four) other wires,
# LOSS_PERCENT (1) other loss; KEEP=1 keeps the runs' folder (named on stderr).
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
seconds="${SECONDS_TYPED:-60}"
read -r -a wires <<< "${WIRES:-5 30 80 150}"
export LOSS_PERCENT="${LOSS_PERCENT:-1}"
here="$(cd "$(dirname "$0")" && pwd)"
lab="$here/../tests/online/netns_lab.sh"
work="$(mktemp -d /tmp/gurdo-ahead-bench-XXXXXX)"
name="gahd$$"
relay_pid=""
stop_relay() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2> /dev/null && wait "$relay_pid" 2> /dev/null || true
  relay_pid=""
}
trap 'stop_relay; sh "$lab" down "$work/lab" "$name" || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
[ -z "${KEEP:-}" ] || echo "ahead_latency: the runs are kept in $work" >&2
export LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy
harness="$build/gurdo_ahead_bench"

if ! why=$(sh "$lab" check); then
  echo "ahead_latency: no private networks here: $why" >&2
  exit 0
fi
for tool in "$harness" "$build/gurdo_online_bench"; do
  [ -x "$tool" ] || { echo "ahead_latency: no $tool (make bench builds it)" >&2; exit 1; }
done
[ "${#wires[@]}" = 4 ] || { echo "ahead_latency: WIRES names four wires" >&2; exit 2; }

figure() { awk -v key="$2" '$1 == key { $1 = ""; sub(/^ /, ""); print; exit }' "$work/$1.txt"; }

# The lone program: the four seats' keys at one keyboard.
echo "== lone program" >&2
mkdir -p "$work/lone/device1"
"$harness" --sim "$build/gurdo-sim" --seconds "$seconds" --lone --device "$work/lone/device1" "$build/gurdo" \
  > "$work/lone.txt"

sh "$lab" up "$work/lab" "$name" "${wires[@]}"
echo "== the wires' round trips" >&2
for n in 1 2 3 4; do
  ip netns exec "$name-$n" "$build/gurdo_online_bench" --rtt 10.199.0.1 20 | awk '{ print $2 }' > "$work/rtt$n"
done

room() {  # room RUN [DEVICE OPTIONS...]: the harness's report in RUN.txt
  local run="$1"
  shift
  echo "== room: $run" >&2
  mkdir -p "$work/$run/relay"
  (cd "$work/$run/relay" && exec ip netns exec "$name-r" "$build/gurdo-relay" --port 7681 --code benchroom \
    --no-new-rooms --log "$work/$run/room.log" 2> stderr.txt) &
  relay_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/$run/relay/stderr.txt" 2> /dev/null && break; sleep 0.05; done
  local args=()
  for n in 1 2 3 4; do
    mkdir -p "$work/$run/device$n"
    args+=(--device "$work/$run/device$n" "ip netns exec $name-$n $build/gurdo --join ws://10.199.0.1:7681/benchroom $*")
  done
  "$harness" --sim "$build/gurdo-sim" --seconds "$seconds" --log "$work/$run/room.log" "${args[@]}" > "$work/$run.txt"
  stop_relay
}
room ahead
room lockstep --no-predict

tick_ms=$(figure lone tick_ms)
rtt() { cat "$work/rtt$1"; }
sum() { awk '{ s += $1 } END { print s }'; }
yes_no() { [ "$1" = 1 ] && echo yes || echo NO; }

echo
echo "Keys in a four-player contest game, 1 device a seat, wires ${wires[*]} ms one way, $LOSS_PERCENT% loss;"
echo "$seconds s of typing, ms from the key to the picture showing the seat's aim turned."
echo "The panes are looked at every $(figure lone look_every_median_ms) ms (median; 90% within" \
  "$(figure lone look_every_p90_ms) ms alone, $(figure ahead look_every_p90_ms) ms in the room): that much adds to every figure."
echo
lone_median=$(figure lone own_median_ms)
echo "own key to own picture: lone program median $lone_median, p90 $(figure lone own_p90_ms);" \
  "target: median at most lone + a tick ($(awk -v l="$lone_median" -v t="$tick_ms" 'BEGIN { printf "%.1f", l + t }'))"
printf "%-7s %6s %7s | %8s %8s %6s | %8s %8s | %s\n" device wire rtt "ahead" p90 "" lockstep p90 "keys shown (ahead, lockstep)"
for n in 1 2 3 4; do
  median=$(figure ahead "seat${n}_on_device${n}_median_ms")
  printf "%-7s %6s %7.1f | %8s %8s %6s | %8s %8s | %s, %s\n" "$n" "${wires[$((n - 1))]}" "$(rtt $n)" "$median" \
    "$(figure ahead "seat${n}_on_device${n}_p90_ms")" \
    "$(awk -v m="$median" -v l="$lone_median" -v t="$tick_ms" 'BEGIN { print (m >= 0 && m <= l + t) ? "met" : "MISSED" }')" \
    "$(figure lockstep "seat${n}_on_device${n}_median_ms")" "$(figure lockstep "seat${n}_on_device${n}_p90_ms")" \
    "$(figure ahead "seat${n}_aim_keys_shown")" "$(figure lockstep "seat${n}_aim_keys_shown")"
done
echo
echo "another player's key on a device's picture, median; target: both wires' round trips + a tick"
printf "%-4s %-4s %8s %8s | %8s %6s | %8s\n" from to rtts target ahead "" lockstep
for a in 1 2 3 4; do
  for b in 1 2 3 4; do
    [ "$a" = "$b" ] && continue
    target=$(awk -v x="$(rtt $a)" -v y="$(rtt $b)" -v t="$tick_ms" 'BEGIN { printf "%.1f", x + y + t }')
    median=$(figure ahead "seat${a}_on_device${b}_median_ms")
    printf "%-4s %-4s %8.1f %8s | %8s %6s | %8s\n" "$a" "$b" "$(awk -v x="$(rtt $a)" -v y="$(rtt $b)" 'BEGIN { print x + y }')" \
      "$target" "$median" "$(awk -v m="$median" -v t="$target" 'BEGIN { print (m >= 0 && m <= t) ? "met" : "MISSED" }')" \
      "$(figure lockstep "seat${a}_on_device${b}_median_ms")"
  done
done
echo
echo "running ahead, each device's own count at its end"
for n in 1 2 3 4; do echo "device $n: $(figure ahead "device${n}_ahead")"; done
echo
echo "aim keys passed by (not shown on every picture within 1.5 s; typed in a pause of the game or lost):"
echo "  lone $(for n in 1 2 3 4; do figure lone "seat${n}_aim_keys_unseen"; done | sum)," \
  "ahead $(for n in 1 2 3 4; do figure ahead "seat${n}_aim_keys_unseen"; done | sum)," \
  "lockstep $(for n in 1 2 3 4; do figure lockstep "seat${n}_aim_keys_unseen"; done | sum)"
for run in ahead lockstep; do
  echo "$run: logs/screens agree: $(yes_no "$(figure $run screens_agree)")" \
    "(devices showing the relay's log at the end: $(for n in 1 2 3 4; do figure $run "device${n}_shows_log"; done | paste -sd' ');" \
    "the log plays to the program's end: $(yes_no "$(figure $run log_plays_to_end)");" \
    "exit statuses: $(for n in 1 2 3 4; do figure $run "device${n}_exit_status"; done | paste -sd' '))"
done
