#!/usr/bin/env bash
# one_instance.sh PROGRAM: with "One Instance" on, a second start hands over to the window that is
# open and ends with status 0 at once; a quiet job started then cannot run in that window, so it
# says so on its error output and ends with status 1 rather than passing for done.
# shellcheck source=session.sh source-path=SCRIPTDIR
source "$(dirname "$0")/session.sh"
e2e_begin "$1"

tree="$work/tree"
mkdir -p "$tree"
printf 'a needle\n' >"$tree/one.txt"

session_env one
mkdir -p "$work/one/config/Quillmark"
printf 'One Instance=1\n' >"$work/one/config/Quillmark/Quillmark.cfg"
# Every start in the same session: the same home, configuration and run-time folder.
in_session=(env -u WAYLAND_DISPLAY "${session_vars[@]}" "$QM_PROGRAM")

# The first start, which keeps its window open.
(cd "$work" && exec "${in_session[@]}") >"$work/first.log" 2>&1 &
program_pid=$!
await_window '^Quillmark Professional' || fail "the first start shows no main window"

# later_start NAME WANT [ARGUMENT...]: a start in the same session ends by itself with status WANT.
later_start() {
    local name=$1 want=$2 status
    shift 2
    (cd "$work" && exec timeout "$program_limit" "${in_session[@]}" "$@") >"$work/$name.log" 2>&1
    status=$?
    [ "$status" -eq "$want" ] || { fail "$name: exit status $status, not $want"; cat "$work/$name.log" >&2; }
}
later_start second 0
later_start quiet_job 1 -q -u -s needle -p "$tree"
grep -q 'One Instance' "$work/quiet_job.log" || fail "quiet_job: the error output does not say why the job did not run"
kill -0 "$program_pid" 2>/dev/null || fail "the first window ended"
e2e_end
