#!/usr/bin/env bash
# make bench, the window's rows: the real program in a window on a private
# Xvfb (start to the first picture, CPU at the menu and in a four-player
# game, key to picture), each figure against its target. About two minutes.
#   bench/window_bench.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
harness="$build/tests/window/gurdo_window_bench"
if [ ! -x "$harness" ] || [ ! -x "$build/gurdo" ]; then
  echo "window rows skipped: $harness or $build/gurdo was not built" >&2
  exit 0
fi
work="$(mktemp -d /tmp/gurdo-window-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The audio thread renders as with a real device, into /dev/null.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

for what in start menu latency game; do
  echo "== window $what" >&2
  (cd "$work" && "$harness" "$build/gurdo" "$what") > "$work/$what.txt"
done

# The menu again with four pads plugged in and still: the tests' SDL virtual
# pads, attached through their FIFO once the program has it open.
mkfifo "$work/pads.fifo"
(printf 'attach 1\nattach 2\nattach 3\nattach 4\n' > "$work/pads.fifo") &
echo "== window menu, four pads still" >&2
(cd "$work" && GURDO_TEST_PADS="$work/pads.fifo" "$harness" "$build/gurdo" menu) > "$work/menu_pads.txt"

figure() {  # figure RUN KEY: a value from a harness report
  awk -v key="$2" '$1 == key { print $2 }' "$work/$1.txt"
}

# One row: figure, measured, unit, "<", target.
row() {
  awk -v name="$1" -v value="$2" -v unit="$3" -v target="$4" 'BEGIN {
    printf "%-58s %12s %-6s %2s %-10s %s\n", name, value, unit, "<", target,
           value + 0 < target + 0 ? "met" : "MISSED"
  }'
}

echo
row "window: start to the first picture, median of 10" "$(figure start start_median_ms)" ms 150
row "window: start to the first picture, slowest of 10" "$(figure start start_max_ms)" ms 150
row "window: setup menu, CPU (20 s, Xvfb)" "$(figure menu cpu_percent_of_one_core)" "%" 0.5
row "window: setup menu, four pads still, CPU (20 s, Xvfb)" "$(figure menu_pads cpu_percent_of_one_core)" "%" 0.5
row "window: four-player game, CPU over 60 s (Xvfb)" "$(figure game cpu_percent_of_one_core)" "%" 0.5
row "window: key to picture, median of 100" "$(figure latency latency_median_ms)" ms 16.7
row "window: key to picture, 99th percentile" "$(figure latency latency_p99_ms)" ms 16.7
echo
echo "Window rows: CPU of gurdo alone (the X server's share not counted); a frame is 16.7 ms."
