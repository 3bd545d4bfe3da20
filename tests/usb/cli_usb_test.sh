#!/usr/bin/env bash
# The command-line tool over USB: the devices counted, a whole read from the
# second device, and a clear reason when the driver is missing.
set -euo pipefail
cli=$1
driver=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

export ZEFOSCALE_FTD2XX="$driver" ZEFO_FAKE_D2XX_DEVICES=2 ZEFO_FAKE_D2XX_RECORDS=3
export ZEFO_FAKE_D2XX_LOG="$work/calls"

[ "$("$cli" --kind usb get count)" = 2 ] || fail "count"

"$cli" --usb 2 read --format tsv >"$work/records" 2>"$work/log" || fail "read: $(cat "$work/log")"
[ "$(wc -l <"$work/records")" -eq 4 ] || fail "read printed $(wc -l <"$work/records") lines"
[ "$(tail -n +2 "$work/records" | cut -f1 | tr '\n' ' ')" = "1 2 3 " ] || fail "records not oldest first: $(cat "$work/records")"
grep -q '3 records written to standard output' "$work/log" || fail "no summary: $(cat "$work/log")"
grep -qx 'FT_Open 1' "$work/calls" || fail "device 2 not opened at position 1: $(cat "$work/calls")"

if ZEFOSCALE_FTD2XX="$work/none/libftd2xx.so" "$cli" --usb 1 read 2>"$work/err"; then
  fail "read without a driver succeeded"
fi
grep -q "$work/none/libftd2xx.so" "$work/err" || fail "the file looked for is not named: $(cat "$work/err")"
grep -q "install FTDI's D2XX driver" "$work/err" || fail "no advice: $(cat "$work/err")"
echo "1 passed, 0 failed"
