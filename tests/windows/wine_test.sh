#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the library's unit tests, then
# whole alibi reads by the Windows build from the virtual scale running on
# Linux, over TCP and over a serial port (Wine's COM7 linked to the scale's
# pseudo-terminal). Each read must give the same file as the Linux build's.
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

echo "-- whole alibi reads under Wine"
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
"$linux/bin/alibi_dump" eth 127.0.0.1 "$port" linux-tcp.txt
wine "$windows/bin/alibi_dump.exe" eth 127.0.0.1 "$port" windows-tcp.txt
cmp linux-tcp.txt windows-tcp.txt
echo "TCP: $(wc -l <windows-tcp.txt) records, the same bytes as on Linux"

ln -sfn "$pty" "$WINEPREFIX/dosdevices/com7"
wine "$windows/bin/alibi_dump.exe" com 7 windows-com.txt
cmp linux-tcp.txt windows-com.txt
echo "COM7: $(wc -l <windows-com.txt) records, the same bytes as on Linux"
