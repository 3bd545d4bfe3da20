#!/usr/bin/env bash
# Cross-builds for Windows with mingw-w64 into build-windows/: ZEFOScale.dll
# (its one export checked), zefoscale-cli.exe, the library's hardware-free
# tests and a ZIP of the library and the tool. With --test it also runs them
# under Wine, and whole alibi reads by the tool, compared with the Linux
# tool's, against the virtual scale built for Linux in
# build-windows-linux/, or in the Linux build folder named by
# ZEFO_LINUX_BUILD (the test stages pass the one they built already).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine cmake ninja-build googletest)
source scripts/apt-packages.sh
install_missing "${packages[@]}" >/dev/null

# A Wine prefix of our own, without a display: the test discovery runs the
# test programs under Wine while building.
export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i
  wineserver -w
fi

cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
# One Wine server for the whole build, so that the notes it writes when it
# ends go nowhere.
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Wine's own background programs start with the first program and outlive
# it: started here, they hold no test's output open.
wineboot >/dev/null 2>&1
ninja -C build-windows -j 2

exports=$(x86_64-w64-mingw32-objdump -p build-windows/bin/ZEFOScale.dll |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p')
if [ "$exports" != GetZEFOScaleInstance ]; then
  echo "ZEFOScale.dll exports more or less than its entry point:" >&2
  echo "$exports" >&2
  exit 1
fi
(cd build-windows && cpack -G ZIP >/dev/null && ls ZEFOScale-*.zip)

if [ "${1:-}" = --test ]; then
  linux_build=${ZEFO_LINUX_BUILD:-build-windows-linux}
  if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEFO_BUILD_MANAGER=OFF \
      -DZEFO_BUILD_BENCH=OFF >/dev/null
  fi
  ninja -C "$linux_build" -j 2 zefoscale-sim zefoscale-cli
  bash tests/windows/wine_test.sh build-windows "$linux_build"
fi
