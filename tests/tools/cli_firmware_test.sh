#!/usr/bin/env bash
# The command-line tool's firmware updates against the virtual scale and its
# Ethernet module: the outcome in words, the exit status, and a progress bar
# only on a terminal.
set -euo pipefail
cli=$1
sim=$2
work=$(mktemp -d)
simulator=
trap 'kill $simulator 2>/dev/null || true; rm -rf "$work"' EXIT

# The module's port is fixed: this run takes a loopback address of its own.
address=127.0.11.$((1 + $$ % 250))

fail() { echo "FAIL: $*" >&2; exit 1; }

start_simulator() {
  [ -z "$simulator" ] || { kill "$simulator"; wait "$simulator" 2>/dev/null || true; }
  "$sim" --tcp "$address:0" --module "$address" "$@" >"$work/sim.out" &
  simulator=$!
  for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
  port=$(sed -n "s/^tcp ${address//./\\.}:\([0-9]*\)\$/\1/p" "$work/sim.out")
  [ -n "$port" ] || fail "the virtual scale did not start: $(cat "$work/sim.out")"
}

scale() { "$cli" --kind eth --set ip="$address" --set port="$port" "$@"; }

for i in $(seq 5); do echo ":1000${i}00FFEE"; done >"$work/scale.hex"
head -c 300 /dev/urandom >"$work/module.bin"

start_simulator
scale firmware "$work/scale.hex" >"$work/out" 2>"$work/err" || fail "scale update: $(cat "$work/out" "$work/err")"
grep -q '^firmware update finished (status 2)$' "$work/out" || fail "scale update words: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "progress drawn without a terminal: $(cat "$work/err")"

scale firmware --module "$work/module.bin" >"$work/out" 2>&1 || fail "module update: $(cat "$work/out")"
grep -q '^firmware update finished (status 2)$' "$work/out" || fail "module update words: $(cat "$work/out")"

if scale firmware "$work/missing.hex" >"$work/out" 2>&1; then fail "a missing file succeeded"; fi
grep -q "not started: cannot open the firmware file $work/missing.hex" "$work/out" || fail "missing file: $(cat "$work/out")"

# On a terminal the progress shows as a bar.
script -qec "$cli --kind eth --set ip=$address --set port=$port firmware $work/scale.hex" /dev/null >"$work/tty" ||
  fail "scale update on a terminal: $(cat "$work/tty")"
# A fast update may draw only its full bar.
grep -q '\[[# ]*\] *[0-9]*%' "$work/tty" || fail "no progress bar on a terminal: $(cat "$work/tty")"

start_simulator --fault-firmware 2:f2-always
if scale firmware "$work/scale.hex" >"$work/out" 2>&1; then fail "a refused line succeeded"; fi
grep -q 'the scale refused a firmware line twice (status 3)' "$work/out" || fail "refused line: $(cat "$work/out")"

start_simulator --fault-module-login
if scale firmware --module "$work/module.bin" >"$work/out" 2>&1; then fail "a refused login succeeded"; fi
grep -q 'the module refused the login (status 7)' "$work/out" || fail "refused login: $(cat "$work/out")"
echo "1 passed, 0 failed"
