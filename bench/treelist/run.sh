#!/usr/bin/env bash
# bench/treelist/run.sh [ROWS...]: builds treelist_bench in Release (build/bench) and runs it under a
# private Xvfb for each row count (default: 1000000 10000000). A picture of the list's middle is
# written to build/bench/treelist.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${QM_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target treelist_bench >/dev/null

# shellcheck source=../private-display.sh
source "$root/bench/private-display.sh"
start_private_display treelist

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000 10000000)
for rows in "${counts[@]}"; do
  echo "== $rows rows"
  "$build/bin/treelist_bench" "$rows" "$build/treelist.png"
done
