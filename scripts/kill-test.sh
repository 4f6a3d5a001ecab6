#!/usr/bin/env bash
# Kills the worker with SIGKILL at seeded points of a run on a generated
# sample and checks what each kill leaves behind:
#   - after the kill: PRAGMA integrity_check says "ok" and consistency.sh
#     finds no partial record tree;
#   - the rerun (the same command) exits 0, ends "inventory_completed" and
#     stores exactly what an uninterrupted run stores (canonical-dump.sh).
#
#   scripts/kill-test.sh [N] [points] [seed]      (defaults: 1000 20 1)
#
# Points come from the seed: three in four are package tool calls (wrappers
# on PATH count the calls of rpm, rpm2cpio, cpio, dpkg-deb, dpkg and strings;
# the worker is killed just before or just after the k-th call), the rest
# are times after the start within an uninterrupted run's duration. Before
# every second rerun the baseline and status rows are set back as the engine
# queues a run ("inventory_needed", "queued"); the others are rerun on the
# rows as the kill left them ("inventory_in_progress"), which the worker
# treats alike.
# Environment: BLPROC (the worker), GEN (the sample generator,
# scripts/gen-sample.sh), KILL_TEST_DIR (work folder, default
# build/kill-test; emptied first). Exits 0 when every point passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
n=${1:-1000}
points=${2:-20}
seed=${3:-1}
work=${KILL_TEST_DIR:-$root/build/kill-test}
# shellcheck source=sample-runs.sh
. "$root/scripts/sample-runs.sh"

echo "kill-test: N=$n points=$points seed=$seed in $work"
prepare "$work" "$n" "$seed"

# Two uninterrupted runs: the reference rows, the number of tool calls and
# the duration of a run.
for i in 1 2; do
    sample_restore
    reset_state
    start=$(now_ms)
    status=0
    run_worker "${hooked[@]}" || status=$?
    elapsed=$(( $(now_ms) - start ))
    [ "$status" = 0 ] || fail "uninterrupted run $i: exit status $status"
    [ "$(baseline_status)" = inventory_completed ] ||
        fail "uninterrupted run $i: baseline status $(baseline_status)"
    check_stored "uninterrupted run $i" || failures=$((failures + 1))
    dump "$work/reference$i.txt"
done
same_dump "second uninterrupted run" "$work/reference1.txt" "$work/reference2.txt" ||
    failures=$((failures + 1))
calls=$(cat "$state/count")
echo "uninterrupted run: ${elapsed} ms, $calls tool calls, $(wc -l <"$work/reference1.txt") rows"
[ "$failures" = 0 ] || { echo "kill-test: the uninterrupted runs failed"; exit 1; }
[ "$calls" -gt 0 ] || { echo "kill-test: the run called no package tool"; exit 1; }
grep -q '^CComponent\[' "$work/reference1.txt" || { echo "kill-test: the run stored no component"; exit 1; }

RANDOM=$seed
killed=0
for p in $(seq 1 "$points"); do
    sample_restore
    reset_state
    if [ $((p % 4)) = 0 ]; then
        delay=$(( elapsed / 20 + (RANDOM * 32768 + RANDOM) % (elapsed * 9 / 10 + 1) ))
        what="at ${delay} ms"
    else
        target=$(( 1 + (RANDOM * 32768 + RANDOM) % calls ))
        action=kill-before
        [ $((RANDOM % 2)) = 0 ] || action=kill-after
        echo "$target" >"$state/target"
        echo "$action" >"$state/action"
        what="$action call $target"
    fi
    start_worker "$state/pid" "${hooked[@]}"
    if [ $((p % 4)) = 0 ]; then
        sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
        if kill -KILL "$(cat "$state/pid")" 2>/dev/null; then
            echo "time" >"$state/fired"
        fi
    fi
    status=0
    { wait "$WORKER_PID"; } 2>/dev/null || status=$?
    end_session "$state/pid"
    label="point $p ($what)"
    if [ ! -e "$state/fired" ] || [ "$status" = 0 ]; then
        echo "$label: the run ended before the point (exit status $status)"
        check_stored "$label" || failures=$((failures + 1))
        continue
    fi
    killed=$((killed + 1))
    left=$(baseline_status)
    check_stored "$label, after the kill" || failures=$((failures + 1))
    if [ $((p % 2)) = 0 ]; then
        (sample_env; sqlite3 "$SAMPLE_DB" \
            "UPDATE CBaseLineData SET status_h_STRING = 'inventory_needed'
               WHERE bundle_id_h_STRING = '$SAMPLE_BL' AND location_id_h_STRING = '$SAMPLE_LOC';
             UPDATE CStatus SET command_status_h_STRING = 'queued'
               WHERE object_id_h_STRING = '$SAMPLE_LOC/$SAMPLE_BL';")
        left="$left, queued again"
    fi
    status=0
    run_worker || status=$?
    [ "$status" = 0 ] || fail "$label: rerun exit status $status"
    [ "$(baseline_status)" = inventory_completed ] ||
        fail "$label: rerun ended with baseline status $(baseline_status)"
    # Rows equal to the consistent reference's are consistent themselves.
    check_intact "$label, after the rerun" || failures=$((failures + 1))
    dump "$work/point$p.txt"
    if same_dump "$label" "$work/reference1.txt" "$work/point$p.txt"; then
        echo "$label: killed ($left); rerun complete, same rows"
        rm -f -- "$work/point$p.txt"
    else
        failures=$((failures + 1))
        check_stored "$label, after the rerun" || true
    fi
done
bundle_unchanged || fail "the bundle folder was changed"
echo "kill-test: $points points, $killed kills, $failures failures"
[ "$failures" = 0 ]
