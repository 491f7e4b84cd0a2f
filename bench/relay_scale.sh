#!/usr/bin/env bash
# The relay under load on loopback, as KEY VALUE lines for
# bench/run_bench.sh (online_bench.sh runs it): gurdo-relay and the
# reference relay on Node's ws (bench/reference_relay.js, NODE_PATH must
# find ws) with the same rooms of the same load generator.
#   bench/relay_scale.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/gurdo-relay-scale-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Rooms of four connections on loopback, each connection typing a key
# every 300 to 600 ms; the joins-per-address limits are lifted, as every
# connection comes from the one loopback address. First 250 rooms (load_),
# then 250 rooms a core, at most 4,000 (scale_), on gurdo-relay and on the
# reference relay on Node's ws (reference_) in turn, the load generator on
# the same cores.
cores=$(nproc)
scale_rooms=$((cores * 250 > 4000 ? 4000 : cores * 250))
load_threads=$(( cores / 2 > 1 ? cores / 2 : 1 ))
echo "scale_cores $cores"
under_load() {  # under_load PREFIX ROOMS PORT COMMAND...: the relay run by COMMAND under the load
  local prefix="$1" rooms="$2" port="$3"
  shift 3
  "$@" 2> "$work/${prefix}_relay.txt" &
  local pid=$!
  for _ in $(seq 100); do grep -q listening "$work/${prefix}_relay.txt" 2> /dev/null && break; sleep 0.05; done
  "$build/gurdo_relay_load" --port "$port" --rooms "$rooms" --seconds 30 --relay-pid "$pid" --code-prefix loadroom \
    --threads "$load_threads" | sed "s/^load_/${prefix}_/"
  kill "$pid"
  wait "$pid" 2> /dev/null || true
}
relay_load() {  # relay_load PREFIX ROOMS: gurdo-relay under the load, its figures as PREFIX_...
  local codes=()
  for r in $(seq 1 "$2"); do codes+=(--code "loadroom$r"); done
  under_load "$1" "$2" 17681 "$build/gurdo-relay" --port 17681 --interface 127.0.0.1 --no-new-rooms \
    --joins-at-once 20000 --connections-per-address 20000 --connections-per-second 100000 \
    --joins-per-minute 100000 --max-rooms 4000 --max-connections $(($2 * 4 + 100)) "${codes[@]}"
}
reference_load() {  # reference_load PREFIX ROOMS: the same on the reference relay
  under_load "$1" "$2" 17682 node "$here/reference_relay.js" --port 17682 --rooms "$2" --code-prefix loadroom
}
relay_load load 250
relay_load scale "$scale_rooms"
if node -e "require('ws')" 2> /dev/null; then
  reference_load reference_small 250
  reference_load reference "$scale_rooms"
else
  echo "reference_skipped 1"
fi
