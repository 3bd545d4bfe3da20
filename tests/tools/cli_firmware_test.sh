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
  "$sim" --tcp "$address:0" --module "$address" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  simulator=$!
  for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
  port=$(sed -n "s/^tcp ${address//./\\.}:\([0-9]*\)\$/\1/p" "$work/sim.out")
  [ -n "$port" ] || fail "the virtual scale did not start: $(cat "$work/sim.out")"
}

scale() { "$cli" --kind eth --set ip="$address" --set port="$port" "$@"; }

# Intel HEX: one data byte per record, its checksum right, the end record last.
hex_record() { printf ':0100%02X00%02X%02X\n' "$1" "$2" $(((256 - (1 + $1 + $2) % 256) % 256)); }
for i in $(seq 5); do hex_record "$i" $((i * 37)); done >"$work/scale.hex"
echo ":00000001FF" >>"$work/scale.hex"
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

# Files that cannot be right never reach the scale or the module: each is
# refused with its reason, and the virtual scale hears nothing at all.
start_simulator -v
: >"$work/empty.hex"
printf '\n\n  \n' >"$work/blank.hex"
head -n 3 "$work/scale.hex" >"$work/truncated.hex"
sed '2s/..$/00/' "$work/scale.hex" >"$work/checksum.hex"
head -c 3000 /dev/urandom >"$work/random.hex"
mkfifo "$work/fifo.hex"
truncate -s 5M "$work/huge.hex"
truncate -s 9M "$work/huge.bin"
refused() {
  local expected=$1
  shift
  local status=0
  timeout 20 "$cli" --kind eth --set ip="$address" --set port="$port" firmware "$@" >"$work/out" 2>&1 || status=$?
  [ "$status" = 1 ] || [ "$status" = 2 ] || fail "firmware $* ended with $status: $(cat "$work/out")"
  grep -q "not started: .*$expected" "$work/out" || fail "firmware $*: $(cat "$work/out")"
}
refused "the firmware file $work/empty.hex is empty" "$work/empty.hex"
refused "holds no firmware lines" "$work/blank.hex"
refused "the Intel HEX end record is missing" "$work/truncated.hex"
refused "line 2 is an Intel HEX record with a wrong checksum" "$work/checksum.hex"
refused "this is no text file" "$work/random.hex"
refused "is not a regular file (a FIFO)" "$work/fifo.hex"
refused "is larger than 4194304 bytes" "$work/huge.hex"
refused "the module firmware file $work/empty.hex is empty" --module "$work/empty.hex"
refused "is not a regular file (a FIFO)" --module "$work/fifo.hex"
refused "is larger than 8388480 bytes" --module "$work/huge.bin"
sleep 0.5
[ ! -s "$work/sim.err" ] || fail "a refused file reached the virtual scale: $(cat "$work/sim.err")"

# A scale that stops before the last line: a failure that names the line.
start_simulator --fault-firmware 2:f3
if scale firmware "$work/scale.hex" >"$work/out" 2>&1; then fail "a stop at line 2 succeeded"; fi
grep -q 'the scale stopped the update at line 2 of 6 (status 11)' "$work/out" || fail "early stop: $(cat "$work/out")"

# SIGTERM ends an update that is under way: status 130.
start_simulator -v
for i in $(seq 20000); do echo "firmware line $i"; done >"$work/long.txt"
"$cli" --kind eth --set ip="$address" --set port="$port" firmware "$work/long.txt" >"$work/out" 2>&1 &
update=$!
for _ in $(seq 200); do grep -q 'firmware line 50' "$work/sim.err" && break; sleep 0.05; done
grep -q 'firmware line 50' "$work/sim.err" || fail "the long update did not start: $(cat "$work/out")"
kill -TERM "$update"
status=0
timeout 20 tail --pid="$update" -f /dev/null || fail "SIGTERM did not end the update"
wait "$update" || status=$?
[ "$status" = 130 ] || fail "SIGTERM gave $status: $(cat "$work/out")"

start_simulator --fault-firmware 2:f2-always
if scale firmware "$work/scale.hex" >"$work/out" 2>&1; then fail "a refused line succeeded"; fi
grep -q 'firmware update failed: the scale refused line 2 of 6 twice (status 3)' "$work/out" || fail "refused line: $(cat "$work/out")"

start_simulator --fault-module-login
if scale firmware --module "$work/module.bin" >"$work/out" 2>&1; then fail "a refused login succeeded"; fi
grep -q 'firmware update failed: the module refused the login (or did not answer it) (status 7)' "$work/out" || fail "refused login: $(cat "$work/out")"
echo "1 passed, 0 failed"
