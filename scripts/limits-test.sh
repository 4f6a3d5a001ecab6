#!/usr/bin/env bash
# Runs the worker on a generated sample under low resource limits, set for
# the worker alone (prlimit), and checks that no limit kills it and no run
# reads as complete with rows missing:
#
#   scripts/limits-test.sh [N] [seed]   (defaults: 20 1)
#
# Cases:
#   fsize-db     a file-size limit a little above the database file's size,
#                so that the database's writes (its write-ahead log) stop;
#   fsize-log    a file-size limit that the database stays below, with the
#                baseline log already past it: the log is the stopped file;
#   nofile-<n>   a limit of n open files (soft and hard), n from 16 to 36;
#   nofile-soft  a soft limit of 16 below a high hard limit, which the worker
#                raises: the run completes;
#   nproc-<n>    a limit of n processes as an unprivileged user (a user id no
#                process has), n from 1 to 24: below what a run needs at
#                once (21) it must fail before any work; needs root to take
#                that user id, skipped with a reason elsewhere.
# Every run must exit 0, not by a signal (a file-size limit would otherwise
# end it with 153, SIGXFSZ), and either complete, storing what an
# uninterrupted run stores, or end "inventory_Failed" with an ERROR saying
# why, the status row and the baseline's row alike (where the database
# cannot take even the failed end, both rows stay as they were, alike). The
# fsize cases must fail, with an ERROR naming the stopped file and the
# file-size limit (in the baseline log, or on standard error for the log);
# nofile-16 must fail before any work. After the fsize and nofile-16 cases a
# rerun without the limit must store what an uninterrupted run stores.
#
# Environment: BLPROC, GEN (as for kill-test.sh), LIMITS_TEST_DIR (work
# folder, default build/limits-test; emptied first). Exits 0 when every case
# passed; prints "limits-test: <n> failures".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC

n=${1:-20}
seed=${2:-1}
work=${LIMITS_TEST_DIR:-$root/build/limits-test}
# shellcheck source=sample-runs.sh
. "$root/scripts/sample-runs.sh"

command -v prlimit >/dev/null || { echo "limits-test: skipped: no prlimit(1)"; exit 0; }

echo "limits-test: N=$n seed=$seed in $work"
prepare "$work" "$n" "$seed"
# A worker built with the undefined-behaviour sanitizer reads an object's
# type the first time through a pipe of its own, and ends where the limit
# leaves it no descriptor for that pipe: the lowest limit is left out there.
sanitized=
[ -z "${UBSAN_OPTIONS:-}" ] || sanitized=yes
log=$SAMPLE/tmp/fwr/baseline/baseline_app.log

# limited <case> <command prefix...>: one run of the worker on the restored
# sample through the prefix (prlimit ...); its exit status in $code, its
# standard output and error in <work>/<case>.out and .err, its baseline log
# in <work>/<case>.log.
limited() {
    local name=$1
    shift
    code=0
    (sample_env; exec "$@" "$BLPROC" "$SAMPLE_DB" "$SAMPLE_LOC" "$SAMPLE_BL") \
        >"$work/$name.out" 2>"$work/$name.err" || code=$?
    cp -- "$log" "$work/$name.log" 2>/dev/null || true
}

# rows: "<command_status> <baseline status>" of the run.
rows() {
    (sample_env; sqlite3 -batch -noheader -separator ' ' "$SAMPLE_DB" \
        "SELECT (SELECT command_status_h_STRING FROM CStatus
                 WHERE object_id_h_STRING = '$SAMPLE_LOC/$SAMPLE_BL'),
                (SELECT status_h_STRING FROM CBaseLineData
                 WHERE bundle_id_h_STRING = '$SAMPLE_BL')" 2>&1) || echo unreadable
}

# check_run <case> <must fail: yes|no> [ERROR pattern]: the checks every run
# passes (see above); with a pattern, an ERROR matching it must be in the
# baseline log or on standard error.
check_run() {
    local name=$1 must_fail=$2 pattern=${3:-} status baseline
    read -r status baseline <<<"$(rows)"
    if [ "$code" != 0 ]; then
        fail "$name: exit status $code, not 0"
    fi
    if [ "$baseline" = inventory_completed ] && [ "$status" = inventory_completed ]; then
        [ "$must_fail" = no ] || fail "$name: the run ended inventory_completed"
        dump "$work/$name.txt"
        same_dump "$name" "$work/reference.txt" "$work/$name.txt" || failures=$((failures + 1))
    else
        if [ "$status" != "$baseline" ]; then
            fail "$name: the rows disagree: status row $status, baseline $baseline"
        fi
        case $status in
        inventory_Failed | inventory_in_progress) ;;
        *) fail "$name: the run ended $status / $baseline" ;;
        esac
        grep -q 'ERROR' -- "$log" "$work/$name.err" 2>/dev/null ||
            fail "$name: the run failed without an ERROR"
    fi
    if [ -n "$pattern" ] && ! grep -hE "ERROR.*$pattern" -- "$log" "$work/$name.err" \
            >"$work/$name.errors" 2>/dev/null; then
        fail "$name: no ERROR matching: $pattern"
    fi
    check_intact "$name" || failures=$((failures + 1))
    echo "limits-test: $name: exit $code, rows $status / $baseline"
}

