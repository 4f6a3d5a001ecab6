#!/usr/bin/env bash
# Stops the worker on a generated sample while a package tool of the run is
# running (a slow stand-in for the tool first on PATH), and checks what is
# left:
#
#   scripts/stop-test.sh signals [N] [seed]   (defaults: 20 1)
#     SIGTERM, SIGINT and SIGHUP, each while the RPM batch queries (rpm),
#     while the DEB batch queries (dpkg-deb) and while the component pass
#     extracts a package (rpm2cpio), and SIGTERM to a run whose tool ignores
#     it: exit status 128 + the signal's number, an ERROR naming the signal
#     in the baseline log and after it at most one INFO entry (what the stop
#     ended), no other entry and nothing on standard output that reads as a
#     failure of the packages or the database; no process of the run's tools
#     left (the stand-ins note their process groups), no folder of the run
#     left, the baseline row still "inventory_in_progress", and what the run
#     committed in the database file alone (without its write-ahead log);
#     the rerun (the real tools) exits 0, ends "inventory_completed", leaves
#     every row in the database file alone and stores what an uninterrupted
#     run stores (canonical-dump.sh). And SIGTERM while the start waits for a
#     database that another process holds locked: the process ends all the
#     same. And SIGTERM just after the run's end was committed: the log says
#     that the inventory had ended before the stop, and the rows are whole.
#   scripts/stop-test.sh kill [N] [seed]
#     A run killed with SIGKILL while a second worker of the same location
#     and baseline runs on the same working location: the rerun removes the
#     killed run's folder and leaves the live worker's as it is; that worker
#     then completes and removes its own.
#
# Environment: BLPROC, GEN (as for kill-test.sh), STOP_TEST_DIR (work folder,
# default build/stop-test-<mode>; emptied first). Exits 0 when every case
# passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
mode=${1:-signals}
n=${2:-20}
seed=${3:-1}
work=${STOP_TEST_DIR:-$root/build/stop-test-$mode}
# shellcheck source=sample-runs.sh
. "$root/scripts/sample-runs.sh"

echo "stop-test: $mode, N=$n seed=$seed in $work"
prepare "$work" "$n" "$seed"
working=$SAMPLE/manifest
baseline_dir=$SAMPLE/tmp/fwr/baseline
run_prefix=SAMPLE%5FLOC_SAMPLE%5FBL_run.

# The stand-ins (for rpm, rpm2cpio and dpkg-deb), each in a folder of its
# own: one notes its pid, its process group and the folder it runs in, keeps
# a second member in its group, and waits until its state folder says
# "release"; then it runs the real tool. With "ignore-term" there it ignores
# SIGTERM (and so does its member).
slow=$work/slow
for tool in rpm rpm2cpio dpkg-deb; do
    mkdir -p -- "$slow/$tool"
    cat >"$slow/$tool/$tool" <<TOOL
#!/usr/bin/env bash
tool=$tool
TOOL
    cat >>"$slow/$tool/$tool" <<'TOOL'
state=${SLOWTOOL_STATE:?}
export PATH=${SLOWTOOL_PATH:?}
[ -e "$state/ignore-term" ] && trap '' TERM
read -r -a stat </proc/$$/stat
echo "$$ ${stat[4]} $PWD" >>"$state/groups"
sleep 120 &
member=$!
for _ in $(seq 1 2400); do
    [ -e "$state/release" ] && break
    sleep 0.05
done
kill "$member" 2>/dev/null
exec "$tool" "$@"
TOOL
    chmod +x "$slow/$tool/$tool"
done
# slowed <state> <tool>: the environment of a run with the stand-in for the
# tool (in slowed_env).
slowed() { slowed_env=(SLOWTOOL_STATE="$1" SLOWTOOL_PATH="$PATH" PATH="$slow/${2:-rpm}:$PATH"); }

# wait_for_tool <state>: until a stand-in runs (at most 60 s).
wait_for_tool() {
    for _ in $(seq 1 1200); do
        [ -s "$1/groups" ] && return 0
        sleep 0.05
    done
    return 1
}

# group_alive <pgid>: a process of the group that has not ended (zombies,
# which only wait to be reaped, do not count).
group_alive() {
    # Fields after the command's closing ")": state, parent, group. Processes
    # that end meanwhile are passed over (cat goes on, awk would stop).
    { cat /proc/[0-9]*/stat 2>/dev/null || true; } |
        awk -v group="$1" '{ sub(/.*\) /, ""); if ($3 == group && $1 != "Z") alive = 1 }
            END { exit !alive }'
}

