#!/usr/bin/env bash
# A game's ticks on a relay under attack, each attack beside a clean run:
# gurdo-relay with its default limits on loopback, one room's host reading
# its ticks while strangers from other loopback addresses attack.
#   bench/relay_attack.sh BUILD_DIR [SECONDS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
seconds="${2:-15}"
work="$(mktemp -d /tmp/gurdo-attack-XXXXXX)"
trap 'rm -rf "$work"' EXIT
# The relay's descriptors as the unit gives them.
ulimit -n 10240 2> /dev/null || true
for attack in none idle pings joins guesses; do
  "$build/gurdo-relay" --port 17682 --interface 127.0.0.1 --code benchroom1 --code benchroom1-flood0 \
    --code benchroom1-flood1 2> "$work/relay.txt" &
  relay=$!
  for _ in $(seq 100); do grep -q listening "$work/relay.txt" 2> /dev/null && break; sleep 0.05; done
  "$build/gurdo_relay_attack" --port 17682 --code benchroom1 --seconds "$seconds" --attack "$attack"
  echo "attack_${attack}_relay_cpu_ms $(( $(awk '{ print $14 + $15 }' /proc/$relay/stat) * 1000 / $(getconf CLK_TCK) ))"
  echo "attack_${attack}_relay_log_lines $(wc -l < "$work/relay.txt")"
  kill "$relay"
  wait "$relay" 2> /dev/null || true
done
