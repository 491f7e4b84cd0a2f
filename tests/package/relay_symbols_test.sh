#!/bin/sh
# gurdo-relay carries what a relay needs and no device code: no live feed,
# no device session or client, no reading of the program's screens.
set -eu
relay="$1"
found=$(nm -C "$relay" | grep -E 'LiveFeed|DeviceSession|RelayClient|ReadScene|SceneJson|PadSeats' || true)
if [ -n "$found" ]; then
  echo "gurdo-relay holds device code:"
  echo "$found" | head -20
  exit 1
fi
# The check reads real symbols: the relay's own server is there.
nm -C "$relay" | grep -q 'RelayServer::' || { echo "no RelayServer symbols in $relay"; exit 1; }
