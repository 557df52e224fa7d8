# Sourced by the window benchmarks: a scratch folder, a private Xvfb, a session bus and a home of
# their own, all gone when the script ends. Usage: start_private_display NAME; then $scratch is the folder.
# shellcheck source=../tests/support/desktop.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/support/desktop.sh"
start_private_display() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/qm-$1-bench.XXXXXX")
  xvfb_pid=
  qm_bus_pid=
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; [ -n "$qm_bus_pid" ] && kill "$qm_bus_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local display=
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
  qm_session_bus "$scratch/bus" || exit 1
}
