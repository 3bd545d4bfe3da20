#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz and runs each one for SECONDS
# (default 10) from its seed corpus in tests/fuzz/corpus. A crash, a leak, a
# sanitizer report or a broken check fails the run; the input that did it is
# kept in build-fuzz/findings. Inputs found along the way stay in
# build-fuzz/corpus, so a later run goes on from there.
#
#   bash scripts/fuzz.sh          # the short run of the CI
#   bash scripts/fuzz.sh 3600     # an hour per target
set -euo pipefail
seconds=${1:-10}
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh

manager=OFF
if pkg-config --exists Qt6Core 2>/dev/null; then manager=ON; fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZEFO_FUZZ=ON -DZEFO_BUILD_MANAGER="$manager" -DZEFO_BUILD_BENCH=OFF >/dev/null
ninja -C build-fuzz fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-fuzz/findings
failed=()
for seeds in tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  program=build-fuzz/bin/$target
  [[ -x $program ]] || continue
  mkdir -p "build-fuzz/corpus/$target"
  echo "== $target for $seconds s"
  # New inputs go to the first folder; the seeds in the repository stay as they are.
  if "$program" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target-" "build-fuzz/corpus/$target" "$seeds" \
    >"build-fuzz/$target.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "build-fuzz/$target.log" || true
  else
    tail -n 40 "build-fuzz/$target.log"
    failed+=("$target")
  fi
done
if ((${#failed[@]})); then
  echo "== findings in: ${failed[*]} (inputs in build-fuzz/findings)"
  exit 1
fi
echo "== every fuzz target ran $seconds s without a finding"
