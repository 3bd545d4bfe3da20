#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the library's unit tests, then
# whole alibi reads by zefoscale-cli.exe from the virtual scale running on
# Linux, over TCP and over a serial port (Wine's COM7 linked to the scale's
# pseudo-terminal). Each read must give the same file as the Linux tool's.
# Both run in the Polish locale: Qt's formats and Windows' agree there (a
# four-digit year, a 24-hour clock, a decimal comma), which also shows that
# the user's formats reach the file on both systems.
# Usage: tests/windows/wine_test.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
windows=$(realpath "$1")
linux=$(realpath "$2")
export WINEPREFIX=$windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# One Wine server for all the programs, started here so that the notes it
# writes when it ends go nowhere.
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1
# Wine's own background programs start with the first program and outlive
# it: started here, they hold no test's output open.
wineboot >/dev/null 2>&1

work=$(mktemp -d)
simulator=
cleanup() {
  if [ -n "$simulator" ]; then kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true; fi
  rm -f "$WINEPREFIX/dosdevices/com7"
  rm -rf "$work"
  wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT

echo "-- unit tests under Wine"
(cd "$windows" && ctest --output-on-failure -j 2 --timeout 300)

echo "-- whole alibi reads by zefoscale-cli.exe under Wine"
# Set for the programs only (install-packages.sh generates the locale).
polish=(env LANG=pl_PL.UTF-8 LC_ALL=pl_PL.UTF-8)
"$linux/bin/zefoscale-sim" --tcp 127.0.0.1:0 --pty --records 2000 --seed 7 >"$work/endpoints" &
simulator=$!
for _ in $(seq 100); do
  grep -qx ready "$work/endpoints" && break
  sleep 0.2
done
grep -qx ready "$work/endpoints" || { echo "the virtual scale did not start" >&2; exit 1; }
port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/endpoints")
pty=$(sed -n 's/^pty //p' "$work/endpoints")

# The reads run in the work folder so that Wine's programs write there by
# relative names.
cd "$work"
read_both() { # FORMAT: the Linux tool's and the Windows tool's read over TCP, compared
  "${polish[@]}" "$linux/bin/zefoscale-cli" --eth "127.0.0.1:$port" read --format "$1" -o "linux.$1"
  "${polish[@]}" wine "$windows/bin/zefoscale-cli.exe" --eth "127.0.0.1:$port" read --format "$1" -o "windows.$1"
  cmp "linux.$1" "windows.$1"
  echo "TCP, $1: $(wc -l <"windows.$1") lines, the same bytes as on Linux"
}
read_both csv
read_both jsonl
sha256sum -c windows.csv.sha256 >/dev/null || { echo "windows.csv.sha256 does not match" >&2; exit 1; }
grep -q ';[0-9]*,[0-9]' windows.csv || { echo "the Polish decimal comma is missing from windows.csv" >&2; exit 1; }

# A generous time-out per reply: under Wine on a busy machine a serial reply
# can wait seconds.
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com7"
"${polish[@]}" wine "$windows/bin/zefoscale-cli.exe" --com 7 --timeout 10000 read -o windows-com.csv
cmp linux.csv windows-com.csv
echo "COM7: $(wc -l <windows-com.csv) lines, the same bytes as on Linux"

# What the Windows build leaves out says so, with the status of a request
# the program cannot serve.
status=0
wine "$windows/bin/zefoscale-cli.exe" archive scales 2>archive.err || status=$?
if [ "$status" != 2 ] || ! grep -q "the archive is not part of this build" archive.err; then
  echo "archive under Wine: status $status, $(cat archive.err)" >&2
  exit 1
fi
echo "archive: refused with status 2 and its reason"
