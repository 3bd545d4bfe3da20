#!/usr/bin/env bash
# Builds a release build into build-release, runs every program of bench/,
# gathers the figures they print ("figure NAME VALUE LIMIT RATIO") and shows
# them as one table. Exits non-zero when a figure misses its limit, a
# benchmark fails, or a benchmark prints no figure at all.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-release
logs=$build/bench-logs
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DZEFO_BUILD_BENCH=ON -DZEFO_BUILD_MANAGER=ON >/dev/null
# The programs are the executables bench/CMakeLists.txt declares.
mapfile -t programs < <(sed -n 's/^ *add_executable(\([A-Za-z0-9_]*\) .*/\1/p' bench/CMakeLists.txt)
((${#programs[@]})) || { echo "no benchmarks found in bench/CMakeLists.txt" >&2; exit 1; }
ninja -C "$build" "${programs[@]}"

mkdir -p "$logs"
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
failed=0
for program in "${programs[@]}"; do
  echo "== $program" >&2
  if ! "$build/bin/$program" >"$logs/$program.log" 2>&1; then
    echo "$program failed (exit status $?); see $logs/$program.log" >&2
    failed=1
  fi
  if ! grep -q '^figure ' "$logs/$program.log"; then
    echo "$program printed no figure; see $logs/$program.log" >&2
    failed=1
  fi
  sed -n "s/^figure /$program /p" "$logs/$program.log" >>"$figures"
done

echo
awk '
  BEGIN { printf "%-22s %-44s %12s %12s %8s  %s\n", "benchmark", "figure", "value", "limit", "ratio", "verdict"; missed = 0 }
  {
    limit = $4; bound = substr(limit, 3) + 0; value = $3 + 0
    ok = substr(limit, 1, 2) == ">=" ? value >= bound : value <= bound
    if (!ok) missed = 1
    printf "%-22s %-44s %12s %12s %8s  %s\n", $1, $2, $3, $4, $5, ok ? "ok" : "MISSED"
  }
  END { exit missed }
' "$figures" || failed=1
echo
if ((failed)); then
  echo "some figures missed their limits or a benchmark failed; the logs are in $logs" >&2
  exit 1
fi
echo "every figure within its limit; the logs are in $logs"
