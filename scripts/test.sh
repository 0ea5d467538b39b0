#!/usr/bin/env bash
# Sets up, builds and runs every test: plain, under address+undefined sanitizers, the threaded core
# under ThreadSanitizer, and the fuzz targets over their corpora. Every test runs in a private network
# namespace of its own (scripts/netns.sh, wired in by tests/CMakeLists.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build"
jobs=$(nproc)
status=0

run_suite() { # name dir [ctest args...]
  local name=$1 dir=$2; shift 2
  echo "=== $name ==="
  if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"; then
    status=1
  fi
}

echo "=== formatting (.clang-format) ==="
if ! (cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror); then
  echo "Sources differ from .clang-format: run clang-format -i on them."
  status=1
fi

run_tidy() { # name build-dir pathspec...: clang-tidy on the sources, with that tree's compilation database
  local name=$1 dir=$2; shift 2
  local log="$build/clang-tidy-$name.log"
  echo "=== clang-tidy (.clang-tidy): $name ==="
  if ! (cd "$root" && git ls-files -z "$@" |
        xargs -0 run-clang-tidy-14 -p "$dir" -quiet -j "$jobs" \
          -extra-arg=-Wno-unknown-warning-option >"$log" 2>&1); then
    grep -E 'error:|warning:' "$log" | sort -u | head -n 100
    echo "clang-tidy found the above (full output: $log)."
    status=1
  fi
}

# The benchmarks are built with the plain tree, so that they keep compiling and clang-tidy finds
# them in its compilation database.
"$root/scripts/build.sh" "$build/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANSCOUT_BUILD_BENCH=ON

# Every source the plain build compiles, in parallel.
run_tidy plain "$build/plain" 'src/*.cpp' 'tools/*.cpp' 'tests/*.cpp' 'bench/*.cpp'

run_suite plain "$build/plain"

"$root/scripts/build.sh" "$build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANSCOUT_SANITIZE=address,undefined
run_suite "address+undefined sanitizers" "$build/asan"

"$root/scripts/build.sh" "$build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANSCOUT_SANITIZE=thread -DLANSCOUT_BUILD_GUI=OFF
run_suite "thread sanitizer" "$build/tsan" -L tsan

if [ -f "$root/fuzz/CMakeLists.txt" ]; then
  "$root/scripts/build.sh" "$build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DLANSCOUT_BUILD_GUI=OFF -DLANSCOUT_BUILD_FUZZ=ON
  # The fuzz targets compile only with clang's fuzzer flags: their compilation database is this tree's.
  run_tidy fuzz "$build/fuzz" 'fuzz/*.cpp'
  run_suite "fuzz corpus replay" "$build/fuzz" -L fuzz
fi

exit $status
