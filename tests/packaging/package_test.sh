#!/usr/bin/env bash
# The Debian package and the installation: built with CPack, unpacked into a
# scratch folder, its tool reads the virtual scale from there; the desktop
# entry is valid, the dependencies are declared; `cmake --install` with
# DESTDIR gives a tool that works from its scratch root too.
# Usage: package_test.sh BUILD_DIR SIMULATOR
set -euo pipefail
build=$1
sim=$2
work=$(mktemp -d)
simulator=
trap 'kill $simulator 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

"$sim" --tcp 127.0.0.1:0 --records 1000 >"$work/sim.out" &
simulator=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" && break; sleep 0.1; done
port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.out")
[ -n "$port" ] || fail "the virtual scale did not start"

# A tool from a scratch root reads the whole memory, with its library found
# beside it through its RPATH, not through the build folder.
reads_from() {
  local root=$1
  [ -x "$root/usr/bin/zefoscale-cli" ] || fail "no zefoscale-cli in $root: $(cd "$root" && find . | head -20)"
  # Whole outputs first: grep -q stops reading at its match, and under
  # pipefail the writer's broken pipe would fail a good run.
  local libraries
  libraries=$(ldd "$root/usr/bin/zefoscale-cli")
  grep -Eq "libZEFOScale.so => $root/usr/(bin/\.\./)?lib/" <<<"$libraries" ||
    fail "the tool in $root does not find its library there: $libraries"
  "$root/usr/bin/zefoscale-cli" --eth "127.0.0.1:$port" read -o "$work/out.csv" -q ||
    fail "the tool in $root could not read"
  [ "$(wc -l <"$work/out.csv")" -eq 1001 ] || fail "the tool in $root wrote $(wc -l <"$work/out.csv") lines"
  rm "$work/out.csv"
}

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(tail -20 "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb -I"
grep -Eq '^ Depends: .*libc6' "$work/info" || fail "no dependencies declared: $(cat "$work/info")"
dpkg-deb -x "$deb" "$work/unpacked"
reads_from "$work/unpacked"
[ -s "$work/unpacked/usr/share/man/man1/zefoscale-cli.1.gz" ] || fail "no manual page"
grep -q '^\.SH EXIT STATUS' <<<"$(zcat "$work/unpacked/usr/share/man/man1/zefoscale-cli.1.gz")" || fail "manual page"
if [ -x "$work/unpacked/usr/bin/ZefoScaleManager" ]; then
  grep -q 'libqt6widgets6' "$work/info" || fail "the manager's Qt is not among the dependencies: $(cat "$work/info")"
  desktop-file-validate "$work/unpacked/usr/share/applications/zefoscalemanager.desktop" ||
    fail "the desktop entry is not valid"
  [ -s "$work/unpacked/usr/share/icons/hicolor/scalable/apps/zefoscalemanager.svg" ] || fail "no icon"
fi

DESTDIR="$work/destdir" cmake --install "$build" --prefix /usr >"$work/install.log" || fail "cmake --install"
reads_from "$work/destdir"
echo "1 passed, 0 failed"
