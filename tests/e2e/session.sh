# shellcheck shell=bash
# Sourced by the end-to-end tests: a work folder, an X server of the test's own, and runs of the
# real program as a user starts it, each with a home and XDG folders nobody else uses, so that it
# starts with a fresh configuration and meets no other instance. Everything the test started is
# stopped when it ends, however it ends.
#
# After e2e_begin PROGRAM: $work (removed at the end), $display, fail MESSAGE, and run_program,
# which runs PROGRAM (start_program and stop_program for a start that stays open). A check that
# installs the program first calls e2e_work, sets QM_PROGRAM and then calls e2e_display.
set -uo pipefail
# shellcheck source=../support/desktop.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/desktop.sh"

work=
QM_PROGRAM=
xvfb_pid=
wm_pid=
program_pid=
qm_bus_pid=
failures=0
# The longest a run of the program may take, start and quit included.
program_limit=${QM_E2E_LIMIT:-15}

e2e_stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

e2e_cleanup() {
    stop_program
    e2e_stop "$wm_pid"
    wm_pid=
    e2e_stop "$xvfb_pid"
    xvfb_pid=
    [ -z "$work" ] || rm -rf "$work"
}

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

e2e_begin() {
    QM_PROGRAM=$1
    e2e_work
    e2e_display
}

# e2e_work: the work folder alone, for a check that needs no X server yet (or none at all).
e2e_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/qm-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM
}

# e2e_display: the test's own X server, its number in $display.
e2e_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    display=
    for _ in $(seq 100); do
        display=$(cat "$work/display" 2>/dev/null || true)
        [ -n "$display" ] && break
        sleep 0.1
    done
    if [ -z "$display" ]; then
        cat "$work/xvfb.log" >&2
        echo "FAIL: Xvfb did not start" >&2
        exit 1
    fi
}

# e2e_window_manager: runs openbox on the test's display, as a desktop has a window manager; returns
# once it has announced itself on the root window.
e2e_window_manager() {
    DISPLAY=":$display" openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -display ":$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    cat "$work/wm.log" >&2
    echo "FAIL: the window manager did not start" >&2
    exit 1
}

# The environment of one start of the program or of the core's driver: a home of its own under
# $work/NAME, desktop associations nobody else writes, a fixed locale and time zone (the output
# file's header holds a date and a time), and no session bus (a missing one, so nothing is started
# in its place; run_program gives the program a bus of its own). Sets session_vars.
session_env() {
    local home="$work/$1" shares
    mkdir -p "$home/home" "$home/config" "$home/data" "$home/state" "$home/cache" "$home/runtime" "$home/tmp"
    chmod 700 "$home/runtime"
    shares=$(qm_desktop_share "$home/desktop")
    session_vars=(HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
        XDG_DATA_DIRS="$shares" XDG_CONFIG_DIRS="$home/desktop/xdg"
        XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
        TMPDIR="$home/tmp" DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1 LC_ALL=C.UTF-8 TZ=UTC
        DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus")
}

# The windows an unattended job may show, as patterns of their titles: the main window and the
# progress dialogs of the walk and of the run, which go by themselves. Any other window is a
# question or a notice that waits for somebody.
unattended_titles=('^Quillmark Professional' '^Getting file list$' '^Processing$')

# The titles of the program's top-level windows that are on screen, one a line. The toolkit's
# own windows that are never mapped are not listed.
shown_windows() {
    local id rest
    xwininfo -root -children -display ":$display" 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) \(.*\)$/\1 \2/p' |
        while read -r id rest; do
            if xwininfo -id "$id" -display ":$display" 2>/dev/null | grep -q 'Map State: IsViewable'; then
                # The window manager-less server keeps the title on the client window itself.
                sed -n 's/^"\(.*\)": .*/\1/p' <<<"$rest"
            fi
        done
}

# install_build BUILD PREFIX: installs BUILD into PREFIX with `cmake --install`, as a user's system
# gets it; a failed install ends the test.
install_build() {
    if ! cmake --install "$1" --prefix "$2" >"$work/install.log" 2>&1; then
        cat "$work/install.log" >&2
        echo "FAIL: cmake --install" >&2
        exit 1
    fi
}

# await_window PATTERN: waits until a window whose title matches PATTERN is on screen; status 1 if
# none came within $program_limit seconds, or the program in $program_pid ended first.
await_window() {
    local start=$SECONDS
    until shown_windows | grep -q "$1"; do
        [ -z "$program_pid" ] || kill -0 "$program_pid" 2>/dev/null || return 1
        [ $((SECONDS - start)) -lt "$program_limit" ] || return 1
        sleep 0.1
    done
}

# start_program NAME [ARGUMENT...]: starts the program from $work/NAME/cwd (an unrelated working
# folder) with a fresh configuration and a session bus of its own, and returns at once; its pid is
# in $program_pid, its output goes to $work/NAME/program.log. stop_program ends it.
start_program() {
    local name=$1
    shift
    local dir="$work/$name"
    session_env "$name"
    qm_session_bus "$dir/bus" || return 1
    session_vars+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
    mkdir -p "$dir/cwd"
    (cd "$dir/cwd" && exec env -u WAYLAND_DISPLAY "${session_vars[@]}" "$QM_PROGRAM" "$@") >"$dir/program.log" 2>&1 &
    program_pid=$!
}

# stop_program: ends the program start_program started (if it still runs) and its session bus.
stop_program() {
    e2e_stop "$program_pid"
    program_pid=
    e2e_stop "$qm_bus_pid"
    qm_bus_pid=
}

# run_program NAME [ARGUMENT...]: starts the program as start_program does and waits for it to end,
# at most $program_limit seconds. The titles of the windows seen on screen while it ran go to
# $work/NAME/windows (one a line, each once). Returns the exit status; a program still running at the
# limit is reported with its threads' stacks when gdb is there, then killed (status 124).
run_program() {
    local name=$1
    shift
    local dir="$work/$name"
    start_program "$name" "$@" || return 1
    : >"$dir/windows"
    local start=$SECONDS status=
    while kill -0 "$program_pid" 2>/dev/null; do
        if [ $((SECONDS - start)) -ge "$program_limit" ]; then
            echo "the program did not end within $program_limit s: Quillmark64 $*" >&2
            if command -v gdb >/dev/null; then
                gdb -batch -p "$program_pid" -ex 'thread apply all bt' >"$dir/stacks.txt" 2>&1 || true
                echo "--- its threads" >&2
                grep -E '^(Thread|#)' "$dir/stacks.txt" >&2 || cat "$dir/stacks.txt" >&2
            fi
            echo "--- its windows on screen" >&2
            shown_windows >&2
            stop_program
            echo "--- its output" >&2
            cat "$dir/program.log" >&2
            return 124
        fi
        shown_windows >>"$dir/windows"
        sleep 0.1
    done
    wait "$program_pid"
    status=$?
    program_pid=
    stop_program
    sort -u -o "$dir/windows" "$dir/windows"
    if [ "$status" -ne 0 ]; then
        echo "--- output of Quillmark64 $* (exit status $status)" >&2
        cat "$dir/program.log" >&2
    fi
    return "$status"
}

# The windows besides those of an unattended job that run NAME showed, one a line.
other_windows() {
    local patterns=() title
    for title in "${unattended_titles[@]}"; do
        patterns+=(-e "$title")
    done
    grep -v "${patterns[@]}" "$work/$1/windows" || true
}

e2e_end() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
