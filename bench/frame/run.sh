#!/usr/bin/env bash
# bench/frame/run.sh [FOLDER] [SEARCH] [MASKS]: builds frame_bench and qmbench in Release (build/bench, or
# QM_BENCH_BUILD) and, under a private Xvfb, times the main window's search (walk, worker, every row into
# the results list) against qmbench's search of the same tree in the same run: one warm-up each, then
# QM_BENCH_RUNS (default 5) runs of each, alternating. Prints every run, the medians, their ratio, the
# window's peak memory and its longest time without handling an event. Defaults: the kernel corpus of
# bench/run, "return", "*.c;*.h".
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${QM_BENCH_BUILD:-$root/build/bench}"
folder="${1:-/tmp/qmbench-corpus/kernel}"
search="${2:-return}"
masks="${3:-*.c;*.h}"
runs="${QM_BENCH_RUNS:-5}"
[ -d "$folder" ] || { echo "no corpus at $folder (bench/run makes it)" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target frame_bench qmbench >/dev/null

# shellcheck source=../private-display.sh
source "$root/bench/private-display.sh"
start_private_display frame
# As Quillmark64 starts: the toolkit does not set OpenGL up (a GDK_GL of the caller stays).
export GDK_GL="${GDK_GL:-disable}"
export TMPDIR="$scratch"

qmbench() { "$build/bin/qmbench" -m "$masks" "$folder" "$search"; }
frame() { "$build/bin/frame_bench" "$folder" "$search" "$masks" 2>"$scratch/frame.err"; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== warm-up"
q=$(qmbench)
f=$(frame)
echo "qmbench: $q"
echo "frame:   $f"
if [ "$(field hits "$q")" != "$(field hit_rows "$f")" ]; then
  echo "the window listed $(field hit_rows "$f") hit rows, qmbench found $(field hits "$q") hits" >&2
  exit 1
fi

qtimes=() ftimes=() peaks=() gaps=() walkgaps=()
for i in $(seq "$runs"); do
  start=$(date +%s.%N)
  qmbench >/dev/null
  end=$(date +%s.%N)
  qtimes+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
  f=$(frame)
  ftimes+=("$(field seconds "$f")")
  peaks+=("$(field peak_mb "$f")")
  gaps+=("$(field max_gap_ms "$f")")
  walkgaps+=("$(field walk_gap_ms "$f")")
  echo "run $i: qmbench ${qtimes[-1]} s; frame $f"
done

q=$(printf '%s\n' "${qtimes[@]}" | median)
f=$(printf '%s\n' "${ftimes[@]}" | median)
echo "== medians over $runs runs"
echo "qmbench:        $q s"
echo "main window:    $f s ($(awk -v f="$f" -v q="$q" 'BEGIN { printf "%.2fx", f / q }') qmbench)"
echo "peak memory:    $(printf '%s\n' "${peaks[@]}" | sort -g | tail -1) MB (largest run)"
echo "longest gap:    $(printf '%s\n' "${gaps[@]}" | sort -g | tail -1) ms while the worker ran (largest run)"
echo "walk gap:       $(printf '%s\n' "${walkgaps[@]}" | sort -g | tail -1) ms while the file list was walked"
