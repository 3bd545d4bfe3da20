#!/usr/bin/env bash
# Sets everything up, starts the virtual scale on TCP and opens the manager
# already set to read from it (press "Odczytaj"/"Read"). Without a display it
# renders the window to PNG files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

records=${DEMO_RECORDS:-5000}
out=$(mktemp)
# Paced at 115200 baud so the progress bar has something to show.
build/bin/zefoscale-sim --tcp 127.0.0.1:0 --records "$records" --baud 115200 >"$out" &
simulator=$!
trap 'kill $simulator 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 100); do grep -q '^ready' "$out" && break; sleep 0.1; done
port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
[ -n "$port" ] || { echo "the virtual scale did not start" >&2; exit 1; }
echo "Virtual scale with $records records on 127.0.0.1:$port"

# The demo keeps its own settings so a user's stored settings stay untouched.
config="$PWD/build/demo-config"
mkdir -p "$config/ZEFO"
cat >"$config/ZEFO/ScaleManager.conf" <<CONF
[General]
Last%20Used=Ethernet
Eth_ip=127.0.0.1
Eth_port=$port
CONF

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  XDG_CONFIG_HOME="$config" build/bin/ZefoScaleManager
else
  echo "No display: rendering the window to build/screenshots instead"
  mkdir -p build/screenshots
  XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen build/bin/ZefoScaleManager --screenshot build/screenshots
  ls build/screenshots
fi
