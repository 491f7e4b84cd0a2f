#!/usr/bin/env bash
# make bench: the terminal machine's costs, measured on the real program in a
# pseudo-terminal of its own. Takes about two minutes; not part of make test.
#   bench/run_bench.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
harness="$build/gurdo_pty_bench"
work="$(mktemp -d /tmp/gurdo-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"  # the program keeps its settings file in the current directory

# The audio thread renders all the time, as with a real device: SDL's disk
# driver into /dev/null stands in for the sound card.
with_audio=(env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null)
no_audio=(env SDL_AUDIODRIVER=none)

echo "== gurdo in the setup menu, its cursor row blinking (20 s, audio thread running)"
"${with_audio[@]}" "$harness" --idle 20 -- "$build/gurdo"
echo
echo "== gurdo in the setup menu (20 s, no audio device)"
"${no_audio[@]}" "$harness" --idle 20 -- "$build/gurdo"
echo
echo "== a screen without blinking cells: the terminal probe (20 s, no audio device)"
"${no_audio[@]}" "$harness" --idle 20 -- "$build/gurdo_terminal_probe" echo
echo
echo "== key to screen in the setup menu: Right and Left in turn, 200 keys (audio thread running)"
"${with_audio[@]}" "$harness" --idle 0 --keys 200 --arrows -- "$build/gurdo"
echo
echo "Targets: under 0.3% of a core; under 1 kB/s on the menu, 0 B/s without"
echo "blinking cells; latency median under 2 ms, 99th percentile under 5 ms."
