#!/usr/bin/env bash
# bench/searchlist/run.sh [ROWS]: builds searchlist_bench in Release (build/bench, or QM_BENCH_BUILD) and
# runs its three modes under a private Xvfb, each in a process of its own, then prints what a hit row
# with its record costs beyond a plain tree-list row (default 1,033,334 rows: 1,000,000 hit rows).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${QM_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target searchlist_bench >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qm-searchlist-bench.XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 100); do
  display=$(cat "$scratch/display" 2>/dev/null || true)
  [ -n "$display" ] && break
  sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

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
