#!/usr/bin/env bash
# make bench: the terminal machine's costs, measured on the real program in a
# pseudo-terminal of its own. Takes a few minutes; not part of make test.
#   bench/run_bench.sh BUILD_DIR
set -euo pipefail
build="${1:-build}"
harness="$build/gurdo_pty_bench"
work="$(mktemp -d /tmp/gurdo-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"  # the program keeps its settings file in the current directory
build="$(cd "$OLDPWD" && cd "$build" && pwd)"
harness="$build/gurdo_pty_bench"

# The audio thread renders all the time, as with a real device: SDL's disk
# driver into /dev/null stands in for the sound card.
with_audio=(env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null)

echo "== gurdo, waiting on its screen (20 s, audio thread running)"
"${with_audio[@]}" "$harness" --idle 20 -- "$build/gurdo"
echo
echo "== gurdo, waiting on its screen (20 s, no audio device)"
env SDL_AUDIODRIVER=none "$harness" --idle 20 -- "$build/gurdo"
echo
echo "== probe with blinking cells (20 s, audio thread running)"
"${with_audio[@]}" "$harness" --idle 20 -- "$build/gurdo_terminal_probe" blink
echo
echo "== probe echoing keys: key to screen, 200 keys"
"${with_audio[@]}" "$harness" --idle 0 --keys 200 -- "$build/gurdo_terminal_probe" echo
echo
echo "Targets: under 0.3% of a core; under 1 kB/s with blinking, 0 B/s without;"
echo "latency median under 2 ms, 99th percentile under 5 ms."
