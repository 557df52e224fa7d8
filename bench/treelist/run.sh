#!/usr/bin/env bash
# bench/treelist/run.sh [ROWS...]: builds treelist_bench in Release (build/bench) and runs it under a
# private Xvfb for each row count (default: 1000000 10000000). A picture of the list's middle is
# written to build/bench/treelist.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${QM_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target treelist_bench >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qm-treelist-bench.XXXXXX")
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

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000 10000000)
for rows in "${counts[@]}"; do
  echo "== $rows rows"
  "$build/bin/treelist_bench" "$rows" "$build/treelist.png"
done
