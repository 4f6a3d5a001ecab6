#!/usr/bin/env bash
# Runs two workers at once on one database of a generated sample and checks
# that together they store exactly what the same two runs store one after
# the other (scripts/canonical-dump.sh), as the engine starts a worker per
# baseline and several work on one database file at the same time:
#   - the same baseline started twice at once;
#   - two baselines of one bundle (the sample's baseline and a second one
#     at the same location that lists the same packages) at once.
# And four workers of one baseline started together over 30 dead run
# folders of earlier runs of it (which the first of them removes), which must
# store what four runs one after the other store, the status row's count of
# components among it. Each pair runs twice. Together: both workers wait for one start signal (a
# file both look for), so that their runs overlap from the start.
# Interleaved: the first is held (SIGSTOP, while it holds no write lock) once
# it has stored device families, the second stores further families and is
# held, and the first passes it with what it learnt before; the test and
# insert pairs of both runs, the device families among them, meet every
# time. Each run must exit 0 and end "inventory_completed", and the database
# must be intact with no partial record tree (scripts/consistency.sh).
#
#   scripts/side-by-side-test.sh [N] [rounds] [seed] [rounds of four]
#                                             (defaults: 60 2 1 8)
#
# Environment: BLPROC, GEN (as for kill-test.sh), SIDE_TEST_DIR (work folder,
# default build/side-by-side-test; emptied first). Exits 0 when every round
# of both cases stored the rows of the runs one after the other.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
n=${1:-60}
rounds=${2:-2}
seed=${3:-1}
four_rounds=${4:-8}
work=${SIDE_TEST_DIR:-$root/build/side-by-side-test}
# shellcheck source=sample-runs.sh
. "$root/scripts/sample-runs.sh"

echo "side-by-side-test: N=$n rounds=$rounds seed=$seed in $work"
prepare "$work" "$n" "$seed"

