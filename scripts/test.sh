#!/usr/bin/env bash
# Sets everything up and runs all tests: the normal build, then the
# library's tests under AddressSanitizer+UndefinedBehaviorSanitizer and
# under ThreadSanitizer. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=2
echo "== tests (normal build)"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

# The window's tests join the AddressSanitizer run only: the system's Qt is
# not built for ThreadSanitizer, which then reports Qt's own threads.
for sanitizer in address thread; do
  dir="build-$sanitizer"
  manager=$([ "$sanitizer" = address ] && echo ON || echo OFF)
  echo "== tests under the $sanitizer sanitizer (manager: $manager)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEFO_SANITIZE="$sanitizer" \
        -DZEFO_BUILD_MANAGER="$manager" -DZEFO_BUILD_BENCH=OFF >/dev/null
  ninja -C "$dir"
  (cd "$dir" && \
   ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
   ctest --output-on-failure -j "$jobs" --timeout 600)
done
echo "== all tests passed"
