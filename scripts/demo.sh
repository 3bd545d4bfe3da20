#!/usr/bin/env bash
# Sets everything up, builds only what the demo runs, starts the virtual
# scale on TCP and opens the manager already set to read from it. Without a
# display it reads the virtual scale with the command-line tool into a CSV
# file instead and says where the file is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh

display=${DISPLAY:-}${WAYLAND_DISPLAY:-}
targets=(ZEFOScale zefoscale-sim zefoscale-cli)
[ -z "$display" ] || targets+=(ZefoScaleManager)
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build "${targets[@]}"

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

if [ -z "$display" ]; then
  echo "No display: reading the virtual scale with the command-line tool instead of opening the window."
  csv="$PWD/build/demo-alibi.csv"
  build/bin/zefoscale-cli --eth "127.0.0.1:$port" read -o "$csv"
  echo "The records are in $csv"
  exit 0
fi

# The demo keeps its own settings so a user's stored settings stay untouched.
config="$PWD/build/demo-config"
mkdir -p "$config/ZEFO"
cat >"$config/ZEFO/ScaleManager.conf" <<CONF
[General]
Last%20Used=Ethernet
Eth_ip=127.0.0.1
Eth_port=$port
CONF
echo "Opening the manager: press Read (Odczytaj) to read the virtual scale; close the window to end."
XDG_CONFIG_HOME="$config" build/bin/ZefoScaleManager