# groups_gone <state>: every group a stand-in noted has ended (waits up to 5 s).
groups_gone() {
    local _pid pgid _dir
    while read -r _pid pgid _dir; do
        for _ in $(seq 1 100); do
            group_alive "$pgid" || continue 2
            sleep 0.05
        done
        return 1
    done <"$1/groups"
}

# end_groups <state>: kills what is left of the noted groups (stand-ins of a
# run killed with SIGKILL) and waits until they are gone.
end_groups() {
    local _pid pgid _dir
    while read -r _pid pgid _dir; do
        kill -KILL -- "-$pgid" 2>/dev/null || true
    done <"$1/groups"
    groups_gone "$1"
}

# The folders below the working location and the engine temp directory.
folders() { find "$working" "$SAMPLE/tmp/fwr" -mindepth 1 -type d 2>/dev/null | sort; }
run_folders() { find "$working" -mindepth 1 -maxdepth 1 -type d -name "$run_prefix*" | sort; }
baseline_log() { cat -- "$baseline_dir/baseline_app.log" 2>/dev/null || true; }
status_row() {
    (sample_env; sqlite3 -batch -noheader "$SAMPLE_DB" \
        "SELECT command_status_h_STRING FROM CStatus WHERE object_id_h_STRING = '$SAMPLE_LOC/$SAMPLE_BL'")
}

# Texts that read as failures of the packages or of the database; a stopped
# run has none of them, in its log or on its standard output.
failure_texts='was aborted|processing failed|while +processing (provides|perequisite)|could not be (read|committed)|Error while executing the statement|Failed getting the next row|Error -?[0-9]+ ::|Unable to (open|extract)'

# The entries of the baseline log from the stop's ERROR on, the first line
# of each.
stop_entries() {
    baseline_log | sed -n '/^\[ERROR\] .*Stopped by /,$p' | grep -E '^\[[A-Z]+\] ::' || true
}

# reads_as_stop <label> <output>: after the stop's ERROR at most one INFO
# entry and nothing else; no failure text in the log or in the output.
reads_as_stop() {
    local label=$1 output=$2 after
    after=$(stop_entries | sed 1d)
    [ "$(printf '%s\n' "$after" | grep -c '^\[INFO\]')" -le 1 ] ||
        fail "$label: more than one INFO entry after the stop's ERROR:$(printf '\n%s' "$after" | cut -c1-200)"
    if printf '%s\n' "$after" | grep -v '^\[INFO\]' | grep -q .; then
        fail "$label: entries after the stop's ERROR:$(printf '\n%s' "$after" | grep -v '^\[INFO\]' | cut -c1-200)"
    fi
    if baseline_log | grep -qE "$failure_texts"; then
        fail "$label: the log reads as failures:$(printf '\n%s' "$(baseline_log | grep -E "$failure_texts" | head -5 | cut -c1-200)")"
    fi
    [ ! -s "$output" ] || fail "$label: standard output:$(printf '\n%s' "$(head -5 "$output" | cut -c1-200)")"
}

# alone_holds_all <label>: a copy of the database file alone (without its
# write-ahead log and its index) holds every row the database holds. Taken
# before anything else opens the database.
alone_holds_all() {
    local copy=$work/alone
    rm -rf -- "$copy" && mkdir -p -- "$copy"
    cp -- "$SAMPLE/engine.db" "$copy/engine.db"
    bash "$root/scripts/canonical-dump.sh" "$copy/engine.db" >"$copy/alone.txt"
    dump "$copy/live.txt"
    same_dump "$1: the database file alone" "$copy/live.txt" "$copy/alone.txt" ||
        failures=$((failures + 1))
}

# The reference: an uninterrupted run, and the folders it leaves.
sample_restore
status=0
run_worker || status=$?
[ "$status" = 0 ] || fail "uninterrupted run: exit status $status"
[ ! -s "$SAMPLE/engine.db-wal" ] || fail "uninterrupted run: its write-ahead log is left"
alone_holds_all "uninterrupted run"
[ "$(baseline_status)" = inventory_completed ] || fail "uninterrupted run: $(baseline_status)"
dump "$work/reference.txt"
grep -q '^CComponent\[' "$work/reference.txt" || fail "the uninterrupted run stored no component"
baseline_log | grep -qE "$failure_texts" && fail "uninterrupted run: the log holds a failure text"
clean_folders=$(folders)
[ "$failures" = 0 ] || { echo "stop-test: the uninterrupted run failed"; exit 1; }

