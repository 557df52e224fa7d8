# shellcheck shell=bash
# Sourced by scripts/test, scripts/screens and the end-to-end tests: a desktop session that only the
# tests control. The system's data folders stay readable (MIME database, themes, icons, schemas)
# without their "applications" folders, so no installed program claims a file type; the session bus
# is one of our own with no service folders, so nothing is started on demand and nothing we stop
# takes a test program with it.

# qm_desktop_share ROOT: makes ROOT/data, ROOT/config, ROOT/xdg (for XDG_DATA_HOME, XDG_CONFIG_HOME
# and XDG_CONFIG_DIRS) and ROOT/share-N, and prints the XDG_DATA_DIRS value that reads the system's
# data folders through ROOT/share-N.
qm_desktop_share() {
    local root=$1 dir entry index=0 shares= dirs
    mkdir -p "$root/data/applications" "$root/config" "$root/xdg"
    IFS=: read -r -a dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
    for dir in "${dirs[@]}"; do
        [ -n "$dir" ] || continue
        mkdir -p "$root/share-$index"
        for entry in "$dir"/*; do
            [ -e "$entry" ] || continue
            [ "${entry##*/}" = applications ] && continue
            ln -s "$entry" "$root/share-$index/${entry##*/}"
        done
        shares="$shares${shares:+:}$root/share-$index"
        index=$((index + 1))
    done
    printf '%s\n' "$shares"
}

# qm_session_bus ROOT: starts a session bus of the session's own and exports its address; its pid
# is in qm_bus_pid (stop it with kill when the session ends).
qm_session_bus() {
    local root=$1
    mkdir -p "$root"
    cat >"$root/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$root</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
    dbus-daemon --config-file="$root/bus.conf" --nofork --print-address=3 3>"$root/bus.address" \
        </dev/null >/dev/null 2>&1 &
    qm_bus_pid=$!
    local address=
    for _ in $(seq 100); do
        address=$(head -n1 "$root/bus.address" 2>/dev/null || true)
        [ -n "$address" ] && break
        sleep 0.05
    done
    if [ -z "$address" ]; then
        echo "the tests' session bus did not start (dbus-daemon)" >&2
        return 1
    fi
    export DBUS_SESSION_BUS_ADDRESS="$address"
}