# The second baseline: the first one's bundle folder, location and package
# list, with its own queued status row.
sqlite3 -batch "$SAMPLE/engine.db" <<'SQL'
BEGIN;
INSERT INTO CBaseLineData (bundle_id_h_STRING, location_id_h_STRING, name_h_STRING,
  bundle_location_h_STRING, status_h_STRING, comp_list_h_STRINGLIST,
  missing_component_list_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
SELECT 'SAMPLE_BL2', location_id_h_STRING, 'Second sample baseline', bundle_location_h_STRING,
  status_h_STRING, comp_list_h_STRINGLIST, missing_component_list_h_STRINGLIST, -1, ''
FROM CBaseLineData WHERE bundle_id_h_STRING = 'SAMPLE_BL';
INSERT INTO CStatus (object_id_h_STRING, object_session_h_STRING, command_name_h_STRING,
  command_status_h_STRING, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('SAMPLE_LOC/SAMPLE_BL2', 'sample-session', 'inventory', 'queued', -1, '');
COMMIT;
SQL
sample_snapshot

# Status of one baseline's row.
status_of() {
    sqlite3 -batch -noheader "$SAMPLE/engine.db" \
        "SELECT status_h_STRING FROM CBaseLineData WHERE bundle_id_h_STRING = '$1'"
}

# start_one <baseline> [go file]: one run in the background (starting when
# the go file appears, when one is named); RUN_PID is the worker's pid.
start_one() {
    local baseline=$1 go=${2:-}
    (
        sample_env
        if [ -n "$go" ]; then
            while [ ! -e "$go" ]; do sleep 0.002; done
        fi
        exec "$BLPROC" "$SAMPLE_DB" "$SAMPLE_LOC" "$baseline"
    ) >>"$work/worker-$baseline.out" 2>&1 &
    RUN_PID=$!
}

# check_run <label> <exit status> <baseline>
check_run() {
    [ "$2" = 0 ] || fail "$1: exit status $2"
    [ "$(status_of "$3")" = inventory_completed ] ||
        fail "$1: baseline $3 ends $(status_of "$3")"
}

# one_after_other <label> <first> <second>: the reference rows of the pair.
one_after_other() {
    local status
    sample_restore
    for baseline in "$2" "$3"; do
        status=0
        start_one "$baseline"
        wait "$RUN_PID" || status=$?
        check_run "$1, one after the other" "$status" "$baseline"
    done
    check_stored "$1, one after the other" || failures=$((failures + 1))
}

# interleave <first's go file> <first pid> <second's go file> <second pid>
# <family rows of the reference>: lets the first run start and holds it
# (SIGSTOP, at a moment when it holds no write lock) once it has stored
# device family rows, lets the second start and holds it once it has stored
# some more (up to four, half of what is left), lets the first run to its
# end and then the second. Prints what failed; false then.
interleave() {
    python3 - "$SAMPLE/engine.db" "$@" <<'PY'
import os, signal, sqlite3, sys, time
db, go1, go2 = sys.argv[1], sys.argv[2], sys.argv[4]
first, second, total = int(sys.argv[3]), int(sys.argv[5]), int(sys.argv[6])
con = sqlite3.connect(db, timeout=0, isolation_level=None)
give_up = time.time() + 60

def state(pid, task=None):
    path = "/proc/%d/task/%d/stat" % (pid, task) if task else "/proc/%d/stat" % pid
    try:
        with open(path) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "gone"

def running(pid):
    return state(pid) not in ("Z", "X", "gone")

def families():
    return con.execute("SELECT count(*) FROM CDeviceFamilyRecord").fetchone()[0]

def wait_families(count, pid):
    while running(pid) and families() < count:
        time.sleep(0.0005)

def stopped(pid):
    try:
        tasks = [int(t) for t in os.listdir("/proc/%d/task" % pid)]
    except OSError:
        return True
    return all(state(pid, t) in ("T", "t", "Z", "X", "gone") for t in tasks)

def version():
    return con.execute("PRAGMA data_version").fetchone()[0]

# Stopped right after one of its commits the run is most likely between
# two transactions (reading its next component).
def hold(pid):
    while time.time() < give_up:
        if not running(pid):
            return False
        seen = version()
        deadline = time.time() + 0.5
        while version() == seen and time.time() < deadline and running(pid):
            time.sleep(0.0001)
        os.kill(pid, signal.SIGSTOP)
        while not stopped(pid):
            time.sleep(0.0002)
        try:
            con.execute("BEGIN IMMEDIATE")
            con.execute("ROLLBACK")
            return True
        except sqlite3.OperationalError:
            os.kill(pid, signal.SIGCONT)
            time.sleep(0.001)
    return False

def let_go(pid):
    try:
        os.kill(pid, signal.SIGCONT)
    except ProcessLookupError:
        pass

ok = True
open(go1, "w").close()
wait_families(1, first)
if not hold(first):
    print("the first run could not be held"); ok = False
held = families()
open(go2, "w").close()
wait_families(held + max(1, min(4, (total - held) // 2)), second)
if not hold(second):
    print("the second run could not be held"); ok = False
let_go(first)
while running(first):
    time.sleep(0.001)
let_go(second)
sys.exit(0 if ok else 1)
PY
}

started=()
# Ends the workers of a case that went wrong (a held run is let go first).
end_workers() {
    local pid
    for pid in "${started[@]}"; do
        kill -CONT "$pid" 2>/dev/null || true
        kill -KILL "$pid" 2>/dev/null || true
    done
}
trap end_workers EXIT

# side_by_side <label> <first> <second> <mode> <family rows of the reference>:
# both runs on one database.
# together: both start at one signal. interleaved: the first runs until it
# has stored device family rows (so it has read the family table) and is
# held; the second starts, stores further families and is held; the first
# is let go and passes the second with what it knew before, then the second
# ends too.
side_by_side() {
    local go=$work/go go2=$work/go2 first second s1=0 s2=0
    sample_restore
    rm -f -- "$go" "$go2"
    start_one "$2" "$go"
    first=$RUN_PID
    if [ "$4" = together ]; then
        start_one "$3" "$go"
    else
        start_one "$3" "$go2"
    fi
    second=$RUN_PID
    started=("$first" "$second")
    if [ "$4" = interleaved ]; then
        interleave "$go" "$first" "$go2" "$second" "$5" | sed "s/^/$1: /" ||
            failures=$((failures + 1))
    else
        sleep 0.1
        touch -- "$go"
    fi
    wait "$first" || s1=$?
    wait "$second" || s2=$?
    started=()
    check_run "$1" "$s1" "$2"
    check_run "$1" "$s2" "$3"
    check_stored "$1" || failures=$((failures + 1))
}

for pair in "SAMPLE_BL SAMPLE_BL" "SAMPLE_BL SAMPLE_BL2"; do
    read -r a b <<<"$pair"
    if [ "$a" = "$b" ]; then
        label="the same baseline twice"
    else
        label="two baselines of one bundle"
    fi
    one_after_other "$label" "$a" "$b"
    reference=$work/reference-$a-$b.txt
    dump "$reference"
    grep -q '^CComponent\[' "$reference" || fail "$label: the runs stored no component"
    families=$(grep -c '^CDeviceFamilyRecord#' "$reference" || true)
    [ "$families" -ge 2 ] || fail "$label: the runs stored fewer than two device families"
    for round in $(seq 1 "$rounds"); do
        for mode in together interleaved; do
            what="$label at once ($mode, round $round)"
            side_by_side "$what" "$a" "$b" "$mode" "$families"
            dump "$work/side-$a-$b-$mode-$round.txt"
            same_dump "$what" "$reference" "$work/side-$a-$b-$mode-$round.txt" ||
                failures=$((failures + 1))
        done
    done
    echo "$label: $(wc -l <"$reference") rows, $rounds rounds at once done"
done
# Four workers of SAMPLE_BL at once over 30 dead run folders of it.
dead_folders() {
    local i dir
    for i in $(seq 1 30); do
        dir=$SAMPLE/manifest/SAMPLE%5FLOC_SAMPLE%5FBL_run.dead$(printf '%02d' "$i")
        mkdir -p -- "$dir/sub"
        : >"$dir/.lock"
        echo left >"$dir/sub/file"
    done
}
sample_restore
for i in 1 2 3 4; do
    status=0
    start_one SAMPLE_BL
    wait "$RUN_PID" || status=$?
    check_run "four, one after the other" "$status" SAMPLE_BL
done
reference=$work/reference-four.txt
dump "$reference"
for round in $(seq 1 "$four_rounds"); do
    what="four workers of one baseline at once (round $round)"
    sample_restore
    dead_folders
    rm -f -- "$work/go"
    pids=()
    for i in 1 2 3 4; do
        start_one SAMPLE_BL "$work/go"
        pids+=("$RUN_PID")
    done
    started=("${pids[@]}")
    sleep 0.1
    touch -- "$work/go"
    statuses=()
    for pid in "${pids[@]}"; do
        status=0
        wait "$pid" || status=$?
        statuses+=("$status")
    done
    started=()
    # The baseline's row is read once every run has ended.
    for status in "${statuses[@]}"; do
        check_run "$what" "$status" SAMPLE_BL
    done
    [ "$(sqlite3 -batch -noheader "$SAMPLE/engine.db" \
        "SELECT command_status_h_STRING FROM CStatus WHERE object_id_h_STRING = 'SAMPLE_LOC/SAMPLE_BL'")" \
        = inventory_completed ] || fail "$what: the status row does not read inventory_completed"
    left=$(find "$SAMPLE/manifest" -maxdepth 1 -name 'SAMPLE%5FLOC_SAMPLE%5FBL_*' | wc -l)
    [ "$left" = 0 ] || fail "$what: $left run folders left"
    check_stored "$what" || failures=$((failures + 1))
    dump "$work/four-$round.txt"
    same_dump "$what" "$reference" "$work/four-$round.txt" || failures=$((failures + 1))
done
echo "four workers of one baseline: $four_rounds rounds at once done"

bundle_unchanged || fail "the bundle folder was changed"
echo "side-by-side-test: $failures failures"
[ "$failures" = 0 ]
