#!/usr/bin/env bash
# bench/searchlist/run.sh [ROWS]: builds searchlist_bench in Release (build/bench, or QM_BENCH_BUILD) and
# runs its three modes under a private Xvfb, each in a process of its own, then prints what a hit row
# with its record costs beyond a plain tree-list row (default 1,033,334 rows: 1,000,000 hit rows).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${QM_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target searchlist_bench >/dev/null

# shellcheck source=../private-display.sh
source "$root/bench/private-display.sh"
start_private_display searchlist

rows="${1:-1033334}"
declare -A growth hits
for mode in tree shared copied; do
  line=$("$build/bin/searchlist_bench" "$mode" "$rows")
  echo "$line"
  growth[$mode]=$(sed -n 's/.*rss_growth_mb=\([0-9.]*\).*/\1/p' <<<"$line")
  hits[$mode]=$(sed -n 's/.*hit_rows=\([0-9]*\).*/\1/p' <<<"$line")
done
for mode in shared copied; do
  awk -v m="$mode" -v a="${growth[$mode]}" -v t="${growth[tree]}" -v h="${hits[$mode]}" \
    'BEGIN { printf "%s: %.1f bytes per hit row beyond the plain tree list\n", m, (a - t) * 1e6 / h }'
done
