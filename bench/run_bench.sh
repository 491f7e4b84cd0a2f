#!/usr/bin/env bash
# make bench: the program's costs, measured on the real program in a
# pseudo-terminal of its own (the setup menu, a four-player game) and on
# gurdo-sim; prints one table of every figure against its target. Takes
# about four minutes; not part of make test.
#   bench/run_bench.sh BUILD_DIR [RELEASE_DIR]
# The simulated speed is that of the release build's gurdo-sim (the one
# installed, with whole-program optimisation) when RELEASE_DIR is given.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
sim_build="$(cd "${2:-$build}" && pwd)"
harness="$build/gurdo_pty_bench"
work="$(mktemp -d /tmp/gurdo-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# A UTF-8 terminal, as most users have: cells are sent as their glyphs.
export LC_ALL=C.UTF-8

# The audio thread renders as with a real device: SDL's disk driver into
# /dev/null stands in for the sound card.
with_audio=(env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null)
no_audio=(env SDL_AUDIODRIVER=none)

# Keys as an xterm in keypad mode sends them. A first start opens the menu
# on "RPN" with sound off: four times Right is four players; Down, Down,
# Left turns the sound on.
right=$'\033OC'
down=$'\033OB'
left=$'\033OD'
four_players="$right$right$right$right"
sound_on="$down$down$left"
# In a four-player game, one key every 250 ms: each seat's aim and fire
# key in turn, and Y, which starts the next game at "Try Again?(Y/N)" and
# is no seat's key.
play_keys="cbqz397ry"

# Each run starts in a fresh folder, without a settings file.
run=0
measure() {  # measure NAME COMMAND...: the harness's report goes to NAME.txt
  local name="$1"
  shift
  run=$((run + 1))
  mkdir "$work/run$run"
  echo "== $name" >&2
  (cd "$work/run$run" && "$@") > "$work/$name.txt"
}

figure() {  # figure NAME KEY: a value from a harness report
  awk -v key="$2" '$1 == key { print $2 }' "$work/$1.txt"
}

for i in $(seq 1 10); do
  measure "start$i" "${with_audio[@]}" "$harness" --first-screen "[ESC]/[CR]" --idle 0 -- "$build/gurdo"
done
measure menu_audio "${with_audio[@]}" "$harness" --idle 20 -- "$build/gurdo"
measure menu_silent "${no_audio[@]}" "$harness" --idle 20 -- "$build/gurdo"
measure probe "${no_audio[@]}" "$harness" --idle 20 -- "$build/gurdo_terminal_probe" echo
# The menu again with four pads plugged in and still: the tests' SDL virtual
# pads, attached through their FIFO once the program has it open.
mkfifo "$work/pads.fifo"
(printf 'attach 1\nattach 2\nattach 3\nattach 4\n' > "$work/pads.fifo") &
measure menu_pads "${with_audio[@]}" GURDO_TEST_PADS="$work/pads.fifo" "$harness" --idle 20 -- "$build/gurdo"
measure latency "${with_audio[@]}" "$harness" --idle 0 --keys 200 --arrows -- "$build/gurdo"
measure game "${with_audio[@]}" "$harness" --start-keys "$four_players"$'\r' --idle 60 \
  --play-keys "$play_keys" --key-every-ms 250 --quit-signal -- "$build/gurdo"
measure game_sound "${with_audio[@]}" "$harness" --start-keys "$four_players$sound_on"$'\r' --idle 60 \
  --play-keys "$play_keys" --key-every-ms 250 --quit-signal -- "$build/gurdo"

# Simulated speed: four-player games one after another (a game without
# players lasts about 700 ticks; Y at "Try Again?" starts the next), and one
# long wait from a game's start, most of it spent at "Try Again?".
echo "== simulated speed" >&2
sim_ticks=1000000
{
  echo 'type {right}{right}{right}{right}\r'
  for i in $(seq 1 $((sim_ticks / 100))); do
    echo "wait 100"
    echo "type y"
  done
} > "$work/games.script"
printf 'type {right}{right}{right}{right}\\r\nwait %d\n' "$sim_ticks" > "$work/long_wait.script"
sim_speed() {  # simulated ticks per second of real time for a script
  mkdir -p "$work/sim"
  local start end
  start=$(date +%s%N)
  (cd "$work/sim" && rm -f gurdo.cfg && "$sim_build/gurdo-sim" "$1" > /dev/null)
  end=$(date +%s%N)
  awk -v ticks="$sim_ticks" -v ns="$((end - start))" 'BEGIN { printf "%.0f", ticks * 1e9 / ns }'
}
sim_games=$(sim_speed "$work/games.script")
sim_long_wait=$(sim_speed "$work/long_wait.script")

