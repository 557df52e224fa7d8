#!/usr/bin/env bash
# quiet_jobs.sh PROGRAM LEAVE_RECORD: a quiet command-line job ("-q -u") never waits for a person.
# In each case below, also those where the program would show a box or ask a question, the job
# ends by itself well within 60 s, shows no window besides the main one and its progress dialogs,
# tells on its error output what the box would have said, and exits with a status that says
# whether it worked: 0 done, 1 something failed that the user must see, 2 a command line it does
# not understand. LEAVE_RECORD is the qm_leave_record helper: a replace that died part way.
# The cases' setup_ and check_ functions are called by name.
# shellcheck disable=SC2317
# shellcheck source=session.sh source-path=SCRIPTDIR
source "$(dirname "$0")/session.sh"
leave_record=$2
e2e_begin "$1"
program_limit=60

tree="$work/tree"
mkdir -p "$tree"
printf 'a needle here\n' >"$tree/one.txt"
printf 'no hit\n' >"$tree/two.txt"

decoded() {
    iconv -f UTF-16 -t UTF-8 "$1" | tr -d '\r'
}

# --- the cases' own preparations and checks, by case name

# A rewrite in place killed after its record was written: the start finishes it.
setup_record() {
    local dir="$work/record-tree"
    mkdir -p "$dir"
    printf 'old needle text\n' >"$dir/linked.txt"
    ln "$dir/linked.txt" "$dir/second-link.txt"
    session_env record
    # In a subshell of its own, so that the shell says nothing of the kill.
    (
        env "${session_vars[@]}" "$leave_record" "$dir/linked.txt" 'new needle text, complete'
        echo $? >"$work/record/helper.status"
    ) 2>/dev/null
    [ "$(cat "$work/record/helper.status")" = 137 ] || fail "record: the helper was not killed"
    [ -n "$(ls "$work/record/state/Quillmark/replace/"*.rec 2>/dev/null)" ] ||
        fail "record: the helper left no record in the journal"
}
check_record() {
    local dir="$work/record-tree" out="$work/record/out.txt"
    [ "$(cat "$dir/linked.txt")" = 'new needle text, complete' ] || fail "record: the file was not finished"
    [ "$(stat -c %i "$dir/linked.txt")" = "$(stat -c %i "$dir/second-link.txt")" ] ||
        fail "record: the file lost its second link"
    [ -f "$out" ] || { fail "record: no output file"; return; }
    decoded "$out" | grep -qF "$dir/linked.txt" || fail "record: the output file has no row of the recovery"
}

setup_broken_config() {
    session_env broken_config
    mkdir -p "$work/broken_config/config/Quillmark"
    printf '[unclosed\nQuiet Mode=0\n' >"$work/broken_config/config/Quillmark/Quillmark.cfg"
}
check_broken_config() {
    [ -f "$work/broken_config/out.txt" ] || fail "broken_config: the job did not run"
}

setup_nul_config() {
    session_env nul_config
    mkdir -p "$work/nul_config/config/Quillmark"
    printf 'Quiet Mode=0\nbro\0ken=1\n' >"$work/nul_config/config/Quillmark/Quillmark.cfg"
}
check_nul_config() {
    [ -f "$work/nul_config/out.txt" ] || fail "nul_config: the job did not run"
}

setup_read_only() {
    mkdir -p "$work/ro"
    printf 'a needle to replace\n' >"$work/ro/locked.txt"
    chmod 444 "$work/ro/locked.txt"
}
check_read_only() {
    grep -qx 'a needle to replace' "$work/ro/locked.txt" || fail "read_only: the file was changed without an answer"
}

setup_read_only_no_prompt() {
    mkdir -p "$work/ro2"
    printf 'a needle to replace\n' >"$work/ro2/locked.txt"
    chmod 444 "$work/ro2/locked.txt"
}
check_read_only_no_prompt() {
    grep -qx 'a pin to replace' "$work/ro2/locked.txt" || fail "read_only_no_prompt: the file was not replaced"
    [ "$(stat -c %a "$work/ro2/locked.txt")" = 444 ] || fail "read_only_no_prompt: the file lost its mode"
}

setup_no_files() { mkdir -p "$work/empty"; }

# One case a row: name | exit status | a text its error output must hold ("" for none) | the
# arguments after "-q -u" ({TREE}, {WORK} and {OUT} stand for the tree, the work folder and the
# case's output file).
cases=(
    "record|0|linked.txt|-s needle -p {TREE} -o {OUT}"
    "broken_config|0|unexpected character|-s needle -p {TREE} -o {OUT}"
    "nul_config|0|Quillmark.cfg|-s needle -p {TREE} -o {OUT}"
    "missing_folder|1|cannot be read: {WORK}/nowhere|-s needle -p {WORK}/nowhere -o {OUT}"
    "pattern_error|1|Error parsing|-x -s ne[edle -p {TREE} -o {OUT}"
    "read_only|1|Not asked|-s needle -r pin -p {WORK}/ro -o {OUT}"
    "read_only_no_prompt|0||-n -s needle -r pin -p {WORK}/ro2 -o {OUT}"
    "no_files|0|No Files Were Found|-s needle -p {WORK}/empty -o {OUT}"
    "unreadable_output|1|Error writing to output file|-s needle -p {TREE} -o /proc/version/out.txt"
    "bad_command_line|2|Unknown option|-s needle -c"
    "nothing_to_run|1|no search text|-p {TREE}"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name want told words <<<"$row"
    words=${words//\{TREE\}/$tree}
    words=${words//\{WORK\}/$work}
    words=${words//\{OUT\}/$work/$name/out.txt}
    told=${told//\{WORK\}/$work}
    if declare -F "setup_$name" >/dev/null; then "setup_$name"; fi
    # shellcheck disable=SC2086
    set -f && set -- $words && set +f
    run_program "$name" -q -u "$@"
    status=$?
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, not $want"
    [ -z "${QM_E2E_SHOW:-}" ] || { echo "--- $name"; cat "$work/$name/program.log"; }
    if [ -n "$told" ] && ! grep -qF -- "$told" "$work/$name/program.log"; then
        fail "$name: the error output does not tell \"$told\""
        cat "$work/$name/program.log" >&2
    fi
    windows=$(other_windows "$name")
    [ -z "$windows" ] || fail "$name: a window that waits for somebody: $windows"
    if declare -F "check_$name" >/dev/null; then "check_$name"; fi
done

# Help asked for at a terminal: the usage there, and nothing else happens.
for word in --help '-?'; do
    session_env "help"
    out="$work/help/terminal.log"
    timeout "$program_limit" script -qec "$(printf '%q ' env -u WAYLAND_DISPLAY "${session_vars[@]}" "$QM_PROGRAM" "$word")" \
        /dev/null >"$out" 2>&1
    status=$?
    [ "$status" -eq 0 ] || fail "help $word: exit status $status"
    grep -q 'Backup Directory' "$out" || fail "help $word: no usage at the terminal"
    [ ! -e "$work/help/config/Quillmark" ] || fail "help $word: the program went on to its configuration"
done

e2e_end
