# Shared by kill-test.sh and lock-test.sh (sourced, not run): a generated
# sample that can be put back into its first state, runs of the worker on it
# and the checks of a run's result. Expects root (the checkout) to be set.

BLPROC=${BLPROC:-$root/build/blproc}
GEN=${GEN:-$root/scripts/gen-sample.sh}
export BLPROC

# The tools the worker starts through PATH that the wrappers stand in for.
WRAPPED_TOOLS=(rpm rpm2cpio cpio dpkg-deb dpkg strings)

failures=0
fail() { echo "$1"; failures=$((failures + 1)); }

# prepare <work folder> <N> <seed>: empties the work folder, generates the
# sample in it and links the tool wrappers (scripts/tool-hook.sh). Sets work
# (absolute), state (the wrappers' folder of counts and orders) and hooked
# (the environment of a run through the wrappers).
prepare() {
    rm -rf -- "$1"
    mkdir -p -- "$1"
    work=$(cd "$1" && pwd)
    sample_create "$work" "$2" "$3"
    state=$work/hook
    make_wrappers "$work/wrappers" "$root/scripts/tool-hook.sh"
    hooked=(TOOLHOOK_STATE="$state" TOOLHOOK_PATH="$PATH" PATH="$work/wrappers:$PATH")
}

# sample_create <work folder> <N> <seed>: generates the sample into
# <work>/sample and keeps what a run changes (everything but the bundle) in
# <work>/pristine. The sample keeps its place: its rows hold its paths.
sample_create() {
    local work=$1 n=$2 seed=$3
    SAMPLE=$work/sample
    PRISTINE=$work/pristine
    rm -rf -- "$SAMPLE" "$PRISTINE"
    mkdir -p -- "$work"
    "$GEN" "$SAMPLE" "$n" "$seed" >"$work/gen.log" 2>&1 || {
        echo "sample generation failed (see $work/gen.log)" >&2
        return 1
    }
    sample_snapshot
    BUNDLE_STAMP=$(find "$SAMPLE/bundle" -printf '%P %s %T@\n' | sort)
}

# sample_snapshot: keeps the sample as it is now (everything but the bundle)
# as the state that sample_restore puts back.
sample_snapshot() {
    rm -rf -- "$PRISTINE"
    mkdir -p -- "$PRISTINE"
    local entry
    for entry in "$SAMPLE"/* "$SAMPLE"/.[!.]*; do
        [ -e "$entry" ] || continue
        [ "${entry##*/}" = bundle ] && continue
        cp -a -- "$entry" "$PRISTINE/"
    done
}

# sample_restore: the sample as it was generated (the bundle is never written).
sample_restore() {
    local entry
    for entry in "$SAMPLE"/* "$SAMPLE"/.[!.]*; do
        [ -e "$entry" ] || continue
        [ "${entry##*/}" = bundle ] && continue
        rm -rf -- "$entry"
    done
    cp -a -- "$PRISTINE"/. "$SAMPLE"/
}

bundle_unchanged() {
    [ "$(find "$SAMPLE/bundle" -printf '%P %s %T@\n' | sort)" = "$BUNDLE_STAMP" ]
}

# The sample's settings (FWR_ROOT, FWR_TEMP_BASE, SAMPLE_DB, SAMPLE_LOC, SAMPLE_BL).
sample_env() {
    set -a
    # shellcheck disable=SC1091
    . "$SAMPLE/sample.env"
    set +a
}

# run_worker [env assignments...]: one run in the foreground; its exit
# status is returned, its output goes to $SAMPLE/../worker.out.
run_worker() {
    (sample_env; env "$@" "$BLPROC" "$SAMPLE_DB" "$SAMPLE_LOC" "$SAMPLE_BL") \
        >>"$SAMPLE/../worker.out" 2>&1
}

# start_worker <pid file> [env assignments...]: one run in the background,
# in a session of its own; the pid file holds the worker's pid (which is
# also the session's id) before it starts. Sets WORKER_PID (to wait for).
start_worker() {
    local pidfile=$1
    shift
    rm -f -- "$pidfile"
    (
        sample_env
        exec env "$@" setsid -w sh -c 'echo $$ >"$0"; exec "$@"' "$pidfile" \
            "$BLPROC" "$SAMPLE_DB" "$SAMPLE_LOC" "$SAMPLE_BL"
    ) >>"$SAMPLE/../worker.out" 2>&1 &
    WORKER_PID=$!
    local i
    for i in $(seq 1 500); do
        [ -s "$pidfile" ] && break
        sleep 0.01
    done
}

# session_members <sid>: the pids of the processes in the session (from
# /proc: the session is the fourth field after the command's closing ")").
session_members() {
    local stat line fields
    for stat in /proc/[0-9]*/stat; do
        line=$(cat "$stat" 2>/dev/null) || continue
        read -r -a fields <<<"${line##*) }"
        [ "${fields[3]:-}" = "$1" ] || continue
        stat=${stat#/proc/}
        echo "${stat%/stat}"
    done
}

# end_session <pid file>: kills what is left of a killed worker's session
# (package tools it had started), by pid, and waits until they are gone.
end_session() {
    local sid pids i
    sid=$(cat "$1" 2>/dev/null) || return 0
    [ -n "$sid" ] || return 0
    for i in $(seq 1 100); do
        pids=$(session_members "$sid")
        [ -n "$pids" ] || return 0
        for pid in $pids; do kill -KILL "$pid" 2>/dev/null || true; done
        sleep 0.05
    done
}


baseline_status() {
    (sample_env; sqlite3 -batch -noheader "$SAMPLE_DB" \
        "SELECT status_h_STRING FROM CBaseLineData WHERE bundle_id_h_STRING = '$SAMPLE_BL'")
}

# check_intact <label>: PRAGMA integrity_check says "ok"; prints what it
# says otherwise, false then.
check_intact() {
    local integrity
    integrity=$(sqlite3 -batch -noheader "$SAMPLE/engine.db" "PRAGMA integrity_check" 2>&1) || true
    [ "$integrity" = ok ] && return 0
    echo "$1: integrity_check: $integrity"
    return 1
}

# check_stored <label>: the database file is intact and holds no partial
# record tree. Prints what is wrong; false then.
check_stored() {
    local label=$1 out
    check_intact "$label" || return 1
    if ! out=$(bash "$root/scripts/consistency.sh" "$SAMPLE/engine.db" 2>&1); then
        echo "$label: consistency:"
        printf '%s\n' "$out" | head -20 | sed 's/^/    /'
        return 1
    fi
}

# dump <file>: the canonical dump of the sample's database.
dump() { bash "$root/scripts/canonical-dump.sh" "$SAMPLE/engine.db" >"$1"; }

# same_dump <label> <reference> <file>: prints the first differences.
same_dump() {
    if ! cmp -s -- "$2" "$3"; then
        echo "$1: the stored rows differ from an uninterrupted run:"
        diff -- "$2" "$3" | head -20 | cut -c1-300 | sed 's/^/    /'
        return 1
    fi
}

# make_wrappers <folder> <wrapper script>: one link per wrapped tool.
make_wrappers() {
    local dir=$1 script=$2 tool
    mkdir -p -- "$dir"
    for tool in "${WRAPPED_TOOLS[@]}"; do
        ln -sf -- "$script" "$dir/$tool"
    done
}

now_ms() { date +%s%3N; }
# The wrappers' state folder emptied, its call count at 0.
reset_state() { rm -rf -- "$state"; mkdir -p -- "$state"; echo 0 >"$state/count"; }
