#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs each one in a private network namespace. Every
# benchmark measures its own reference in the same run and reports ratios against it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DLANSCOUT_BUILD_BENCH=ON
for b in "$root"/build/bench/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "=== $(basename "$b") ==="
  QT_QPA_PLATFORM=offscreen "$root/scripts/netns.sh" "$b" "$@"
done
