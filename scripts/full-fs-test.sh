#!/usr/bin/env bash
# Runs the worker on a generated sample with one of its folders on a small
# file system (a tmpfs in a private mount namespace) that is full before the
# run or fills during it, and checks that the run says so:
#
#   scripts/full-fs-test.sh [N] [seed]   (defaults: 20 1)
#
# Cases:
#   working-full   the working location full before the run;
#   working-fills  the working location filled while the run goes on (a
#                  stand-in for rpm first on PATH fills it at its second call:
#                  the batch workers' queries);
#   plain-fills    the same without the manifest files, so that each package's
#                  description is extracted and its capabilities are read on
#                  their own (the fill at the third call of rpm);
#   temp-full      the temp base (FWR_TEMP_BASE: the logs) full before the run;
#   db-fills       the database's folder with little room left (48, 512 and
#                  1536 KiB above the database), so that the database fills
#                  during the run.
# Each run must not crash (exit status below 128) and must not end
# "inventory_completed": exit status 0 (a failed inventory is told by the
# rows) and "inventory_Failed", with an ERROR
# naming a file of the run that could not be written (in the baseline log, or
# on standard error when the log itself is on the full file system); for
# db-fills not "inventory_completed", no crash, and the run's two status
# rows alike: both "inventory_Failed", or (when even the failed end found no
# room) neither, with an ERROR saying that the end could not be recorded. Then a rerun with space
# (the same sample, the file systems gone) must exit 0, end
# "inventory_completed" and store what an uninterrupted run stores
# (canonical-dump.sh).
#
# Needs root and unshare(1) with mount namespaces; prints "full-fs-test:
# skipped: <reason>" and exits 0 where the host does not allow them.
# Environment: BLPROC, GEN (as for kill-test.sh), FULLFS_TEST_DIR (work
# folder, default build/full-fs-test; emptied first). Exits 0 when every case
# passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC

# --- inside a mount namespace: one run with a tmpfs mounted -----------------
# full-fs-test.sh --inside <case> <mount point> <size> <fill> <worker out>
#   <status file> <db> [env assignments...]
# Mounts a tmpfs of <size> on <mount point> with the folder's content copied
# in, fills it (fill "now"), runs the worker once and writes its exit status
# and the baseline's final status to <status file>; a database on the tmpfs
# (db-fills) is copied back beside the sample for the rerun.
if [ "${1:-}" = --inside ]; then
    shift
    case_name=$1 mnt=$2 size=$3 fill=$4 out=$5 status_file=$6 db=$7
    shift 7
    keep=$(mktemp -d)
    cp -a -- "$mnt"/. "$keep"/
    mount -t tmpfs -o "size=$size,mode=0755" tmpfs "$mnt"
    cp -a -- "$keep"/. "$mnt"/
    rm -rf -- "$keep"
    [ "$fill" = now ] && { dd if=/dev/zero of="$mnt/.fill" bs=4k 2>/dev/null || true; }
    status=0
    (set -a; . "$SAMPLE/sample.env"; set +a
     exec env "$@" "$BLPROC" "$db" "$SAMPLE_LOC" "$SAMPLE_BL") >"$out" 2>&1 || status=$?
    final=$(sqlite3 -batch -noheader "$db" \
        "SELECT status_h_STRING FROM CBaseLineData WHERE bundle_id_h_STRING = 'SAMPLE_BL'" \
        2>/dev/null || echo unreadable)
    command=$(sqlite3 -batch -noheader "$db" \
        "SELECT command_status_h_STRING FROM CStatus WHERE object_id_h_STRING = 'SAMPLE_LOC/SAMPLE_BL'" \
        2>/dev/null || echo unreadable)
    # The baseline log lies in the temp base; keep a copy outside the tmpfs.
    cp -- "$SAMPLE/tmp/fwr/baseline/baseline_app.log" "$out.log" 2>/dev/null || : >"$out.log"
    if [ "${case_name%%-*}" = db ]; then
        rm -f -- "$SAMPLE"/engine.db*
        cp -- "$db"* "$SAMPLE"/
    fi
    echo "$status $final ${command:-none}" >"$status_file"
    exit 0
fi

n=${1:-20}
seed=${2:-1}
work=${FULLFS_TEST_DIR:-$root/build/full-fs-test}
# shellcheck source=sample-runs.sh
. "$root/scripts/sample-runs.sh"

# Mount namespaces and tmpfs mounts, or the reason why not.
probe=$(mktemp -d)
if ! command -v unshare >/dev/null; then
    reason="no unshare(1)"
elif ! unshare -m --propagation private sh -c \
        'mount -t tmpfs -o size=1m tmpfs "$1" && umount "$1"' sh "$probe" 2>/dev/null; then
    reason="no private mount namespace with a tmpfs here (needs root)"
else
    reason=
fi
rmdir -- "$probe"
if [ -n "$reason" ]; then
    echo "full-fs-test: skipped: $reason"
    exit 0
fi

echo "full-fs-test: N=$n seed=$seed in $work"
prepare "$work" "$n" "$seed"
out=$work/worker.out