starts=$(for i in $(seq 1 10); do figure "start$i" first_screen_ms; done | sort -g)
start_median=$(echo "$starts" | awk '{ v[NR] = $1 } END { printf "%.1f", (v[5] + v[6]) / 2 }')
start_max=$(echo "$starts" | tail -1)
peak_kb=$(ls "$work"/*.txt | grep -v /probe.txt | xargs cat | awk '$1 == "peak_memory_kb" && $2 > max { max = $2 } END { print max }')
peak_mb=$(awk -v kb="$peak_kb" 'BEGIN { printf "%.1f", kb / 1024 }')

# One row: figure, measured, unit, "<" or ">", target.
row() {
  awk -v name="$1" -v value="$2" -v unit="$3" -v op="$4" -v target="$5" 'BEGIN {
    met = (op == "<" ? value + 0 < target + 0 : op == ">" ? value + 0 > target + 0 : value + 0 == target + 0)
    printf "%-58s %12s %-6s %2s %-10s %s\n", name, value, unit, op, target, met ? "met" : "MISSED"
  }'
}

echo
printf "%-58s %12s %-6s %2s %-10s %s\n" "figure" "measured" "unit" "" "target" ""
row "start to the first drawn screen, median of 10" "$start_median" ms "<" 30
row "start to the first drawn screen, slowest of 10" "$start_max" ms "<" 30
row "setup menu: CPU, audio stream open (20 s)" "$(figure menu_audio cpu_percent_of_one_core)" "%" "<" 0.3
row "setup menu: CPU, no audio device (20 s)" "$(figure menu_silent cpu_percent_of_one_core)" "%" "<" 0.3
row "setup menu, four pads still: CPU, audio stream open (20 s)" "$(figure menu_pads cpu_percent_of_one_core)" "%" "<" 0.3
row "setup menu: bytes to the terminal (cursor row blinking)" "$(figure menu_audio terminal_bytes_per_second)" "B/s" "<" 1024
row "probe without blinking cells: bytes to the terminal" "$(figure probe terminal_bytes_per_second)" "B/s" "=" 0
row "setup menu: key to screen, median of 200" "$(figure latency latency_median_ms)" ms "<" 2
row "setup menu: key to screen, 99th percentile" "$(figure latency latency_p99_ms)" ms "<" 5
row "four-player game, sound off: CPU over 60 s" "$(figure game cpu_percent_of_one_core)" "%" "<" 0.3
row "four-player game, sound off: bytes to the terminal" "$(figure game terminal_bytes_per_second)" "B/s" "<" 1024
row "four-player game, sound on: CPU over 60 s" "$(figure game_sound cpu_percent_of_one_core)" "%" "<" 0.3
row "four-player game, sound on: bytes to the terminal" "$(figure game_sound terminal_bytes_per_second)" "B/s" "<" 1024
row "peak memory, largest of the runs of gurdo (VmHWM)" "$peak_mb" MB "<" 16
row "simulated speed, release build: four-player games" "$sim_games" "tick/s" ">" 1000000
row "simulated speed, release build: one long wait" "$sim_long_wait" "tick/s" ">" 1000000
node "$(dirname "$0")/web_bench.cjs"
echo
echo "CPU is of one core, all threads; the audio stream goes to SDL's disk driver."
echo "In the games every seat presses a key about once a second."
echo "In the page's touch rows two fingers press two seats' pads four times a second; the"
echo "browser alone is a page of just eight buttons where the pads are, lit while pressed."

# The window machine's rows, in a script of their own.
"$(dirname "$0")/window_bench.sh" "$build"

# Online play: four devices in network namespaces behind wires of 80, 10,
# 30 and 55 ms one way with 2% loss, the host on the slowest; and one relay
# with 250 rooms of four connections on loopback.
echo "== online play" >&2
"$(dirname "$0")/online_bench.sh" "$build" > "$work/online.txt"
echo
if [ "$(figure online online_skipped)" = 1 ]; then
  echo "online play: skipped, no network namespaces here"
else
  tick_ms=$(figure online tick_ms)
  largest() { for n in 1 2 3 4; do figure online "device${n}_$1"; done | sort -g | tail -1; }
  # Input delay: the way to the relay and back, and the first jitter buffer
  # of two ticks; the relay's next tick may take one more.
  bound_ms=$(awk -v d="$(figure online device1_one_way_ms)" -v t="$tick_ms" 'BEGIN { printf "%.0f", 2 * d + 3 * t }')
  row "online, host 80 ms away: key to its picture, median" "$(figure online device1_key_to_picture_median_ms)" ms "<" "$bound_ms"
  row "online, host 80 ms away: key to its picture, 99th pct" "$(figure online device1_key_to_picture_p99_ms)" ms "<" "$bound_ms"
  row "online: devices behind the relay's bundle, largest median" "$(largest behind_ticks_median)" ticks "<" 3
  row "online: devices behind the relay's bundle, largest of all" "$(largest behind_ticks_max)" ticks "<" 10
  row "online: the four devices' logs byte-identical" "$(figure online logs_identical)" "" "=" 1
  row "online, calculator idle: CPU of a lone program (20 s)" "$(figure online lone_idle_cpu_percent)" "%" "<" 0.3
  row "online, calculator idle: CPU of a device, largest (20 s)" "$(largest idle_cpu_percent)" "%" "<" 0.3
  row "online, calculator idle: CPU of the relay (20 s)" "$(figure online relay_idle_cpu_percent)" "%" "<" 0.3
  row "relay load: connections in, of 250 rooms of four" "$(figure online load_connections_welcomed)" "" "=" 1000
  row "relay load: connections cut off" "$(figure online load_connections_closed)" "" "=" 0
  row "relay load: bundle lateness, 99th percentile" "$(figure online load_bundle_lateness_p99_ms)" ms "<" "$tick_ms"
  row "relay load: bundle lateness, largest" "$(figure online load_bundle_lateness_max_ms)" ms "<" "$tick_ms"
  row "relay load: relay CPU per room" "$(figure online load_relay_cpu_percent_per_room)" "%" "<" 0.4
  row "relay load: relay memory per room (VmRSS growth)" "$(figure online load_relay_memory_kb_per_room)" kB "<" 100
  scale_rooms=$(figure online scale_rooms)
  row "relay at scale: connections in, of $scale_rooms rooms of four" "$(figure online scale_connections_welcomed)" "" "=" $((scale_rooms * 4))
  row "relay at scale: connections cut off" "$(figure online scale_connections_closed)" "" "=" 0
  row "relay at scale: bundle lateness, 99th percentile" "$(figure online scale_bundle_lateness_p99_ms)" ms "<" 10
  row "relay at scale: relay CPU per room" "$(figure online scale_relay_cpu_percent_per_room)" "%" "<" 0.073
  echo "Each connection types a key every 300 to 600 ms for 30 s; keys and hashes as"
  echo "devices send them. Behind: key to a device's picture less both ways. At scale:"
  echo "250 rooms a core ($(figure online scale_cores) cores), at most 4,000, the load generator on the same cores."
  echo
  # The same rooms on the reference relay (Node's ws), side by side.
  if [ "$(figure online reference_skipped)" != 1 ]; then
    printf "%-8s %-14s %10s %10s %10s %10s %12s\n" rooms relay "in" "cut off" "p99 ms" "CPU %" "CPU %/room"
    side() {  # side PREFIX NAME
      printf "%-8s %-14s %10s %10s %10s %10s %12s\n" "$(figure online "$1_rooms")" "$2" \
        "$(figure online "$1_connections_welcomed")" "$(figure online "$1_connections_closed")" \
        "$(figure online "$1_bundle_lateness_p99_ms")" "$(figure online "$1_relay_cpu_percent")" \
        "$(figure online "$1_relay_cpu_percent_per_room")"
    }
    side load gurdo-relay
    side reference_small "Node ws"
    side scale gurdo-relay
    side reference "Node ws"
  fi
fi

# Keys in a four-player game, the devices running ahead of the relay,
# beside lockstep and the lone program in the same run: four devices behind
# wires of 5, 30, 80 and 150 ms one way with 1% loss (about six minutes).
echo "== running ahead" >&2
echo
"$(dirname "$0")/ahead_latency.sh" "$build"
