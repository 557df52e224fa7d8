#!/usr/bin/env bash
# start_clean.sh PROGRAM: the program started from a terminal under a window manager, as a user starts
# it, prints nothing on standard error: a first start, the start after it (its stored window), a start
# at a scale of 2 and a start of a window closed maximised. Each is closed with Esc and ends with 0.
# shellcheck source=session.sh source-path=SCRIPTDIR
source "$(dirname "$0")/session.sh"
e2e_begin "$1"
e2e_window_manager

# start_and_close NAME [VARIABLE=VALUE...]: one start in the home of NAME (kept between starts of the
# same NAME), its standard error in $work/NAME/stderr.
start_and_close() {
    local name=$1
    shift
    local dir="$work/$name"
    session_env "$name"
    mkdir -p "$dir/cwd"
    (cd "$dir/cwd" && exec env -u WAYLAND_DISPLAY "${session_vars[@]}" "$@" "$QM_PROGRAM") \
        >"$dir/stdout" 2>"$dir/stderr" &
    program_pid=$!
    local window=
    for _ in $(seq 100); do
        window=$(DISPLAY=":$display" xdotool search --onlyvisible --pid "$program_pid" --name '^Quillmark Professional' 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        fail "$name: no main window came up"
        cat "$dir/stdout" "$dir/stderr" >&2
        e2e_stop "$program_pid"
        program_pid=
        return
    fi
    # A moment for the window manager's answers, then Esc to the focused main window.
    sleep 1
    DISPLAY=":$display" xdotool windowactivate --sync "$window" key Escape 2>/dev/null ||
        DISPLAY=":$display" xdotool key Escape
    local start=$SECONDS
    while kill -0 "$program_pid" 2>/dev/null && [ $((SECONDS - start)) -lt "$program_limit" ]; do
        sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "$name: Esc did not close the program"
        e2e_stop "$program_pid"
        program_pid=
        return
    fi
    wait "$program_pid"
    local status=$?
    program_pid=
    [ "$status" -eq 0 ] || fail "$name: exit status $status"
    if [ -s "$dir/stderr" ]; then
        fail "$name: standard error is not empty:"
        cat "$dir/stderr" >&2
    fi
}

start_and_close first
start_and_close first
start_and_close scaled GDK_SCALE=2
# A window closed maximised comes back maximised.
mkdir -p "$work/maximised/config/Quillmark"
printf 'Main frame=100,80,700,500,1,0\n' >"$work/maximised/config/Quillmark/Quillmark.cfg"
start_and_close maximised
grep -q '^Main\\* *frame=100,80,700,500,1,0' "$work/maximised/config/Quillmark/Quillmark.cfg" ||
    fail "the maximised window's normal rectangle was not kept: $(grep frame "$work/maximised/config/Quillmark/Quillmark.cfg")"
e2e_end
