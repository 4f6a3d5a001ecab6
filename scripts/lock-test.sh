#!/usr/bin/env bash
# Runs the worker on a generated sample while a second process (sqlite3)
# holds the database's write lock ("BEGIN IMMEDIATE") for a while, once from
# before the start and once from the middle of the run (the call of a
# package tool half way through, counted by wrappers on PATH):
#   - with the default wait the worker waits: exit 0, "inventory_completed"
#     and the same rows as an uncontended run (canonical-dump.sh);
#   - with FWR_DB_BUSY_WAIT_MS below the hold the worker gives up: exit 0, an
#     ERROR in the baseline log, no partial record tree (consistency.sh) and
#     an intact file.
#
#   scripts/lock-test.sh [N] [seed]               (defaults: 100 1)
#
# Environment: BLPROC, GEN (as for kill-test.sh), LOCK_TEST_DIR (work folder,
# default build/lock-test; emptied first), LOCK_HOLD_S (how long the lock is
# held, default 5), LOCK_SHORT_WAIT_MS (the shortened limit, default 1000).
# Exits 0 when every case passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
n=${1:-100}
seed=${2:-1}
work=${LOCK_TEST_DIR:-$root/build/lock-test}
hold_s=${LOCK_HOLD_S:-5}
short_ms=${LOCK_SHORT_WAIT_MS:-1000}
# shellcheck source=sample-runs.sh
. "$root/scripts/sample-runs.sh"

echo "lock-test: N=$n seed=$seed, lock held ${hold_s} s, short wait ${short_ms} ms, in $work"
prepare "$work" "$n" "$seed"

# The holder: takes the write lock (waiting up to 20 s for it), marks the
# state folder, keeps the lock for the hold, commits. It finds the database
# and the hold in its folder (paths reach sqlite3's shell commands through
# the environment only).
reset_hook() {
    reset_state
    printf '%s' "$SAMPLE/engine.db" >"$state/db"
    echo "$hold_s" >"$state/seconds"
    cat >"$state/hold" <<'HOLD'
st=$(cd "$(dirname "$0")" && pwd)
export HOLD_HELD=$st/held HOLD_SECONDS=$(cat "$st/seconds")
sqlite3 -batch "$(cat "$st/db")" <<'SQL' && touch "$st/released"
.bail on
.timeout 20000
BEGIN IMMEDIATE;
.system touch '"$HOLD_HELD"'
.system sleep '"$HOLD_SECONDS"'
COMMIT;
SQL
HOLD
}

baseline_log() { cat -- "$SAMPLE/tmp/fwr/baseline/baseline_app.log" 2>/dev/null || true; }

# An uncontended run: the reference rows and the number of tool calls.
sample_restore
reset_hook
status=0
run_worker "${hooked[@]}" || status=$?
[ "$status" = 0 ] && [ "$(baseline_status)" = inventory_completed ] || {
    echo "lock-test: the uncontended run failed (exit status $status, $(baseline_status))"
    exit 1
}
dump "$work/reference.txt"
calls=$(cat "$state/count")
mid=$(( calls / 2 > 0 ? calls / 2 : 1 ))
echo "uncontended run: $calls tool calls; the mid-run lock is taken at call $mid"

# contended_run <label> <start|mid> [env assignments...]: one run under the lock.
contended_run() {
    local label=$1 when=$2 holder=""
    shift 2
    sample_restore
    reset_hook
    if [ "$when" = start ]; then
        bash "$state/hold" </dev/null >/dev/null 2>&1 &
        holder=$!
        for _ in $(seq 1 500); do [ -e "$state/held" ] && break; sleep 0.01; done
        [ -e "$state/held" ] || { fail "$label: the lock could not be taken"; return; }
    else
        echo "$mid" >"$state/target"
        echo lock >"$state/action"
    fi
    status=0
    run_worker "${hooked[@]}" "$@" || status=$?
    [ -n "$holder" ] && wait "$holder" 2>/dev/null
    for _ in $(seq 1 $((hold_s * 100 + 1000))); do [ -e "$state/released" ] && break; sleep 0.01; done
    [ -e "$state/held" ] || fail "$label: the lock was never taken"
    [ -e "$state/released" ] || fail "$label: the holder did not commit"
    [ "$status" = 0 ] || fail "$label: exit status $status"
    check_stored "$label" || failures=$((failures + 1))
}

for when in start mid; do
    label="lock held from the $when, default wait"
    contended_run "$label" "$when"
    [ "$(baseline_status)" = inventory_completed ] ||
        fail "$label: baseline status $(baseline_status)"
    dump "$work/$when.txt"
    same_dump "$label" "$work/reference.txt" "$work/$when.txt" || failures=$((failures + 1))
    echo "$label: done"

    label="lock held from the $when, wait limit $short_ms ms"
    contended_run "$label" "$when" FWR_DB_BUSY_WAIT_MS="$short_ms"
    baseline_log | grep -q '^\[ERROR\]' || fail "$label: no ERROR in the baseline log"
    echo "$label: done (baseline status $(baseline_status)); first error:"
    baseline_log | grep -m1 '^\[ERROR\]' | cut -c1-200 | sed 's/^/    /'
done
bundle_unchanged || fail "the bundle folder was changed"
echo "lock-test: $failures failures"
[ "$failures" = 0 ]
