#!/usr/bin/env bash
# check_install.sh BUILD_DIR VERSION: installs BUILD_DIR with `cmake --install` into a fresh prefix
# (with a blank in its name) and checks what a user's system would get: the files and nothing more in
# bin/, the help book, the desktop entry (also when staged with DESTDIR), the icons, the libraries'
# dependencies, search paths and exports, the program's version note, and the installed program
# starting under an X server of its own from an unrelated working folder, directly and through its
# desktop entry with the prefix off PATH.
build=$(cd "$1" && pwd)
version=$2
source_root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../e2e/session.sh source-path=SCRIPTDIR
source "$source_root/tests/e2e/session.sh"
e2e_work

prefix="$work/pre fix"
install_build "$build" "$prefix"
bin="$prefix/bin"
share="$prefix/share"
hicolor="$share/icons/hicolor"
icon_sizes=(16 22 24 32 48 64 128 256)

# --- the layout -------------------------------------------------------------------------------------
expected=(
    "$bin/Quillmark64"
    "$bin/libFolioscan64.so"
    "$bin/libNovaprobe64.so"
    "$bin/qm.htb"
    "$share/quillmark/qm.htb"
    "$share/applications/quillmark.desktop"
    "$hicolor/scalable/apps/quillmark.svg"
)
for side in "${icon_sizes[@]}"; do
    expected+=("$hicolor/${side}x${side}/apps/quillmark.png")
done
for file in "${expected[@]}"; do
    [ -f "$file" ] && [ -s "$file" ] || fail "not installed (or empty): ${file#"$prefix"/}"
done
[ -x "$bin/Quillmark64" ] || fail "bin/Quillmark64 is not executable"

# bin/ holds the program, the libraries it loads from its own folder and its help book; nothing the
# build makes for itself (tests, the icon renderer, static libraries) is installed anywhere.
while IFS= read -r -d '' file; do
    name=${file##*/}
    case "$name" in
    Quillmark64 | qm.htb | lib*64.so) ;;
    *) fail "unexpected file in bin/: $name" ;;
    esac
done < <(find "$bin" -mindepth 1 -print0)
while IFS= read -r -d '' file; do
    fail "build-only file installed: ${file#"$prefix"/}"
done < <(find "$prefix" \( -name 'test_*' -o -name 'qm_*' -o -name '*.a' -o -name '*.o' \) -print0)

# --- the help book ----------------------------------------------------------------------------------
cmp -s "$bin/qm.htb" "$share/quillmark/qm.htb" || fail "the two installed help books differ"
cmp -s "$bin/qm.htb" "$build/bin/qm.htb" || fail "the installed help book is not the build's"
if listing=$(unzip -Z1 "$bin/qm.htb" 2>&1); then
    for member in qm.hhp qm.hhc qm.hhk index.html main-window.html; do
        grep -qx "$member" <<<"$listing" || fail "help book lacks $member"
    done
else
    fail "the installed help book is not a zip archive: $listing"
fi

# --- the desktop entry ------------------------------------------------------------------------------
desktop="$share/applications/quillmark.desktop"
if ! report=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$report" ]; then
    fail "desktop-file-validate: $report"
fi
entry_value() {
    sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$1=//p}" "$desktop" | head -n1
}
for pair in "Type=Application" "Name=Quillmark" "Icon=quillmark" "Terminal=false"; do
    [ "$(entry_value "${pair%%=*}")" = "${pair#*=}" ] || fail "desktop entry: expected $pair"
done
categories=";$(entry_value Categories)"
for category in Utility TextTools; do
    [[ $categories == *";$category;"* ]] || fail "desktop entry: category $category missing"
done
keywords=";$(entry_value Keywords)"
for keyword in search replace grep find text; do
    [[ $keywords == *";$keyword;"* ]] || fail "desktop entry: keyword $keyword missing"
done
# Exec names the installed program by its absolute path (quoted: the prefix has a blank), so the
# entry starts it whatever PATH holds; and, as the program takes folders with -p only, it hands the
# program no bare paths (%f, %F, %u, %U).
exec_line=$(entry_value Exec)
[ "$exec_line" = "\"$bin/Quillmark64\"" ] ||
    fail "desktop entry: Exec does not name the installed program by its path: $exec_line"
[[ $exec_line == *%[fFuU]* ]] &&
    fail "desktop entry: Exec hands bare paths to a program that does not take them: $exec_line"

# Staged with DESTDIR, the entry still names the program where the prefix puts it, and nothing is
# written under the prefix itself.
staged_prefix="$work/staged prefix"
if DESTDIR="$work/stage" cmake --install "$build" --prefix "$staged_prefix" >"$work/stage.log" 2>&1; then
    staged="$work/stage$staged_prefix/share/applications/quillmark.desktop"
    if [ -f "$staged" ]; then
        staged_exec=$(sed -n 's/^Exec=//p' "$staged")
        [ "$staged_exec" = "\"$staged_prefix/bin/Quillmark64\"" ] ||
            fail "desktop entry staged with DESTDIR: Exec is $staged_exec"
        report=$(desktop-file-validate "$staged" 2>&1) && [ -z "$report" ] ||
            fail "desktop-file-validate (staged): $report"
    else
        fail "DESTDIR install: no desktop entry under the stage"
    fi
    [ -e "$staged_prefix" ] && fail "DESTDIR install wrote under the prefix itself"
else
    cat "$work/stage.log" >&2
    fail "cmake --install with DESTDIR"
fi

# --- the icons: our own drawing, and PNGs of the size their folder names ----------------------------
cmp -s "$hicolor/scalable/apps/quillmark.svg" "$source_root/src/art/quillmark.svg" ||
    fail "the scalable icon is not src/art/quillmark.svg"
