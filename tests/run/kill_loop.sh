#!/bin/bash
# The kill loop: replace runs over a tree of plain, read-only, hard-linked, foreign-owned and
# symlinked files and two large files, each killed with SIGKILL at a random moment. After each
# kill a later process recovers (a recovery call, or every fifth time the start of the next
# replace run); then every file must hold exactly its old or its new content with its own mode,
# owner, inode (when rewritten in place) and links, no temporary file may be left in the tree,
# the private temporary folder or the replace journal, and every rewrite the dead process left
# unfinished must have been reported as recovered.
#
# Among them, under strace (which counts the rewrites in place by their pwrite64 calls, used by
# nothing else):
# - failing writes: one write of a rewrite in place fails with ENOSPC, and every other time the
#   run is killed at a random moment as well. A run that ends says of each file it left
#   unfinished that it is incomplete and will be completed (never that another app may own
#   it); the recovery completes them.
# - restored files: the run is killed in the middle of a rewrite in place, then the user puts
#   that file back from its backup (the same inode), every other time editing it too. The
#   recovery leaves it as the user made it, reports the replace as not completed and keeps the
#   new content aside, whole; the other unfinished files are completed.
# And every third time the first recovery dies once it has settled the files, before it reports:
# the next one reports them all the same.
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
command -v strace > /dev/null || { echo "kill_loop: strace is missing (scripts/install-deps installs it)" >&2; exit 2; }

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
        # Each form whole, as the user's backups hold them.
        mkdir -p "$(dirname "$work/forms/$old/$rel")" "$(dirname "$work/forms/$new/$rel")"
        cp "$tree/$rel" "$work/forms/$old/$rel"
        sed "s/$old/$new/g" "$tree/$rel" > "$work/forms/$new/$rel"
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
        # Only the record's text: the old content's sums follow it.
        hex=$(sed -n '/^end$/q; s/^target //p' "$record")
        printf '%b\n' "$(sed 's/../\\x&/g' <<< "$hex")"
    done | sort
}

# A replace run under strace, in the background: its pwrite64 calls (the rewrites in place
# write with nothing else) tampered with as inject says. traced_pid is strace's, driver_pid the
# driver's own (strace's child), once it has started.
traced_run() { # INJECT OUTPUT REPLACE-ARGUMENTS...
    local inject=$1 output=$2
    shift 2
    strace -f -qq -o /dev/null -e trace=pwrite64 -e inject=pwrite64:"$inject" \
        "${driver_command[@]}" replace "$@" > "$output" 2>&1 &
    traced_pid=$!
    driver_pid=
    local i
    for i in $(seq 200); do
        driver_pid=$(cat "/proc/$traced_pid/task/$traced_pid/children" 2> /dev/null | awk '{print $1}')
        [ -n "$driver_pid" ] && return
        kill -0 "$traced_pid" 2> /dev/null || return
        sleep 0.01
    done
}

