#!/usr/bin/env bash
# replace_undo.sh PROGRAM: "Quillmark64 -q -u -n -s A -r B -p DIR -b BACKUP" over a tree made here
# ends by itself with status 0 and leaves DIR exactly as a literal, case-sensitive, global sed
# replace leaves a copy of it; the files without a hit keep their inode, mode and time; BACKUP holds
# the original of every replaced file at its place below the search folder, and its undo script,
# run with sh, gives the original tree back. Two runs into one BACKUP, the second over the first
# one's output: the script, named in the output file of each, gives the tree from before the first.
# shellcheck source=session.sh source-path=SCRIPTDIR
source "$(dirname "$0")/session.sh"
e2e_begin "$1"

# The replacement holds the search text: a run that looked at its own output again would differ.
search='cat'
replace='bobcat'

make_tree() {
    local tree=$1
    mkdir -p "$tree/sub/inner"
    printf 'the cat sat on the mat\n' >"$tree/plain.txt"
    printf 'cat cat cat\ncatcat\nno hit on this line\nconcatenate\n' >"$tree/several.txt"
    printf 'cat\r\ndog\r\nlast cat' >"$tree/crlf.txt"
    printf 'na\xc3\xafve cat \xe2\x80\x94 \xc3\xbcn\xc3\xafcode cat\n' >"$tree/utf8.txt"
    printf 'a cat named in a file name with a quote\n' >"$tree/it's a cat.txt"
    printf 'a cat in a hidden file\n' >"$tree/.hidden.txt"
    printf 'the owner alone reads this cat\n' >"$tree/private.txt"
    chmod 600 "$tree/private.txt"
    printf 'dog\n' >"$tree/nohit.txt"
    printf 'CAT Cat cAt\n' >"$tree/Case.txt"
    : >"$tree/empty.txt"
    printf 'cat one level down\n' >"$tree/sub/deep.txt"
    printf 'cat two levels down\n' >"$tree/sub/inner/deeper.txt"
    printf 'no hit below either\n' >"$tree/sub/inner/quiet.txt"
    # Hits on both sides of the run's block boundaries.
    awk 'BEGIN { for (i = 1; i <= 6000; i++) { if (i % 487 == 0) print "row " i " holds a cat here"; else print "row " i " is only filler text for the blocks" } }' \
        >"$tree/big.txt"
    find "$tree" -exec touch -h -d '2001-02-03 04:05:06' {} +
}

# Every file below a folder, one a line: "relative-path|inode mode mtime".
file_states() {
    (cd "$1" && find . -type f -printf '%P|%i %m %T@\n' | sort)
}

# files_with_hits TREE [FIND-OPTION...]: the files the job sees (all, or with "-maxdepth 1" the
# folder's own) that hold the search text.
files_with_hits() {
    local tree=$1
    shift
    (cd "$tree" && find . "$@" -type f -print0 | xargs -0 -r grep -lF -- "$search" | sed 's|^\./||' | sort)
}

