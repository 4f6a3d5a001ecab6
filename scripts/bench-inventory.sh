#!/usr/bin/env bash
# Inventory benchmark: the worker against the external tools alone.
#
#   scripts/bench-inventory.sh [N ...]        (default: 100 1000 10000)
#
# For every N, on tmpfs and on disk: generates a sample of N packages
# (scripts/gen-sample.sh), runs the worker once with tool wrappers first on
# PATH that record every command it starts (tool, arguments, working folder,
# standard input, start and end), then on a fresh copy of the sample runs the
# worker alone (the measured run), and on another fresh copy replays the
# recorded commands without the worker (the floor: same order, commands that
# overlapped in the run overlapping again), and then runs the query floor:
# the package queries alone, one a package, two at a time (`xargs -P 2` of
# one `dpkg-deb -f` per DEB for its Provides, Depends and Pre-Depends and one
# `rpm -qp --provides --requires` per RPM, in the bundle's order). A round is
# one worker run, the replay and the query floor right after it, and the
# ratios of the worker to each; the row gives the medians over the rounds of
# wall time and peak memory (the largest process: RUSAGE_CHILDREN maxrss) of
# the worker and the replay, the median and the range of the rounds' ratios
# to the replay, the query floor's median time and the median of the
# worker's ratios to it, the cost per component, and the database commits of
# the worker per stored component (each one a sync of its log), and the
# number of replayed commands that ended otherwise than in the recorded run
# or could not be started (differs, over all rounds; when it is not 0 the
# replay's figures are given as "invalid" and the call fails).
#
# Environment:
#   BUILD_DIR          build folder (default <repo>/build); the worker and the
#                      measuring program are taken from there
#   BLPROC, INVENTORY_BENCH   the worker and bench/inventory_bench, if elsewhere
#   FWR_BENCH_FS       "tmpfs disk" (default), or one of them
#   FWR_BENCH_TMPFS    tmpfs folder (default /dev/shm; by default the tmpfs
#                      rows are left out when it is not a writable tmpfs)
#   FWR_BENCH_DISK     disk folder (default <build>/bench-inventory)
#   FWR_BENCH_ROUNDS   rounds (worker run, then replay) per row (default 3;
#                      FWR_BENCH_REPEAT is read when it is not set)
#   FWR_BENCH_TOOLS=1  also prints the time per tool of every recorded run
#   FWR_BENCH_KEEP=1   keeps the samples, records and logs
#   FWR_SAMPLE_CACHE, JOBS   passed to gen-sample.sh
# Exits 1 when a run fails (the worker does not end "inventory_completed",
# a replayed command ends otherwise than in the run, or a step cannot be
# taken).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
build=${BUILD_DIR:-$root/build}
blproc=${BLPROC:-$build/blproc}
bench=${INVENTORY_BENCH:-$build/bench/inventory_bench}
filesystems=${FWR_BENCH_FS:-tmpfs disk}
tmpfs_given=${FWR_BENCH_FS:+1}
rounds=${FWR_BENCH_ROUNDS:-${FWR_BENCH_REPEAT:-3}}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1000 10000)

die() { echo "bench-inventory: $*" >&2; exit 1; }
note() { echo "bench-inventory: $*" >&2; }
for n in "${sizes[@]}"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || die "N must be a positive number: $n"
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || die "FWR_BENCH_ROUNDS must be a positive number"
[ -x "$blproc" ] || die "no worker at $blproc (run scripts/build.sh or set BLPROC)"
[ -x "$bench" ] || die "no measuring program at $bench (run scripts/build.sh or set INVENTORY_BENCH)"
command -v sqlite3 >/dev/null || die "sqlite3 is missing (scripts/setup.sh installs it)"
export BLPROC=$blproc

# The folder of each file system, a fresh one for this call below it.
declare -A fsroot
for fs in $filesystems; do
    case $fs in
    tmpfs)
        base=${FWR_BENCH_TMPFS:-/dev/shm}
        if [ "$(stat -f -c %T -- "$base" 2>/dev/null)" != tmpfs ] || [ ! -w "$base" ]; then
            # Asked for by name it must be there; by default it is left out.
            [ -z "$tmpfs_given$FWR_BENCH_TMPFS" ] || die "$base is not a writable tmpfs (set FWR_BENCH_TMPFS)"
            note "$base is not a writable tmpfs: the tmpfs rows are left out"
            filesystems=${filesystems//tmpfs/}
            continue
        fi
        ;;
    disk) base=${FWR_BENCH_DISK:-$build/bench-inventory} ;;
    *) die "unknown file system '$fs' in FWR_BENCH_FS (tmpfs, disk)" ;;
    esac
    mkdir -p -- "$base"
    fsroot[$fs]=$(mktemp -d -- "$base/fwr-bench-inventory.XXXXXX")
