#!/usr/bin/env bash
# Sets everything up and runs all tests, in stages with a build folder
# each: everything under AddressSanitizer+UndefinedBehaviorSanitizer (the
# benchmarks are compiled, not run), the library's side under
# ThreadSanitizer, the library cross-built for Windows and tested under
# Wine, the soak's object lives in an unsanitised build, and a short run of
# every fuzz target.
# Any failure, sanitizer report or fuzzer finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The archive's PostgreSQL tests fail rather than skip when the server is missing.
export ZEFO_REQUIRE_POSTGRES=1
# Most tests spend part of their time waiting for a scale's reply or its
# time-out: four at a time keep the two processors busy.
jobs=4

# stage NAME FOLDER CTEST_TIMEOUT WAITING CMAKE_OPTIONS...
# WAITING is a regular expression of test labels. The waiting tests spend
# their time on the scale's time-outs or on starting a database server,
# with the processor mostly idle: they run six at a time after the other
# tests.
stage() {
  local name=$1 dir=$2 timeout=$3 waiting=$4 start=$SECONDS
  shift 4
  echo "== $name"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout "$timeout" -LE "^($waiting)\$")
  (cd "$dir" && ctest --output-on-failure -j 6 --timeout "$timeout" -L "^($waiting)\$")
  echo "== $name: passed in $((SECONDS - start)) s"
}

# Every test runs under the sanitizers, so no third build runs them
# unsanitised: the three builds of everything took the better part of an
# hour. Line tables are all the reports need of the debug information.
# This build batches the program's small source files into fewer compiler
# runs; the thread-sanitizer build still compiles all but the window's one
# by one, so a file that misses an include still fails there.
stage "tests under the address sanitizer" build-address 600 "robustness|archive" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZEFO_SANITIZE=address -DCMAKE_UNITY_BUILD=ON
# The window's tests stay out: the system's Qt is not built for
# ThreadSanitizer, which then reports Qt's own threads. The archive starts
# no thread of its own: its tests run under the address sanitizer only, and
# this build leaves them out.
stage "tests under the thread sanitizer" build-thread 600 "robustness" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZEFO_SANITIZE=thread -DZEFO_BUILD_MANAGER=OFF -DZEFO_BUILD_BENCH=OFF \
  -DZEFO_SKIP_TEST_AREAS=archive
# The sanitizers' own memory use would hide what the soak's object lives
# measure: they run in an optimised build of only what they need.
start=$SECONDS
echo "== the soak's object lives, unsanitised"
cmake -S . -B build-plain -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEFO_BUILD_MANAGER=OFF -DZEFO_BUILD_BENCH=OFF >/dev/null
ninja -C build-plain robustness_soak
(cd build-plain && ctest --output-on-failure -R '^robustness[.]soak_')
echo "== the soak's object lives: passed in $((SECONDS - start)) s"
start=$SECONDS
ZEFO_LINUX_BUILD=build-address bash scripts/build-windows.sh --test
echo "== Windows build under Wine: passed in $((SECONDS - start)) s"
start=$SECONDS
bash scripts/fuzz.sh 10
echo "== fuzzing: passed in $((SECONDS - start)) s"
echo "== all tests passed"
