#!/usr/bin/env bash
# search_output.sh PROGRAM CORE_OUTPUT: the program started as "Quillmark64 -q -u -s TEXT -p PATH
# -o OUT" over a tree made here ends by itself with status 0, and OUT is, byte for byte, the output
# file the core run writes for the same job with the settings of a fresh configuration (the
# qm_core_output driver). The first line of each is the report header's date and time, which may
# differ by the seconds between the two runs: it must be a time during the program's run.
# shellcheck source=session.sh source-path=SCRIPTDIR
source "$(dirname "$0")/session.sh"
core_output=$2
e2e_begin "$1"

tree="$work/tree"
mkdir -p "$tree/sub/inner"
printf 'alpha needle beta\nno hit here\nneedle needle, then one at the end needle\n' >"$tree/notes.txt"
printf 'NEEDLE shouting\nNeedle at the start\nneedles and aneedle and needle_x\n' >"$tree/Case.txt"
printf 'first needle\r\nsecond\r\nthird needle\r\n' >"$tree/crlf.txt"
printf 'needle in a name with blanks\n' >"$tree/name with blanks.txt"
printf 'caf\xc3\xa9 needle \xc3\xbc needle \xe2\x82\xac\n' >"$tree/utf8.txt"
printf 'nothing to see\n' >"$tree/nohit.txt"
: >"$tree/empty.txt"
printf 'ends with needle' >"$tree/noeol.txt"
printf 'a needle in a hidden file\n' >"$tree/.hidden.txt"
printf 'needle one level down\n' >"$tree/sub/deep.txt"
printf 'Needle two levels down\n' >"$tree/sub/inner/deeper.log"
# Hits on both sides of the run's block boundaries.
awk 'BEGIN { for (i = 1; i <= 6000; i++) { if (i % 487 == 0) print "row " i " holds a needle here"; else print "row " i " is only filler text for the blocks" } }' \
    >"$tree/big.txt"
# Archives are searched by default: their members give rows of their own.
printf 'needle inside a zip member\n' >"$work/member.txt"
(cd "$work" && zip -q -X "$tree/packed.zip" member.txt)
printf 'needle inside a gzip member\n' | gzip -n >"$tree/single.txt.gz"
# Enough rows that the run on the worker is still going when the command line's quit comes.
many="$work/many"
mkdir -p "$many"
for i in $(seq -w 1 150); do
    awk -v i="$i" 'BEGIN { for (l = 1; l <= 120; l++) print "file " i " line " l ": a needle, then needle again" }' \
        >"$many/f$i.txt"
done
find "$tree" "$many" -exec touch -h -d '2001-02-03 04:05:06' {} +

# Decoded text of an output file (UTF-8, CR removed).
decoded() {
    iconv -f UTF-16 -t UTF-8 "$1" | tr -d '\r'
}

# compare_output OUT EXPECTED FROM TO: the same size and the same bytes, except in the first line,
# whose text in OUT is the date and time of a second in [FROM, TO].
compare_output() {
    local out=$1 expected=$2 from=$3 to=$4
    local out_size expected_size first_break
    out_size=$(stat -c %s "$out")
    expected_size=$(stat -c %s "$expected")
    if [ "$out_size" != "$expected_size" ]; then
        fail "$out has $out_size bytes, the core's output $expected_size"
        diff <(decoded "$expected") <(decoded "$out") >&2
        return
    fi
    first_break=$(od -An -v -tx1 -w1 "$out" | awk '$1 == "0a" { print NR; exit }')
    [ -n "$first_break" ] || { fail "$out has no line break"; return; }
    local offset
    while read -r offset _; do
        # The second byte of a UTF-16 line break still belongs to the first line.
        if [ "$offset" -gt $((first_break + 1)) ]; then
            fail "$out differs from the core's output beyond its first line (byte $offset)"
            diff <(decoded "$expected") <(decoded "$out") >&2
            return
        fi
    done < <(cmp -l "$out" "$expected")
    local stamp t seen=0
    stamp=$(decoded "$out" | head -n1)
    for ((t = from; t <= to; t++)); do
        [ "$stamp" = "$(date -d "@$t" '+%x %X')" ] && seen=1
    done
    [ $seen = 1 ] || fail "$out begins with '$stamp', not a time of the run"
}

# One job a row: its switches, what follows the tree's path in the path value (">NAME": the folder
# NAME of the work folder instead), the files its output must name and those it must not.
jobs=(
    "||notes.txt crlf.txt utf8.txt noeol.txt big.txt .hidden.txt packed.zip single.txt|deep.txt deeper.log nohit.txt empty.txt"
    "-d|/|deep.txt notes.txt|deeper.log nohit.txt"
    "-i -d -w||deeper.log Case.txt deep.txt|nohit.txt"
    "-d|/*.txt|deep.txt notes.txt packed.zip single.txt|deeper.log"
    "|>many|f001.txt f150.txt|"
)
n=0
for job in "${jobs[@]}"; do
    IFS='|' read -r switches suffix named unnamed <<<"$job"
    n=$((n + 1))
    path="$tree$suffix"
    [ "${suffix:0:1}" != ">" ] || path="$work/${suffix:1}"
    out="$work/out$n/results.txt"
    expected="$work/expected$n.txt"
    # shellcheck disable=SC2086
    set -- $switches
    from=$(date +%s)
    run_program "run$n" -q -u "$@" -s needle -p "$path" -o "$out"
    status=$?
    to=$(date +%s)
    if [ $status -ne 0 ]; then
        fail "job $n ($switches -p $path): exit status $status"
        continue
    fi
    [ -f "$out" ] || { fail "job $n: no output file $out"; continue; }
    session_env "core$n"
    env "${session_vars[@]}" "$core_output" "$@" -s needle -p "$path" -o "$expected" ||
        { fail "job $n: the core's driver failed"; continue; }
    compare_output "$out" "$expected" "$from" "$to"
    text=$(decoded "$expected")
    for name in $named; do
        grep -qF -- "$name" <<<"$text" || fail "job $n: the output names no $name"
    done
    for name in $unnamed; do
        grep -qF -- "$name" <<<"$text" && fail "job $n: the output names $name"
    done
    windows=$(other_windows "run$n")
    [ -z "$windows" ] || fail "job $n: a window that waits for somebody: $windows"
done
# The tree was only read.
changed=$(find "$tree" "$many" -newermt '2001-02-03 04:05:07' -print)
[ -z "$changed" ] || fail "a search changed files: $changed"
e2e_end