png_be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }
for side in "${icon_sizes[@]}"; do
    png="$hicolor/${side}x${side}/apps/quillmark.png"
    [ -f "$png" ] || continue
    signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    if [ "$signature" != 89504e470d0a1a0a ]; then
        fail "${side}x${side} icon is not a PNG"
        continue
    fi
    width=$(png_be32 "$png" 16)
    height=$(png_be32 "$png" 20)
    [ "$width" = "$side" ] && [ "$height" = "$side" ] ||
        fail "${side}x${side} icon is ${width}x${height}"
done

# --- the program and its libraries as the system loads them -----------------------------------------
for elf in "$bin/Quillmark64" "$bin/libFolioscan64.so" "$bin/libNovaprobe64.so"; do
    [ -f "$elf" ] || continue
    name=${elf##*/}
    if ! deps=$(ldd "$elf" 2>&1); then
        fail "ldd $name: $deps"
    elif grep -q "not found" <<<"$deps"; then
        fail "$name has unresolved dependencies: $(grep "not found" <<<"$deps" | tr -s ' \t' ' ')"
    fi
    # A search path into the build or source tree would make the installed files depend on them.
    paths=$(readelf -d "$elf" | grep -E '\((RPATH|RUNPATH)\)' || true)
    if [ -n "$paths" ] && { grep -qF "$build" <<<"$paths" || grep -qF "$source_root" <<<"$paths"; }; then
        fail "$name searches the build tree: $paths"
    fi
done
for pair in libNovaprobe64.so=CheckForUpdate libNovaprobe64.so=CheckForUpdateCancellable libFolioscan64.so=DumpText; do
    library="$bin/${pair%%=*}"
    [ -f "$library" ] || continue
    functions=$(nm -D --defined-only "$library" 2>/dev/null | awk '$2 == "T" { print $3 }')
    grep -qx "${pair#*=}" <<<"$functions" || fail "${pair%%=*} does not export ${pair#*=}"
done

# The version note: owner "Quillmark", type 0x514d0001, four 32-bit numbers in the file's byte order.
IFS=. read -r -a parts <<<"$version"
while [ ${#parts[@]} -lt 4 ]; do parts+=(0); done
want_version=$(printf '%d.%d.%d.%d' "$((10#${parts[0]}))" "$((10#${parts[1]}))" "$((10#${parts[2]}))" \
    "$((10#${parts[3]}))")
note=$(readelf -n --wide "$bin/Quillmark64" 2>/dev/null |
    awk '/^ *Quillmark[ \t]/ && /0x514d0001/ { found = 1 }
         found && /description data:/ { sub(/.*description data: */, ""); print; exit }')
if [ -z "$note" ]; then
    fail "the installed program carries no version note"
else
    read -r -a bytes <<<"$note"
    little=1
    [[ $(readelf -h "$bin/Quillmark64") == *"big endian"* ]] && little=0
    numbers=()
    for i in 0 1 2 3; do
        b=("${bytes[@]:$((4 * i)):4}")
        if [ $little = 1 ]; then
            numbers+=($((16#${b[3]}${b[2]}${b[1]}${b[0]})))
        else
            numbers+=($((16#${b[0]}${b[1]}${b[2]}${b[3]})))
        fi
    done
    got_version=$(IFS=.; echo "${numbers[*]}")
    [ "$got_version" = "$want_version" ] ||
        fail "version note says $got_version, the project is $want_version"
fi

# --- the installed program starts and shows its window ----------------------------------------------
# Its own X server, home and runtime folder, so nothing of the user's or of other tests is involved.
QM_PROGRAM="$bin/Quillmark64"
e2e_display
start_program start
await_window '^Quillmark Professional' || fail "the installed program showed no main window"
sleep 2
if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid"
    fail "the installed program ended by itself (exit status $?)"
    program_pid=
fi
stop_program

# The menu entry as the desktop starts it (GIO, as a menu does), with the prefix's bin/ nowhere on
# PATH: the program named by the entry shows its window.
session_env menu
mkdir -p "$work/menu/cwd"
(cd "$work/menu/cwd" && exec env -u WAYLAND_DISPLAY "${session_vars[@]}" PATH=/usr/bin:/bin gio launch "$desktop") \
    >"$work/menu/program.log" 2>&1 || fail "gio launch of the installed desktop entry failed"
# The program it started: the process whose file is the installed program.
launched_pid() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        [ "$(readlink "$exe" 2>/dev/null)" = "$QM_PROGRAM" ] && { basename "$(dirname "$exe")"; return; }
    done
}
await_window '^Quillmark Professional' || fail "the desktop entry started no program that showed its window"
program_pid=$(launched_pid)
stop_program

# A whole job from the command line: the installed program finds its libraries and help book,
# searches, writes the output file and quits by itself.
mkdir -p "$work/tree"
printf 'one needle here\nnothing\n' >"$work/tree/a.txt"
run_program job -q -u -s needle -p "$work/tree" -o "$work/out.txt"
status=$?
[ $status = 0 ] || fail "the installed program's command-line job ended with status $status"
# The output file is UTF-16 with its byte-order mark, as the program writes it by default.
iconv -f UTF-16 -t UTF-8 "$work/out.txt" 2>/dev/null | grep -q "one <needle> here" ||
    fail "the command-line job wrote no hit to its output file"

if [ "$failures" -gt 0 ]; then
    for run in start menu job; do
        echo "--- output of the $run run" >&2
        cat "$work/$run/program.log" >&2
    done
fi
e2e_end
