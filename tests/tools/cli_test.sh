#!/usr/bin/env bash
# The command-line tool against the virtual scale: a whole read, a command,
# the port list, and a failed connection that says why.
set -euo pipefail
cli=$1
sim=$2
work=$(mktemp -d)
trap 'kill $simulator 2>/dev/null || true; rm -rf "$work"' EXIT

"$sim" --tcp 127.0.0.1:0 --records 3 >"$work/sim.out" &
simulator=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.out")

fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --kind eth --set ip=127.0.0.1 --set port="$port" read >"$work/records" 2>"$work/log" || fail "read: $(cat "$work/log")"
[ "$(wc -l <"$work/records")" -eq 3 ] || fail "read printed $(wc -l <"$work/records") records"
[ "$(cut -d';' -f1 "$work/records" | tr '\n' ' ')" = "1 2 3 " ] || fail "records not oldest first: $(cat "$work/records")"
grep -q '3 records, 0 unreadable' "$work/log" || fail "no summary: $(cat "$work/log")"

[ "$("$cli" --kind eth --set ip=127.0.0.1 --set port="$port" st)" = acknowledged ] || fail "st"

[ "$(ZEFOSCALE_COMPORTS=COM7=/dev/null "$cli" comports | grep '^COM7')" = "COM7=/dev/null" ] || fail "comports"

closed=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
if "$cli" --kind eth --set ip=127.0.0.1 --set port="$closed" read 2>"$work/err"; then fail "read from nowhere succeeded"; fi
grep -q 'could not connect: connection refused' "$work/err" || fail "no reason: $(cat "$work/err")"

"$cli" --kind eth --set nonsense=1 read 2>"$work/err" && fail "bad parameter accepted"
grep -q 'refused nonsense=1' "$work/err" || fail "bad parameter message: $(cat "$work/err")"
echo "1 passed, 0 failed"