done
cleanup() {
    if [ "${FWR_BENCH_KEEP:-0}" = 1 ]; then
        note "kept: ${fsroot[*]}"
    else
        for dir in "${fsroot[@]}"; do rm -rf -- "$dir"; done
    fi
}
trap cleanup EXIT

# Tool wrappers: links to the measuring program named like the tools.
filesystems=$(echo $filesystems)
[ -n "$filesystems" ] || die "no file system to measure on"
first=${fsroot[${filesystems%% *}]}
wrap=$first/wrappers
mkdir -p -- "$wrap/path"
for tool in sh bash dash rpm rpm2cpio cpio dpkg-deb dpkg dpkg-query strings grep egrep \
            tar gzip xz zstd unzip ar wget curl df sed awk find file; do
    ln -s -- "$bench" "$wrap/path/$tool"
done

value() {   # <key> <line of key=value words>
    local word
    for word in $2; do
        [ "${word%%=*}" = "$1" ] && { echo "${word#*=}"; return; }
    done
    echo "?"
}
status_of() {   # <database>
    sqlite3 "$1" "SELECT status_h_STRING FROM CBaseLineData WHERE bundle_id_h_STRING = 'SAMPLE_BL';"
}
components_of() {   # <database>
    sqlite3 "$1" "SELECT count(*) FROM CComponent;"
}
fresh() {   # <row folder>: the sample again as generated
    rm -rf -- "$1/sample"
    cp -a -- "$1/pristine" "$1/sample"
}
run_worker() {   # <row folder> <log> [run options]: prints the measurement
    local dir=$1 log=$2
    shift 2
    (
        set -a
        . "$dir/sample/sample.env"
        set +a
        "$bench" run --log "$log" "$@" -- "$blproc" "$SAMPLE_DB" "$SAMPLE_LOC" "$SAMPLE_BL"
    )
}
median() {   # <number> ...: the median (of an even count, the mean of the middle two)
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
extreme() {   # <min|max> <number> ...
    local which=$1
    shift
    printf '%s\n' "$@" | sort -g | if [ "$which" = min ]; then head -n 1; else tail -n 1; fi
}
commits_of() {   # <log>: the commits the worker reported at the end of its run
    sed -n 's/.*PERF :: Database commits of the process = \[\([0-9]*\)\].*/\1/p' -- "$1" | tail -n 1
}
mib() { awk -v kb="$1" 'BEGIN { printf "%.0f", kb / 1024 }'; }
query_floor() {   # <row folder>: prints the measurement of the query floor
    (
        cd -- "$1/sample/bundle"
        "$bench" run -- "$(command -v bash)" -c 'find . -maxdepth 1 -type f \( -name "*.deb" -o -name "*.rpm" \) |
            sort | tr "\n" "\0" | xargs -0 -r -P 2 -n 1 sh -c '"'"'case $1 in
                *.deb) DPKG_DEB_THREADS_MAX=1 LC_ALL=C dpkg-deb -f -- "$1" Provides Depends Pre-Depends ;;
                *) rpm -qp --nomanifest --provides --requires -- "$1" ;;
            esac >/dev/null'"'"' _'
    )
}

# The table on standard output, a row as soon as it is measured (progress
# notes go to standard error).
printf '%-6s %-5s %6s %9s %9s %6s %11s %9s %7s %10s %9s %11s %10s %9s %9s %6s %7s\n' \
    N fs rounds worker_s floor_s ratio ratio_range qfloor_s qratio worker_MiB floor_MiB \
    worker_ms/c floor_ms/c own_ms/c commits/c cmds differs
