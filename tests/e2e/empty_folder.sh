#!/usr/bin/env bash
# empty_folder.sh PROGRAM: a quiet command-line job that finds no file ("-q -u -s X -p PATH", also
# as a replace) shows no window besides the main one and its progress dialogs (no notice waits
# for an answer) and the program still ends by itself with status 0, leaving the folder as it was.
# shellcheck source=session.sh source-path=SCRIPTDIR
source "$(dirname "$0")/session.sh"
e2e_begin "$1"

empty="$work/empty"
mkdir -p "$empty"
others="$work/others"
mkdir -p "$others/sub"
printf 'X marks a file the masks never select\n' >"$others/notes.txt"
printf 'X below\n' >"$others/sub/deep.txt"

# One job a row: its switches and texts, then its path value.
jobs=(
    "-s X|$empty"
    "-d -s X|$empty"
    "-s X -r Y|$empty"
    "-d -s X|$others/*.none"
    "-n -s X -r Y|$others/*.none"
)
n=0
for job in "${jobs[@]}"; do
    IFS='|' read -r words path <<<"$job"
    n=$((n + 1))
    # shellcheck disable=SC2086
    set -- $words
    run_program "run$n" -q -u "$@" -p "$path"
    status=$?
    [ $status -eq 0 ] || fail "job $n ($words -p $path): exit status $status"
    windows=$(other_windows "run$n")
    [ -z "$windows" ] || fail "job $n ($words -p $path): a window that waits for somebody: $windows"
done
[ -z "$(ls -A "$empty")" ] || fail "the empty folder has files now: $(ls -A "$empty")"
if ! grep -q X "$others/notes.txt" || ! grep -q X "$others/sub/deep.txt"; then
    fail "a job changed files it never selected"
fi
e2e_end
