#!/usr/bin/env bash
# The soak, outside the normal test run: a listing of RECORDS records
# (default 1,000,000) read over TCP through a relay that cuts the scale's
# bytes into random pieces and trickles some byte by byte, every record
# compared with what the virtual scale sent; then CYCLES (default 1,000)
# object lives of connect, read, disconnect and release, with the counts of
# threads and descriptors before and after, and the resident memory and
# the heap in use halfway (not before cycle 100) and after the last. Prints
# the figures; fails when a record differs, a thread or descriptor stays,
# or the heap in use grows over 10%.
#
#   bash scripts/soak.sh [RECORDS] [CYCLES]
set -euo pipefail
records=${1:-1000000}
cycles=${2:-1000}
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh

cmake -S . -B build-soak -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEFO_BUILD_MANAGER=OFF -DZEFO_BUILD_BENCH=OFF >/dev/null
ninja -C build-soak robustness_soak
ZEFO_SOAK_RECORDS=$records ZEFO_SOAK_CYCLES=$cycles build-soak/bin/robustness_soak