failed=0
for n in "${sizes[@]}"; do
    for fs in $filesystems; do
        dir=${fsroot[$fs]}/n$n
        mkdir -p -- "$dir"
        note "N=$n on $fs: generating the sample in $dir"
        if ! bash "$root/scripts/gen-sample.sh" "$dir/sample" "$n" >"$dir/gen.log" 2>&1; then
            cat -- "$dir/gen.log" >&2
            die "the sample of N=$n could not be generated"
        fi
        cp -a -- "$dir/sample" "$dir/pristine"

        note "N=$n on $fs: recorded run"
        run_worker "$dir" "$dir/record-run.log" \
            --record "$dir/record.tsv" --wrappers "$wrap/path" >"$dir/record-run.out"
        recorded=$(status_of "$dir/sample/engine.db")
        expected=$(components_of "$dir/sample/engine.db")
        if [ "$recorded" != inventory_completed ]; then
            note "N=$n on $fs: the recorded run ended '$recorded'"
            failed=1
            continue
        fi
        [ -s "$dir/record.tsv" ] || { note "N=$n on $fs: no tool command was recorded"; failed=1; continue; }
        [ "${FWR_BENCH_TOOLS:-0}" = 1 ] && "$bench" tools "$dir/record.tsv" >&2

        walls=() floors=() ratios=() qfloors=() qratios=() worker_kb=() floor_kb=() commits=()
        cmds="?" differing=0
        for ((i = 1; i <= rounds; i++)); do
            note "N=$n on $fs: round $i of $rounds: worker run"
            fresh "$dir"
            line=$(run_worker "$dir" "$dir/run.log")
            status=$(status_of "$dir/sample/engine.db")
            count=$(components_of "$dir/sample/engine.db")
            if [ "$status" != inventory_completed ] || [ "$count" != "$expected" ]; then
                note "N=$n on $fs: the worker run ended '$status' with $count components ($expected expected)"
                failed=1
                continue 2
            fi
            made=$(commits_of "$dir/sample/tmp/fwr/baseline/baseline_app.log")
            [ -n "$made" ] && [ "$count" -gt 0 ] &&
                commits+=("$(awk -v c="$made" -v k="$count" 'BEGIN { print c / k }')")

            note "N=$n on $fs: round $i of $rounds: replay without the worker"
            fresh "$dir"
            rc=0
            fline=$("$bench" replay "$dir/record.tsv" 2>"$dir/replay.err") || rc=$?
            [ -s "$dir/replay.err" ] && cat -- "$dir/replay.err" >&2
            differs=$(value status_differs "$fline")
            unstarted=$(value not_started "$fline")
            if [ "$rc" -gt 1 ] || ! [[ $differs =~ ^[0-9]+$ && $unstarted =~ ^[0-9]+$ ]]; then
                note "N=$n on $fs: the replay failed"
                failed=1
                continue 2
            fi
            if [ "$rc" != 0 ] || [ "$differs" != 0 ] || [ "$unstarted" != 0 ]; then
                # The floor is then no replay of the run: the row is given
                # with its replay figures marked invalid, and the call fails.
                note "N=$n on $fs: round $i: $differs replayed commands ended otherwise than in the run, $unstarted were not started"
                differing=$((differing + differs + unstarted))
                [ "$differing" -gt 0 ] || differing=1
                failed=1
            fi
            note "N=$n on $fs: round $i of $rounds: query floor"
            qline=$(query_floor "$dir")
            [ "$(value exit "$qline")" = 0 ] || { note "N=$n on $fs: the query floor failed"; failed=1; }
            ws=$(value wall_s "$line")
            fl=$(value wall_s "$fline")
            qf=$(value wall_s "$qline")
            walls+=("$ws")
            floors+=("$fl")
            qfloors+=("$qf")
            ratios+=("$(awk -v w="$ws" -v f="$fl" 'BEGIN { print (f > 0 ? w / f : 0) }')")
            qratios+=("$(awk -v w="$ws" -v f="$qf" 'BEGIN { print (f > 0 ? w / f : 0) }')")
            worker_kb+=("$(value maxrss_kb "$line")")
            floor_kb+=("$(value maxrss_kb "$fline")")
            cmds=$(value commands "$fline")
        done

        awk -v n="$n" -v fs="$fs" -v rounds="$rounds" -v ws="$(median "${walls[@]}")" \
            -v fl="$(median "${floors[@]}")" -v ratio="$(median "${ratios[@]}")" \
            -v lo="$(extreme min "${ratios[@]}")" -v hi="$(extreme max "${ratios[@]}")" \
            -v qf="$(median "${qfloors[@]}")" -v qratio="$(median "${qratios[@]}")" \
            -v wm="$(mib "$(median "${worker_kb[@]}")")" -v fm="$(mib "$(median "${floor_kb[@]}")")" \
            -v cc="$(median "${commits[@]}")" -v cmds="$cmds" -v differs="$differing" 'BEGIN {
                # A replay in which a command ended otherwise than in the run
                # measured something else: its figures are not given.
                if (differs > 0) {
                    fls = ratios = range = fms = flc = own = "invalid"
                } else {
                    fls = sprintf("%.2f", fl); ratios = sprintf("%.2f", ratio)
                    range = sprintf("%.2f-%.2f", lo, hi); fms = fm
                    flc = sprintf("%.2f", fl * 1000 / n); own = sprintf("%.2f", (ws - fl) * 1000 / n)
                }
                printf "%-6s %-5s %6s %9.2f %9s %6s %11s %9.2f %7.2f %10s %9s %11.2f %10s %9s %9.2f %6s %7s\n",
                    n, fs, rounds, ws, fls, ratios, range, qf, qratio, wm, fms,
                    ws * 1000 / n, flc, own, cc, cmds, differs }'
        [ "${FWR_BENCH_KEEP:-0}" = 1 ] || rm -rf -- "$dir"
    done
done
exit $failed