# stop_case <signal> <number> <point> [ignore]: the signal while the
# stand-in for a tool runs: point rpm, the RPM batch's query; dpkg-deb, the
# DEB batch's field query; component, the component pass's extraction of a
# package's description (rpm2cpio), in a run without the manifest (the
# pass reads each package itself then; the rerun has the manifest again).
stop_case() {
    local signal=$1 number=$2 point=$3 ignore=${4:-} label state status stopped left out from
    local signalled took tool=$3
    label="$signal during $point${ignore:+ (tool ignores SIGTERM)}"
    sample_restore
    state=$work/state-$signal-$point$ignore
    rm -rf -- "$state" && mkdir -p -- "$state"
    [ -z "$ignore" ] || touch "$state/ignore-term"
    if [ "$point" = component ]; then
        tool=rpm2cpio
        mkdir -p -- "$state/manifest"
        mv -- "$working"/*.xml "$state/manifest/"
    fi
    slowed "$state" "$tool"
    out=$SAMPLE/../worker.out
    from=$(($(stat -c %s -- "$out" 2>/dev/null || echo 0) + 1))
    start_worker "$state/pid" "${slowed_env[@]}"
    if ! wait_for_tool "$state"; then
        fail "$label: no tool was started"
        touch "$state/release"
        wait "$WORKER_PID" 2>/dev/null || true
        return
    fi
    signalled=$(now_ms)
    kill -"$signal" "$(cat "$state/pid")"
    status=0
    { wait "$WORKER_PID"; } 2>/dev/null || status=$?
    took=$(($(now_ms) - signalled))
    stopped=$status
    tail -c +"$from" -- "$out" >"$state/output"
    baseline_log >"$state/log"
    [ "$status" = $((128 + number)) ] || fail "$label: exit status $status, not $((128 + number))"
    baseline_log | grep -q "^\[ERROR\] .*Stopped by SIG$signal (signal $number)" ||
        fail "$label: no ERROR naming $signal in the baseline log"
    baseline_log | grep -q "did not finish within" &&
        fail "$label: a tool ended by the stop is logged as timed out"
    reads_as_stop "$label" "$state/output"
    groups_gone "$state" || fail "$label: a process of the run's tools is still running"
    [ "$(folders)" = "$clean_folders" ] ||
        fail "$label: folders left: $(comm -13 <(echo "$clean_folders") <(folders) | tr '\n' ' ')"
    find "$working" -name '*zephdump*' | grep -q . && fail "$label: a capability dump was left"
    alone_holds_all "$label (stopped)"
    left=$(baseline_status)
    [ "$left" = inventory_in_progress ] || fail "$label: the baseline row says $left"
    case $(status_row) in
    inventory_completed | inventory_Failed | abort_*) fail "$label: the status row says $(status_row)" ;;
    esac
    end_groups "$state" >/dev/null 2>&1 || true
    [ "$point" != component ] || mv -- "$state/manifest"/*.xml "$working/"
    status=0
    run_worker || status=$?
    [ "$status" = 0 ] || fail "$label: rerun exit status $status"
    [ ! -s "$SAMPLE/engine.db-wal" ] || fail "$label: the rerun left its write-ahead log"
    alone_holds_all "$label (rerun)"
    [ "$(baseline_status)" = inventory_completed ] || fail "$label: rerun ended $(baseline_status)"
    dump "$work/after-$signal-$point$ignore.txt"
    if same_dump "$label" "$work/reference.txt" "$work/after-$signal-$point$ignore.txt"; then
        echo "$label: exit status $stopped after $took ms; rerun complete, same rows"
    else
        failures=$((failures + 1))
    fi
    [ "$(folders)" = "$clean_folders" ] || fail "$label: the rerun left folders"
}

# SIGTERM while the main thread waits for a database that another process
# holds locked (the start's table check): the signal thread takes the stop
# over, and the process ends while the lock is still held.
busy_case() {
    local state=$work/state-busy status holder out from
    sample_restore
    rm -rf -- "$state" && mkdir -p -- "$state"
    # The holder keeps the lock until the test lets it go (at most 30 s).
    (
        sample_env
        sqlite3 -batch "$SAMPLE_DB" <<SQL
.timeout 20000
BEGIN IMMEDIATE;
.system touch '$state/held'
.system for i in \$(seq 1 600); do [ -e '$state/go' ] && break; sleep 0.05; done
COMMIT;
.system touch '$state/released'
SQL
    ) >/dev/null 2>&1 &
    holder=$!
    for _ in $(seq 1 500); do
        [ -e "$state/held" ] && break
        sleep 0.01
    done
    out=$SAMPLE/../worker.out
    from=$(($(stat -c %s -- "$out" 2>/dev/null || echo 0) + 1))
    start_worker "$state/pid"
    sleep 0.5
    kill -TERM "$(cat "$state/pid")"
    status=0
    { wait "$WORKER_PID"; } 2>/dev/null || status=$?
    tail -c +"$from" -- "$out" >"$state/output"
    [ ! -e "$state/released" ] || fail "busy: the lock was let go before the worker ended"
    touch "$state/go"
    wait "$holder" 2>/dev/null || true
    [ "$status" = 143 ] || fail "busy: exit status $status, not 143"
    baseline_log | grep -q "^\[ERROR\] .*Stopped by SIGTERM (signal 15)" ||
        fail "busy: no ERROR naming SIGTERM in the baseline log"
    reads_as_stop busy "$state/output"
    [ "$(baseline_status)" = inventory_needed ] || fail "busy: the baseline row says $(baseline_status)"
    echo "busy: exit status $status while the database was locked"
}

# late_case: SIGTERM in the few milliseconds after the run's end was
# committed: the worker is held (SIGSTOP) as soon as its baseline row reads
# "inventory_completed", signalled and let go. It ends with 143, or with 0
# when it ended before the signal (then it is tried again, up to 20 times).
# A stopped one logs that the inventory had ended before the stop (never that
# it is not complete, and no ERROR), removes its folders, and its rows are
# those of an uninterrupted run.
late_case() {
    local state=$work/state-late status=0 try stopped=0 watcher
    for try in $(seq 1 20); do
        sample_restore
        rm -rf -- "$state" && mkdir -p -- "$state"
        # The watcher is ready before the worker starts: a run of the sample
        # takes a fraction of a second.
        python3 - "$SAMPLE/engine.db" "$state/pid" "$state/ready" <<'PY' &
import os, signal, sqlite3, sys, time
db, pidfile, ready = sys.argv[1], sys.argv[2], sys.argv[3]
con = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=0, isolation_level=None)
open(ready, "w").close()
give_up = time.time() + 120
pid = 0
while time.time() < give_up:
    if not pid:
        try:
            pid = int(open(pidfile).read().strip() or 0)
        except (OSError, ValueError):
            pass
    try:
        row = con.execute("SELECT status_h_STRING FROM CBaseLineData "
                          "WHERE bundle_id_h_STRING = 'SAMPLE_BL'").fetchone()
    except sqlite3.OperationalError:
        row = None
    if pid and row and row[0] == "inventory_completed":
        try:
            os.kill(pid, signal.SIGSTOP)
            os.kill(pid, signal.SIGTERM)
            os.kill(pid, signal.SIGCONT)
        except ProcessLookupError:
            pass
        break
con.close()
PY
        watcher=$!
        for _ in $(seq 1 500); do
            [ -e "$state/ready" ] && break
            sleep 0.01
        done
        start_worker "$state/pid"
        status=0
        { wait "$WORKER_PID"; } 2>/dev/null || status=$?
        wait "$watcher" 2>/dev/null || true
        [ "$status" = 0 ] && continue
        stopped=1
        break
    done
    if [ "$stopped" = 0 ]; then
        fail "late: no run was stopped after its end in 20 tries"
        return
    fi
    [ "$status" = 143 ] || fail "late: exit status $status, not 143"
    baseline_log | grep -q "^\[INFO\] .*Stopped by SIGTERM (signal 15) after the inventory of baseline SAMPLE_BL at location SAMPLE_LOC had ended: its end, inventory_completed, was recorded before the stop" ||
        fail "late: the log does not say that the inventory had ended before the stop:$(printf '\n%s' "$(baseline_log | grep 'Stopped by' | cut -c1-300)")"
    baseline_log | grep -q "is not complete" && fail "late: the log says that the inventory is not complete"
    baseline_log | grep -q "^\[ERROR\]" && fail "late: the log holds an ERROR:$(printf '\n%s' "$(baseline_log | grep '^\[ERROR\]' | head -3 | cut -c1-200)")"
    [ "$(baseline_status)" = inventory_completed ] || fail "late: the baseline row says $(baseline_status)"
    [ "$(status_row)" = inventory_completed ] || fail "late: the status row says $(status_row)"
    [ "$(folders)" = "$clean_folders" ] ||
        fail "late: folders left: $(comm -13 <(echo "$clean_folders") <(folders) | tr '\n' ' ')"
    dump "$work/after-late.txt"
    if same_dump "late" "$work/reference.txt" "$work/after-late.txt"; then
        echo "late: stopped after its end (try $try), exit status $status; same rows"
    else
        failures=$((failures + 1))
    fi
}

# tool_folders <state>: what the folders that the noted stand-ins run in hold.
tool_folders() {
    local _pid _pgid dir
    while read -r _pid _pgid dir; do
        echo "== $dir"
        find "$dir" -mindepth 1 2>/dev/null | sort
        [ -d "$dir" ] || echo "(gone)"
    done <"$1/groups"
}

kill_case() {
    local live=$work/state-live killed=$work/state-killed status mine theirs inside live_pid
    sample_restore
    rm -rf -- "$live" "$killed" && mkdir -p -- "$live" "$killed"
    slowed "$live"
    start_worker "$live/pid" "${slowed_env[@]}"
    live_pid=$WORKER_PID
    wait_for_tool "$live" || fail "kill: the live worker started no tool"
    theirs=$(run_folders)
    [ -n "$theirs" ] || fail "kill: the live worker has no run folder"
    inside=$(tool_folders "$live")
    slowed "$killed"
    start_worker "$killed/pid" "${slowed_env[@]}"
    wait_for_tool "$killed" || fail "kill: the second worker started no tool"
    [ "$(tool_folders "$live")" = "$inside" ] ||
        fail "kill: the second worker's start changed the live worker's folders"
    mine=$(comm -13 <(echo "$theirs") <(run_folders))
    [ -n "$mine" ] || fail "kill: the killed worker has no run folder"
    kill -KILL "$(cat "$killed/pid")"
    { wait "$WORKER_PID"; } 2>/dev/null || true
    end_groups "$killed" || fail "kill: the killed run's tools could not be ended"
    [ -d "$mine" ] || fail "kill: the killed run's folder went before the rerun"
    # The live worker's tools wait in folders of its own; nothing changes
    # them while they wait.
    inside=$(tool_folders "$live")

    status=0
    run_worker || status=$?
    [ "$status" = 0 ] || fail "kill: rerun exit status $status"
    [ "$(baseline_status)" = inventory_completed ] || fail "kill: rerun ended $(baseline_status)"
    [ ! -e "$mine" ] || fail "kill: the killed run's folder $mine is still there"
    baseline_log | grep -qF "Removed $mine, a folder that an earlier run" ||
        fail "kill: the rerun did not log the removal of $mine"
    [ "$(run_folders)" = "$theirs" ] || fail "kill: run folders after the rerun: $(run_folders | tr '\n' ' ')"
    [ "$(tool_folders "$live")" = "$inside" ] || fail "kill: the live worker's folders were changed"

    touch "$live/release"
    status=0
    { wait "$live_pid"; } 2>/dev/null || status=$?
    [ "$status" = 0 ] || fail "kill: the live worker ended with status $status"
    [ -z "$(run_folders)" ] || fail "kill: the live worker left $(run_folders | tr '\n' ' ')"
    [ "$(folders)" = "$clean_folders" ] || fail "kill: folders left at the end"
    echo "kill: the rerun removed the killed run's folder; the live worker's stayed and went with it"
}

case $mode in
signals)
    for point in rpm dpkg-deb component; do
        stop_case TERM 15 "$point"
        stop_case INT 2 "$point"
        stop_case HUP 1 "$point"
    done
    stop_case TERM 15 rpm ignore
    busy_case
    late_case
    ;;
kill)
    kill_case
    ;;
*)
    echo "usage: stop-test.sh signals|kill [N] [seed]" >&2
    exit 2
    ;;
esac
bundle_unchanged || fail "the bundle folder was changed"
echo "stop-test: $mode, $failures failures"
[ "$failures" = 0 ]