# Writes SOURCE over FILE in place (the same inode), as "cp SOURCE FILE" does, then an extra line
# if one is given. A file the caller may not write gets the write bit for it, and its mode back.
put() { # FILE SOURCE [LINE]
    local mode
    mode=$(stat -c %a "$1")
    [ -w "$1" ] || chmod u+w "$1"
    cat "$2" > "$1"
    [ $# -gt 2 ] && echo "$3" >> "$1"
    chmod "$mode" "$1"
}

make_tree
iteration=0
check_tree
[ "$failures" = 0 ] || exit 1

# How long a whole run takes, there and back; kills fall anywhere in such a span. The run there
# is traced: how many writes its rewrites in place make.
start=$(date +%s%N)
strace -f -qq -o "$work/writes" -e trace=pwrite64 "${driver_command[@]}" replace "$tree" "$old" "$new" \
    > "$work/first.out"
span=$((($(date +%s%N) - start) / 1000000))
# The writes of the thread that makes most.
count_writes() { awk '{print $1}' "$work/writes" | sort | uniq -c | sort -rn | awk 'NR == 1 {print $1}'; }
writes=$(count_writes)
check_tree
[ "$news" -gt 0 ] && [ "$olds" = 1 ] || fail "the first run did not replace: $olds old, $news new"
strace -f -qq -o "$work/writes" -e trace=pwrite64 "${driver_command[@]}" replace "$tree" "$new" "$old" > /dev/null
back=$(count_writes)
[ "${back:-0}" -lt "${writes:-0}" ] && writes=$back
[ "${writes:-0}" -gt 1 ] || fail "the runs made no rewrite in place of more than one write"
check_tree
[ "$news" = 0 ] || fail "the run back did not replace"
[ "$span" -gt 0 ] || span=1
echo "kill loop: $kills kills over a run of about $span ms with $writes writes in place, as uid $user;" \
     "driver $driver"

recovered_total=0
mixed_total=0
incomplete_total=0
restored_total=0
died_total=0
for iteration in $(seq 1 "$kills"); do
    if [ $((iteration % 2)) = 1 ]; then from=$old to=$new; else from=$new to=$old; fi
    named=()
    [ $((iteration % 3)) = 0 ] && named=(--named-temps)
    delay=$(((RANDOM * 32768 + RANDOM) % (span * 12 / 10 + 1)))
    # Which write in place is tampered with.
    nth=$((RANDOM % writes + 1))
    case $((iteration % 4)) in
    1) kind=failing ;;
    3) kind=restored ;;
    *) kind=plain ;;
    esac

    status=0
    if [ "$kind" = plain ]; then
        # Not through the function: a function in the background is a subshell of its own, and
        # the kill would miss the driver.
        "${driver_command[@]}" replace "${named[@]}" "$tree" "$from" "$to" > "$work/run.out" 2>&1 &
        driver_pid=$!
        traced_pid=$driver_pid
    elif [ "$kind" = failing ]; then
        traced_run "error=ENOSPC:when=$nth" "$work/run.out" "${named[@]}" "$tree" "$from" "$to"
    else
        # Every file in the form this run replaces first, so that it makes every write in place
        # counted.
        drive replace "$tree" "$to" "$from" > /dev/null 2>&1
        traced_run "signal=KILL:when=$nth" "$work/run.out" "${named[@]}" "$tree" "$from" "$to"
    fi
    # Half the runs with a failing write are left to end, so that their rows can be seen.
    if [ "$kind" = plain ] || { [ "$kind" = failing ] && [ $((iteration % 8)) != 1 ]; }; then
        sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
        [ -n "$driver_pid" ] && kill -9 "$driver_pid" 2> /dev/null
    fi
    wait "$traced_pid" 2> /dev/null
    status=$?
    expected=$(unfinished)

    if [ "$kind" = failing ] && [ "$status" -lt 128 ]; then
        # The run ended: each file it left unfinished has its row, which says so.
        rows=$(grep -c 'the file is incomplete; it will be completed' "$work/run.out")
        [ "$rows" = "$(echo -n "$expected" | grep -c '^')" ] ||
            fail "$rows rows say a file is incomplete, but the records name [$(echo $expected)]"
        grep 'another app may own it' "$work/run.out" && fail "a failed write in place blamed another app"
        incomplete_total=$((incomplete_total + rows))
    fi
    victim=
    if [ "$kind" = restored ] && [ -z "$expected" ]; then
        fail "killed at write $nth of $writes in place, but no record is left"
    elif [ "$kind" = restored ]; then
        # The user puts the first unfinished file back from its backup, and may edit it.
        victim=$(echo "$expected" | head -n1)
        rel=${victim#"$tree"/}
        form=$work/forms/$from/$rel
        if [ $((iteration / 4 % 2)) = 0 ]; then
            put "$victim" "$form" "edited by the user"
        else
            put "$victim" "$form"
        fi
        made=$(sum < "$victim")
        expected=$(echo "$expected" | grep -vxF "$victim")
        restored_total=$((restored_total + 1))
    fi

    if [ $((iteration % 3)) = 2 ] && { [ -n "$expected" ] || [ -n "$victim" ]; }; then
        "${driver_command[@]}" recover --die-before-report > "$work/died.out" 2>&1 &
        wait $! 2> /dev/null
        [ -s "$work/died.out" ] && fail "the recovery that died reported: $(cat "$work/died.out")"
        [ -z "$(unfinished)" ] || fail "the recovery that died left records: $(unfinished | tr '\n' ' ')"
        died_total=$((died_total + 1))
    fi
    if [ $((iteration % 5)) = 0 ] && [ -z "$victim" ]; then
        # The next replace run's start recovers, then the run finishes the job.
        drive replace "$tree" "$from" "$to" > "$work/recover.out" 2>&1
    else
        drive recover > "$work/recover.out" 2>&1
    fi
    reported=$(sed -n 's/^Recovered an interrupted replace of //p' "$work/recover.out" | sort)
    [ "$reported" = "$expected" ] ||
        fail "recovered [$(echo $reported)], but the records named [$(echo $expected)]"
    if [ -n "$victim" ]; then
        line=$(grep -F "An interrupted replace of $victim was not completed: the file was changed" \
            "$work/recover.out")
        kept=${line##*The new content is kept in }
        if [ -z "$line" ] || [ ! -f "$kept" ]; then
            fail "the restored $rel was not reported as not completed, with its new content kept"
        else
            [ "$(sum < "$kept")" = "$(sum < "$work/forms/$to/$rel")" ] ||
                fail "the new content kept for $rel is not whole"
            rm -f "$kept"
        fi
        [ "$(sum < "$victim")" = "$made" ] || fail "the recovery wrote over the restored $rel"
        # Back to a form the check knows.
        put "$victim" "$form"
    fi
    grep -v -F "An interrupted replace of $victim was not completed" "$work/recover.out" |
        grep -E 'not completed|could not be completed|Could not complete|^Error' &&
        fail "the recovery reported a failure"
    [ -n "$expected" ] && recovered_total=$((recovered_total + $(echo "$expected" | wc -l)))
    check_tree
    [ "$olds" -gt 1 ] && [ "$news" -gt 0 ] && mixed_total=$((mixed_total + 1))
done

echo "kill loop: $kills kills; $recovered_total unfinished rewrites recovered and reported;" \
     "$incomplete_total failed writes left files incomplete; $restored_total restored files left alone;" \
     "$died_total recoveries died before their report; $mixed_total kills left the tree part old, part new;" \
     "$failures failures"
[ "$failures" = 0 ]