# rerun <case>: the same sample as the run left it, without the limit.
rerun() {
    local status=0
    run_worker || status=$?
    [ "$status" = 0 ] || fail "$1: rerun: exit status $status"
    [ "$(baseline_status)" = inventory_completed ] || fail "$1: rerun: $(baseline_status)"
    dump "$work/$1-rerun.txt"
    same_dump "$1: rerun" "$work/reference.txt" "$work/$1-rerun.txt" || failures=$((failures + 1))
}

# The reference: an uninterrupted run.
sample_restore
status=0
run_worker || status=$?
[ "$status" = 0 ] && [ "$(baseline_status)" = inventory_completed ] ||
    { echo "limits-test: the uninterrupted run failed (exit $status)"; exit 1; }
dump "$work/reference.txt"
grep -q '^CComponent\[' "$work/reference.txt" ||
    { echo "limits-test: the uninterrupted run stored no component"; exit 1; }

# A file-size limit 64 KiB above the database file: its write-ahead log
# stops at the limit.
sample_restore
dbbytes=$(stat -c %s -- "$SAMPLE/engine.db")
limited fsize-db prlimit --fsize=$((dbbytes + 65536)) --
check_run fsize-db yes 'engine\.db.*file-size limit'
rerun fsize-db

# The baseline log already past a limit that the database stays below.
sample_restore
mkdir -p -- "$(dirname -- "$log")"
truncate -s 70M -- "$log"
limited fsize-log prlimit --fsize=$((64 * 1024 * 1024)) --
check_run fsize-log yes 'baseline_app\.log.*file-size limit'
grep -q 'ERROR.*baseline_app\.log.*file-size limit' -- "$work/fsize-log.err" ||
    fail "fsize-log: the ERROR about the log is not on standard error"
read -r status baseline <<<"$(rows)"
[ "$status $baseline" = "inventory_Failed inventory_Failed" ] ||
    fail "fsize-log: the rows are $status / $baseline, not inventory_Failed"
rerun fsize-log

# Open files: soft and hard limit alike.
for files in 16 20 24 28 32 36; do
    if [ "$files" = 16 ] && [ -n "$sanitized" ]; then
        echo "limits-test: nofile-16: skipped: the sanitizers' checks need descriptors it leaves none of"
        continue
    fi
    sample_restore
    limited "nofile-$files" prlimit --nofile="$files:$files" --
    if [ "$files" = 16 ]; then
        check_run nofile-16 yes 'is not started: it cannot have the open files it needs'
        grep -q '^CComponent\[' <(bash "$root/scripts/canonical-dump.sh" "$SAMPLE/engine.db") &&
            fail "nofile-16: components were stored, although the run was not to start"
        rerun nofile-16
    else
        check_run "nofile-$files" no
    fi
done
# A soft limit below what a run needs, the hard limit above it.
sample_restore
limited nofile-soft prlimit --nofile="16:$(ulimit -Hn)" --
check_run nofile-soft no
[ "$(baseline_status)" = inventory_completed ] || fail "nofile-soft: the run did not complete"

# Processes, as a user id that no process has (root is not bound by it).
uid=61769
if [ "$(id -u)" != 0 ]; then
    echo "limits-test: nproc: skipped: needs root to run as an unprivileged user"
elif ! command -v setpriv >/dev/null; then
    echo "limits-test: nproc: skipped: no setpriv(1)"
elif [ -n "$(ps -o pid= -u "$uid" 2>/dev/null)" ]; then
    echo "limits-test: nproc: skipped: user id $uid has processes"
elif ! chown -R "$uid:$uid" -- "$SAMPLE" ||
        ! setpriv --reuid="$uid" --regid="$uid" --clear-groups -- \
            sh -c 'test -w "$0" && test -x "$1"' "$SAMPLE/engine.db" "$BLPROC"; then
    echo "limits-test: nproc: skipped: the sample or the worker is out of reach of user id $uid"
else
    # Below what a run has at once (its threads and three commands with
    # their helpers, 21 with the worker's own first thread) the run does no
    # work; from there on it completes whole, or fails where a thread or a
    # tool's process is refused after all, never half-stored.
    for procs in 1 2 3 5 8 12 16 20 21 24; do
        sample_restore
        chown -R "$uid:$uid" -- "$SAMPLE"
        limited "nproc-$procs" setpriv --reuid="$uid" --regid="$uid" --clear-groups -- \
            prlimit --nproc="$procs:$procs" --
        if [ "$procs" -lt 21 ]; then
            check_run "nproc-$procs" yes 'the processes it needs|could not be made'
        else
            check_run "nproc-$procs" no
        fi
    done
    chown -R "$(id -u):$(id -g)" -- "$SAMPLE"
fi

echo "limits-test: $failures failures"
[ "$failures" = 0 ]