cases=("-d" "")
n=0
for switches in "${cases[@]}"; do
    n=$((n + 1))
    tree="$work/tree$n"
    pristine="$work/pristine$n"
    expected="$work/expected$n"
    backup="$work/backup$n/undo here"
    make_tree "$tree"
    cp -a "$tree" "$pristine"
    cp -a "$tree" "$expected"
    depth=()
    [ -n "$switches" ] || depth=(-maxdepth 1)
    mapfile -t hit_files < <(files_with_hits "$tree" "${depth[@]}")
    [ ${#hit_files[@]} -gt 0 ] || { fail "case $n: the tree has no hits"; continue; }
    for file in "${hit_files[@]}"; do
        sed -i "s/$search/$replace/g" "$expected/$file"
    done
    pristine_states="$work/states$n"
    file_states "$tree" >"$pristine_states"

    # shellcheck disable=SC2086
    run_program "run$n" -q -u -n $switches -s "$search" -r "$replace" -p "$tree" -b "$backup"
    status=$?
    if [ $status -ne 0 ]; then
        fail "case $n ($switches): exit status $status"
        continue
    fi

    if ! diff -r "$expected" "$tree" >"$work/diff$n" 2>&1; then
        fail "case $n ($switches): the tree differs from what sed makes of it"
        cat "$work/diff$n" >&2
    fi

    # Files without a hit are not touched at all; replaced ones keep their mode.
    declare -A now=()
    while IFS='|' read -r file state; do
        now[$file]=$state
    done < <(file_states "$tree")
    while IFS='|' read -r file state; do
        if printf '%s\n' "${hit_files[@]}" | grep -qxF -- "$file"; then
            read -r _ mode_then _ <<<"$state"
            read -r _ mode_now _ <<<"${now[$file]:-}"
            [ "$mode_now" = "$mode_then" ] || fail "case $n: replaced $file has mode $mode_now, was $mode_then"
        else
            [ "${now[$file]:-}" = "$state" ] ||
                fail "case $n: $file without hits changed (inode mode mtime: $state -> ${now[$file]:-gone})"
        fi
    done <"$pristine_states"

    # The backups: the originals of the replaced files, nothing else but the undo script.
    undo="$backup/JxUndo.sh"
    [ -f "$undo" ] || { fail "case $n: no undo script $undo"; continue; }
    backed_up=$(cd "$backup" && find . -type f ! -path ./JxUndo.sh -printf '%P\n' | sort)
    [ "$backed_up" = "$(printf '%s\n' "${hit_files[@]}")" ] ||
        fail "case $n: backups $(tr '\n' ' ' <<<"$backed_up"), replaced files $(printf '%s ' "${hit_files[@]}")"
    for file in "${hit_files[@]}"; do
        cmp -s "$pristine/$file" "$backup/$file" || fail "case $n: the backup of $file is not its original"
    done

    # The undo script, run from an unrelated folder, gives the original tree back.
    if ! (cd "$work" && sh "$undo") >"$work/undo$n.log" 2>&1; then
        fail "case $n: the undo script failed"
        cat "$work/undo$n.log" >&2
    fi
    if ! diff -r "$pristine" "$tree" >"$work/undone$n" 2>&1; then
        fail "case $n: the undo script did not restore the tree"
        cat "$work/undone$n" >&2
    fi
done

# Two runs into one backup folder; the second replaces what the first wrote, and reaches files the
# first had no hit in.
tree="$work/twice"
pristine="$work/twice-pristine"
backup="$work/twice-backup"
mkdir -p "$tree/sub"
printf 'typedef unsigned __u32;\n__u32 a; __u32 b;\n' >"$tree/types.h"
printf 'static __u32 counter;\r\nend\r\n' >"$tree/sub/count.c"
printf 'already __u32_t here\n' >"$tree/late.c"
printf 'no hit at all\n' >"$tree/quiet.c"
chmod 640 "$tree/sub/count.c"
find "$tree" -exec touch -h -d '2001-02-03 04:05:06' {} +
cp -a "$tree" "$pristine"
run=0
for pair in "__u32 __u32_t" "__u32_t __u32_x"; do
    run=$((run + 1))
    read -r from to <<<"$pair"
    out="$work/twice$run.txt"
    run_program "twice$run" -q -u -n -d -s "$from" -r "$to" -p "$tree" -b "$backup" -o "$out" ||
        fail "two runs: run $run ended with status $?"
    iconv -f UTF-16 -t UTF-8 "$out" | tr -d '\r' | grep -qxF "Undo script: $backup/JxUndo.sh" ||
        fail "two runs: the output of run $run does not name the undo script"
done
grep -q '__u32_x' "$tree/types.h" || fail "two runs: the second run did not replace"
sh -n "$backup/JxUndo.sh" || fail "two runs: the extended undo script is no valid sh"
if ! (cd "$work" && sh "$backup/JxUndo.sh") >"$work/twice-undo.log" 2>&1; then
    fail "two runs: the undo script failed"
    cat "$work/twice-undo.log" >&2
fi
if ! diff -r "$pristine" "$tree" >"$work/twice-undone" 2>&1; then
    fail "two runs: the undo script did not give back the tree from before the first run"
    cat "$work/twice-undone" >&2
fi
[ "$(stat -c %a "$tree/sub/count.c")" = 640 ] || fail "two runs: the restored count.c lost its mode"
e2e_end
