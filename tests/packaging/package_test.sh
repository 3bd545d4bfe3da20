#!/usr/bin/env bash
# The Debian package and the installation: built with CPack, installed by
# dpkg into a scratch root, its tool reads the virtual scale from there and
# its window program starts with the library it installed; the desktop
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
  # The window program loads the library by name at run time, where the
  # programs' run path does not apply: it must find the installed one.
  if [ -x "$root/usr/bin/ZefoScaleManager" ]; then
    mkdir -p "$work/shots" "$work/home"
    HOME="$work/home" XDG_CONFIG_HOME="$work/home" QT_QPA_PLATFORM=offscreen \
      "$root/usr/bin/ZefoScaleManager" --screenshot "$work/shots" >"$work/manager.log" 2>&1 ||
      fail "the window program in $root did not start: $(cat "$work/manager.log")"
    [ -s "$work/shots/manager_pl.png" ] || fail "the window program in $root drew nothing"
    rm -rf "$work/shots"
  fi
}

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(tail -20 "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb -I"
grep -Eq '^ Depends: .*libc6' "$work/info" || fail "no dependencies declared: $(cat "$work/info")"
# Installed by dpkg itself, into a root of its own: dpkg reads every field as
# apt-get does, and refuses a package whose fields it cannot read. The
# dependencies are the host's, outside that root.
mkdir -p "$work/root/var/lib/dpkg/info" "$work/root/var/lib/dpkg/updates" "$work/root/var/lib/dpkg/triggers"
touch "$work/root/var/lib/dpkg/status" "$work/root/var/lib/dpkg/available"
dpkg --root="$work/root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg cannot install the package: $(cat "$work/dpkg.log")"
grep -q '^Status: install ok installed' "$work/root/var/lib/dpkg/status" || fail "dpkg did not install the package"
reads_from "$work/root"
dpkg-deb -x "$deb" "$work/unpacked"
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
