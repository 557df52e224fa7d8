#!/bin/bash
# The kill loop: replace runs over a tree of plain, read-only, hard-linked, foreign-owned and
# symlinked files and two large files, each killed with SIGKILL at a random moment. After each
# kill a later process recovers (a recovery call, or every fifth time the start of the next
# replace run); then every file must hold exactly its old or its new content with its own mode,
# owner, inode (when rewritten in place) and links, no temporary file may be left in the tree,
# the private temporary folder or the replace journal, and every rewrite the dead process left
# unfinished must have been reported as recovered.
#
#   tests/run/kill_loop.sh [KILLS] [DRIVER]
#
# KILLS defaults to 20; DRIVER (or $QM_KILL_LOOP_DRIVER) to the newest build's qm_kill_loop_driver.
# As root the replacing process runs as an unprivileged user (setpriv), so that files of another
# owner are in the tree; otherwise it runs as the caller, without them.
set -u

kills=${1:-20}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
driver=${2:-${QM_KILL_LOOP_DRIVER:-}}
if [ -z "$driver" ]; then
    driver=$(ls -t "$root"/build/*/bin/qm_kill_loop_driver 2>/dev/null | head -n1)
fi
[ -n "$driver" ] && [ -x "$driver" ] || { echo "kill_loop: no driver; build qm_kill_loop_driver or name it" >&2; exit 2; }

work=$(mktemp -d /tmp/qm-kill-loop.XXXXXX) || exit 2
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
tree=$work/tree
journal=$work/state/Quillmark/replace

# The command prefix that runs a process as the test's user; setpriv execs, so a background
# job's pid is the driver's own and the kill reaches it.
if [ "$(id -u)" = 0 ]; then
    user=65534
    as_user=(setpriv --reuid=$user --regid=$user --clear-groups)
else
    user=$(id -u)
    as_user=()
fi
private=$work/runtime/quillmark-$user

# The driver is copied where the other user may run it.
cp "$driver" "$work/driver" && chmod 755 "$work/driver"
mkdir -p "$work"/{home,state,runtime,tmp,tree}
chmod 700 "$work"/{home,state,runtime,tmp}
[ "$(id -u)" = 0 ] && chown "$user:$user" "$work"/{home,state,runtime,tmp,tree}
driver_command=("${as_user[@]}" env HOME="$work/home" XDG_STATE_HOME="$work/state"
                XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" "$work/driver")
drive() { "${driver_command[@]}" "$@"; }

old=needle
new=thread-x

failures=0
fail() {
    echo "FAIL (kill $iteration): $*"
    failures=$((failures + 1))
}

# ---------------------------------------------------------------------------------------------
# The tree. Each file is written in its old form; the manifest keeps, per file, the checksums of
# its old and new forms, its mode, owner, link count and inode, and whether it is rewritten in
# place (its inode must stay).
text() { # LINES SEED
    awk -v n="$1" -v s="$2" 'BEGIN { for (i = 1; i <= n; i++) {
        if ((i + s) % 3 == 0) printf "line %d holds a needle, and a second needle\n", i;
        else printf "line %d is only hay %d\n", i, s } }'
}
sum() { md5sum | cut -c1-32; }

make_file() { # RELATIVE LINES SEED MODE OWNER
    local path=$tree/$1
    mkdir -p "$(dirname "$path")"
    text "$2" "$3" > "$path"
    [ "$(id -u)" = 0 ] && chown "$5:$5" "$path"
    chmod "$4" "$path"
}

make_tree() {
    local i
    for i in 01 02 03 04 05 06 07 08; do make_file "plain/p$i.txt" $((5 + 10#$i * 4)) "$i" 644 "$user"; done
    make_file plain/p09.txt 3000 9 600 "$user"
    make_file none/untouched.txt 0 1 644 "$user"
    printf 'no hit here\n' > "$tree/none/untouched.txt"
    for i in 1 2 3; do make_file "ro/r$i.txt" $((20 * i)) "$i" 444 "$user"; done
    make_file ro/r4.txt 50 4 400 "$user"
    make_file hard/h1.txt 30 1 644 "$user"
    ln "$tree/hard/h1.txt" "$tree/hard/h1.link"
    make_file hard/h2.txt 40 2 640 "$user"
    ln "$tree/hard/h2.txt" "$tree/plain/h2.other"
    make_file hard/h3.txt 60 3 444 "$user"
    ln "$tree/hard/h3.txt" "$tree/hard/h3.link"
    make_file big/big.txt 100000 7 644 "$user"
    # More files than one batch of commits holds, so that batches are committed while later
    # files are read.
    for i in $(seq -w 1 150); do make_file "many/m$i.txt" 3 "$i" 644 "$user"; done
    if [ "$(id -u)" = 0 ]; then
        # Another user's files, writable by the run: it cannot give a new file their owner.
        mkdir -p "$tree/shared" "$tree/rootdir"
        chown "$user:$user" "$tree/shared"
        make_file shared/s1.txt 25 1 666 0
        make_file shared/s2.txt 35 2 666 0
        make_file rootdir/q1.txt 45 3 666 0
        make_file big/big-inplace.txt 100000 8 666 0
    else
        make_file big/big-inplace.txt 100000 8 644 "$user"
        ln "$tree/big/big-inplace.txt" "$tree/big/big-inplace.link"
    fi
    mkdir -p "$tree/links"
    ln -s ../plain/p01.txt "$tree/links/l1"
    ln -s "$tree/ro/r1.txt" "$tree/links/l2"
    ln -s ../hard/h1.txt "$tree/links/l3"
    [ "$(id -u)" = 0 ] && chown -h "$user:$user" "$tree/links"/* && chown "$user:$user" \
        "$tree"/plain "$tree"/none "$tree"/ro "$tree"/hard "$tree"/big "$tree"/links "$tree"/many
    (cd "$tree" && find . -printf '%P %y\n' | sort) > "$work/listing"
    (cd "$tree" && find . -type l -printf '%P %l\n' | sort) > "$work/symlinks"
    : > "$work/manifest"
    local rel a b
    while read -r rel; do
        a=$(sum < "$tree/$rel")
        b=$(sed "s/$old/$new/g" "$tree/$rel" | sum)
        read -r mode uid gid nlink ino < <(stat -c '%a %u %g %h %i' "$tree/$rel")
        local inplace=0
        { [ "$nlink" -gt 1 ] || [ "$uid" != "$user" ]; } && inplace=1
        echo "$rel $a $b $mode $uid $gid $nlink $ino $inplace" >> "$work/manifest"
    done < <(cd "$tree" && find . -type f -printf '%P\n' | sort)
}

# Counts of files in their old and in their new form after the last check.
olds=0
news=0
check_tree() {
    olds=0
    news=0
    # Every file's checksum and state at once, then each compared with its line of the manifest.
    (cd "$tree" && find . -type f -printf '%P\0' | xargs -0 -r md5sum) > "$work/sums"
    (cd "$tree" && find . -type f -printf '%P %m %U %G %n %i\n') > "$work/states"
    local kind rest
    while read -r kind rest; do
        case $kind in
        FAIL) fail "$rest" ;;
        COUNT) read -r olds news <<< "$rest" ;;
        esac
    done < <(awk '
        FNR == 1 { part++ }
        part == 1 { sum[$2] = $1; next }
        part == 2 { state[$1] = $2 " " $3 " " $4 " " $5; inode[$1] = $6; next }
        {
            rel = $1
            if (!(rel in sum) || !(rel in state)) { print "FAIL " rel " is gone"; next }
            if (sum[rel] == $2) olds++
            else if (sum[rel] == $3) news++
            else print "FAIL " rel " holds neither its old nor its new content"
            was = $4 " " $5 " " $6 " " $7
            if (state[rel] != was)
                print "FAIL " rel ": mode, owner, group, links are " state[rel] "; they were " was
            if ($9 != 0 && inode[rel] != $8) print "FAIL " rel " was to be rewritten in place, but its inode changed"
        }
        END { print "COUNT " olds + 0 " " news + 0 }' "$work/sums" "$work/states" "$work/manifest")
    [ "$(stat -c %i "$tree/hard/h1.txt")" = "$(stat -c %i "$tree/hard/h1.link")" ] || fail "h1's links parted"
    [ "$(stat -c %i "$tree/hard/h2.txt")" = "$(stat -c %i "$tree/plain/h2.other")" ] || fail "h2's links parted"
    [ "$(stat -c %i "$tree/hard/h3.txt")" = "$(stat -c %i "$tree/hard/h3.link")" ] || fail "h3's links parted"
    diff <(cd "$tree" && find . -type l -printf '%P %l\n' | sort) "$work/symlinks" > /dev/null || fail "a symlink changed"
    local listing
    listing=$(diff <(cd "$tree" && find . -printf '%P %y\n' | sort) "$work/listing")
    [ -z "$listing" ] || fail "the tree's entries changed: $(echo "$listing" | tr '\n' ' ')"
    local left
    left=$( (find "$private" -mindepth 1 2>/dev/null; find "$journal" -mindepth 1 2>/dev/null;
             find "$work/tmp" -mindepth 1 2>/dev/null) | tr '\n' ' ')
    [ -z "$left" ] || fail "temporary files left: $left"
}

# The files whose rewrite a record says is unfinished.
unfinished() {
    local record hex
    for record in "$journal"/*.rec; do
        [ -e "$record" ] || continue
        hex=$(sed -n 's/^target //p' "$record")
        printf '%b\n' "$(sed 's/../\\x&/g' <<< "$hex")"
    done | sort
}

make_tree
iteration=0
check_tree
[ "$failures" = 0 ] || exit 1

# How long a whole run takes, there and back; kills fall anywhere in such a span.
start=$(date +%s%N)
drive replace "$tree" "$old" "$new" > "$work/first.out"
span=$((($(date +%s%N) - start) / 1000000))
check_tree
[ "$news" -gt 0 ] && [ "$olds" = 1 ] || fail "the first run did not replace: $olds old, $news new"
drive replace "$tree" "$new" "$old" > /dev/null
check_tree
[ "$news" = 0 ] || fail "the run back did not replace"
[ "$span" -gt 0 ] || span=1
echo "kill loop: $kills kills over a run of about $span ms, as uid $user; driver $driver"

recovered_total=0
mixed_total=0
for iteration in $(seq 1 "$kills"); do
    if [ $((iteration % 2)) = 1 ]; then from=$old to=$new; else from=$new to=$old; fi
    named=()
    [ $((iteration % 3)) = 0 ] && named=(--named-temps)
    delay=$(((RANDOM * 32768 + RANDOM) % (span * 12 / 10 + 1)))
    # Not through the function: a function in the background is a subshell of its own, and the
    # kill would miss the driver.
    "${driver_command[@]}" replace "${named[@]}" "$tree" "$from" "$to" > "$work/run.out" 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    expected=$(unfinished)

    if [ $((iteration % 5)) = 0 ]; then
        # The next replace run's start recovers, then the run finishes the job.
        drive replace "$tree" "$from" "$to" > "$work/recover.out" 2>&1
    else
        drive recover > "$work/recover.out" 2>&1
    fi
    reported=$(sed -n 's/^Recovered an interrupted replace of //p' "$work/recover.out" | sort)
    [ "$reported" = "$expected" ] ||
        fail "recovered [$(echo $reported)], but the records named [$(echo $expected)]"
    grep -E 'not completed|could not be completed|Could not complete|^Error' "$work/recover.out" &&
        fail "the recovery reported a failure"
    [ -n "$expected" ] && recovered_total=$((recovered_total + $(echo "$expected" | wc -l)))
    check_tree
    [ "$olds" -gt 1 ] && [ "$news" -gt 0 ] && mixed_total=$((mixed_total + 1))
done

echo "kill loop: $kills kills; $recovered_total unfinished rewrites recovered and reported;" \
     "$mixed_total kills left the tree part old, part new; $failures failures"
[ "$failures" = 0 ]