# restore <variant>: the sample as generated; "plain" without the manifest
# files in the working location.
restore() {
    sample_restore
    [ "$1" != plain ] || rm -f -- "$SAMPLE"/manifest/*.xml
}

# The references: an uninterrupted run of each variant.
for variant in manifest plain; do
    restore "$variant"
    status=0
    run_worker || status=$?
    [ "$status" = 0 ] || fail "uninterrupted $variant run: exit status $status"
    [ "$(baseline_status)" = inventory_completed ] ||
        fail "uninterrupted $variant run: $(baseline_status)"
    dump "$work/reference-$variant.txt"
    grep -q '^CComponent\[' "$work/reference-$variant.txt" ||
        fail "the uninterrupted $variant run stored no component"
done
[ "$failures" = 0 ] || { echo "full-fs-test: an uninterrupted run failed"; exit 1; }

# The stand-in for rpm of the fills cases: at its call $FILL_CALL it fills the
# file system of $FILL_AT (the working location), then runs the real tool.
filler=$work/filler
mkdir -p -- "$filler"
cat >"$filler/rpm" <<'TOOL'
#!/usr/bin/env bash
export PATH=${FILLER_PATH:?}
exec 9>>"$FILLER_STATE/lock"
flock 9
n=$(( $(cat "$FILLER_STATE/count" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$FILLER_STATE/count"
if [ "$n" = "${FILL_CALL:?}" ]; then
    dd if=/dev/zero of="${FILL_AT:?}/.fill" bs=4k 2>/dev/null || true
    echo filled >"$FILLER_STATE/filled"
fi
flock -u 9
exec 9>&-
exec rpm "$@"
TOOL
chmod +x "$filler/rpm"

# fs_case <case> <variant> <mount point> <size> <fill> <what the ERROR names> [db]
fs_case() {
    local name=$1 variant=$2 mnt=$3 size=$4 fill=$5 names=$6 db=${7:-} code final command env=()
    restore "$variant"
    local dir=$work/$name
    rm -rf -- "$dir" && mkdir -p -- "$dir"
    [ -n "$db" ] || db=$(sample_env; echo "$SAMPLE_DB")
    if [ "${name%%-*}" = db ]; then
        rm -rf -- "$mnt" && mkdir -p -- "$mnt"
        cp -- "$SAMPLE"/engine.db* "$mnt"/
    fi
    case $name in
    working-fills) env=(FILL_CALL=2) ;;
    plain-fills) env=(FILL_CALL=3) ;;
    esac
    if [ ${#env[@]} -gt 0 ]; then
        env+=(FILLER_STATE="$dir" FILLER_PATH="$PATH" FILL_AT="$mnt" PATH="$filler:$PATH")
    fi
    SAMPLE=$SAMPLE BLPROC=$BLPROC unshare -m --propagation private \
        bash "$0" --inside "$name" "$mnt" "$size" "$fill" "$dir/out" "$dir/status" "$db" \
        "${env[@]}" || { fail "$name: the run in the mount namespace failed"; return; }
    read -r code final command <"$dir/status"
    cat -- "$dir/out" >>"$out"
    if [ "$code" -ge 128 ]; then
        fail "$name: the worker crashed (exit status $code)"
    fi
    [ "$final" != inventory_completed ] || fail "$name: the run ended inventory_completed"
    if [ "${name%%-*}" = db ]; then
        # The end is recorded in both rows or in neither.
        if [ "$final" = inventory_Failed ] || [ "$command" = inventory_Failed ]; then
            [ "$final" = "$command" ] ||
                fail "$name: the status rows disagree: baseline $final, status row $command"
        else
            [ "$final" = inventory_in_progress ] ||
                fail "$name: the baseline row says $final (status row $command)"
            grep -qE "ERROR.*could not be recorded" -- "$dir/out.log" "$dir/out" ||
                fail "$name: the end was not recorded, and no ERROR says so"
        fi
    else
        [ "$code" = 0 ] || fail "$name: exit status $code, not 0"
        [ "$final" = inventory_Failed ] || fail "$name: the run ended $final, not inventory_Failed"
        grep -hE "ERROR.*$names" -- "$dir/out.log" "$dir/out" >"$dir/errors" || true
        [ -s "$dir/errors" ] || fail "$name: no ERROR naming a file in $names"
    fi
    [ ${#env[@]} = 0 ] || [ -e "$dir/filled" ] || fail "$name: the file system was not filled"
    # The rerun with space.
    status=0
    [ "$variant" != plain ] || rm -f -- "$SAMPLE"/manifest/*.xml
    run_worker || status=$?
    [ "$status" = 0 ] || fail "$name: rerun: exit status $status"
    [ "$(baseline_status)" = inventory_completed ] || fail "$name: rerun: $(baseline_status)"
    dump "$dir/rerun.txt"
    same_dump "$name: rerun" "$work/reference-$variant.txt" "$dir/rerun.txt" ||
        failures=$((failures + 1))
    echo "full-fs-test: $name: run $code $final/$command; rerun $status"
}

working=$SAMPLE/manifest
fs_case working-full manifest "$working" 4m now "$working"
fs_case working-fills manifest "$working" 4m later "$working"
fs_case plain-fills plain "$working" 4m later "$working"
fs_case temp-full manifest "$SAMPLE/tmp" 4m now "$SAMPLE/tmp"
# The database's folder: what the fresh database holds and a little more.
dbdir=$work/dbfs
dbsize=$(du -sk --apparent-size -- "$PRISTINE/engine.db" | cut -f1)
fs_case db-fills manifest "$dbdir" "$((dbsize + 48))k" later "" "$dbdir/engine.db"
for room in 512 1536; do
    fs_case db-fills-$room manifest "$dbdir" "$((dbsize + room))k" later "" "$dbdir/engine.db"
done

echo "full-fs-test: $failures failures"
[ "$failures" = 0 ]
