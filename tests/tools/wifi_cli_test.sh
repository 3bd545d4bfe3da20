#!/usr/bin/env bash
# The command-line tool's wifi commands against the virtual scale over TCP,
# with the Ethernet module's service channel carrying the rate changes: the
# scale hears only 9600 and its WiFi relay only 115200.
set -euo pipefail
cli=$1
sim=$2
work=$(mktemp -d)
trap 'kill $simulator 2>/dev/null || true; rm -rf "$work"' EXIT
address=127.0.12.20  # port 65535 of this address belongs to this test

"$sim" --tcp $address:0 --module $address --serial-rate 9600 >"$work/sim.out" &
simulator=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
port=$(sed -n "s/^tcp ${address//./\\.}:\([0-9]*\)$/\1/p" "$work/sim.out")

fail() { echo "FAIL: $*" >&2; exit 1; }
scale() { "$cli" --kind eth --set ip=$address --set port="$port" "$@"; }

password='scale-2024'
printf '%s\n' "$password" >"$work/password"

if printf 'wrong\n' | scale wifi join --ssid ZEFO-Office --password-file - >"$work/wrong.out" 2>&1; then
  fail "a wrong password joined"
fi
grep -q 'did not confirm' "$work/wrong.out" || fail "no reason for the failed join: $(cat "$work/wrong.out")"
scale wifi join --ssid ZEFO-Office --password-file "$work/password" >"$work/file.out" 2>&1 ||
  fail "join: $(cat "$work/file.out")"
[ "$(cat "$work/file.out")" = done ] || fail "join printed: $(cat "$work/file.out")"
printf '%s\n' "$password" | scale wifi join --ssid ZEFO-Office --password-file - >"$work/stdin.out" 2>&1 ||
  fail "join with the password on standard input: $(cat "$work/stdin.out")"

if scale wifi join --ssid ZEFO-Office --password "$password" >"$work/refused.out" 2>&1; then
  fail "--password accepted"
fi
grep -q 'never taken from the command line' "$work/refused.out" || fail "--password message: $(cat "$work/refused.out")"
if scale wifi join --ssid ZEFO-Office --password-file "$work/missing" >"$work/out" 2>&1; then fail "missing file"; fi
grep -q "cannot read the password file $work/missing" "$work/out" || fail "missing file message: $(cat "$work/out")"

[ "$(scale wifi dhcp off --ip 127.0.0.5 --gateway 127.0.0.1 --mask 255.255.255.0)" = done ] || fail "dhcp off"
[ "$(scale wifi client --ip 127.0.0.9 --port 5000)" = done ] || fail "client"
[ "$(scale wifi server --port 4001)" = done ] || fail "server"
if scale wifi client --ip 127.0.0.9 --port 50,1 >"$work/out" 2>&1; then fail "a port that is not a number"; fi

scale wifi status >"$work/status" || fail "status"
grep -q '^+CWDHCP_DEF:' "$work/status" || fail "status without dhcp: $(cat "$work/status")"
grep -q '^+CWJAP_DEF:"ZEFO-Office"' "$work/status" || fail "status without the network: $(cat "$work/status")"
grep -q '^+CIPSTA_DEF:ip:"127.0.0.5"' "$work/status" || fail "status without the address: $(cat "$work/status")"
grep -q '^Mwifisrv=1,4001$' "$work/status" || fail "status without the work mode: $(cat "$work/status")"
if grep -q $'\r' "$work/status"; then fail "status kept carriage returns"; fi

scale wifi scan >"$work/scan" || fail "scan"
[ "$(grep -c '^+CWLAP:' "$work/scan")" -eq 3 ] || fail "scan: $(cat "$work/scan")"

# Nothing the tool printed shows the password.
for output in "$work"/*; do
  [ "$output" = "$work/password" ] || ! grep -q "$password" "$output" || fail "the password was shown in $output"
done

# Back at the scale's own rate after all of it.
[ "$(scale st)" = acknowledged ] || fail "st after the wifi commands"
echo "1 passed, 0 failed"
