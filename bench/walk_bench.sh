#!/usr/bin/env bash
# bench/walk_bench.sh [WALKER]: times the directory walk against
#   find DIR -type f -printf '%s %T@\n'
# over a generated tree of 100,000 files in 5,000 folders and prints the ratio (goal: at most 1.5).
# WALKER is a built walk_files; without it the script builds one in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
walker=${1:-}
if [ -z "$walker" ]; then
  build="$root/build/bench"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_TESTS=OFF >/dev/null
  cmake --build "$build" -j4 --target walk_files >/dev/null
  walker="$build/bin/walk_files"
fi
runs=${RUNS:-5}

tree=$(mktemp -d "${TMPDIR:-/tmp}/qm-walk-bench.XXXXXX")
trap 'rm -rf "$tree" "$tree.walk.out"' EXIT

# 50 folders holding 99 subfolders each: 5,000 folders with 20 files in every one.
echo "generating the tree in $tree" >&2
for a in $(seq -w 0 49); do
  mkdir "$tree/d$a"
  (cd "$tree/d$a" && mkdir $(seq -f 's%02g' 0 98))
done
find "$tree" -mindepth 1 -type d | while read -r dir; do
  for f in $(seq -w 0 19); do printf '%s/file%s.txt\n' "$dir" "$f"; done
done | xargs -d '\n' touch

files=$(find "$tree" -type f | wc -l)
folders=$(find "$tree" -mindepth 1 -type d | wc -l)
echo "tree: $files files in $folders folders" >&2

now_ns() { date +%s%N; }

time_walk() {
  local t0 t1
  t0=$(now_ns)
  "$walker" -m '*.*' "$tree" >"$tree.walk.out"
  t1=$(now_ns)
  echo $(((t1 - t0) / 1000))
}

time_find() {
  local t0 t1
  t0=$(now_ns)
  find "$tree" -type f -printf '%s %T@\n' >/dev/null
  t1=$(now_ns)
  echo $(((t1 - t0) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Warm the caches for both, then alternate the runs.
time_walk >/dev/null
time_find >/dev/null
walk_times=()
find_times=()
for _ in $(seq "$runs"); do
  walk_times+=("$(time_walk)")
  find_times+=("$(time_find)")
done
walk_us=$(printf '%s\n' "${walk_times[@]}" | median)
find_us=$(printf '%s\n' "${find_times[@]}" | median)
echo "walk_files: $(cat "$tree.walk.out")"
printf 'walk: %d ms  find: %d ms  (median of %d runs)\n' $((walk_us / 1000)) $((find_us / 1000)) "$runs"
awk -v w="$walk_us" -v f="$find_us" 'BEGIN { printf "ratio walk/find: %.2f (goal: at most 1.50)\n", w / f }'
