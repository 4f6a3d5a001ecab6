#!/usr/bin/env bash
# Generates a sample baseline at a "remote_only" location for the worker:
#
#   scripts/gen-sample.sh <dir> <N> [seed]
#
# <dir> (missing or empty) receives:
#   engine.db    every table (made by running the worker once on the fresh
#                file) and the rows of scripts/inventory-rows.sh: the baseline
#                SAMPLE_BL ("inventory_needed", bundle folder <dir>/bundle,
#                comp_list = every package file name), its
#                location SAMPLE_LOC ("remote_only", working location
#                <dir>/manifest, import-config location <dir>/import) and the
#                run's status row ("SAMPLE_LOC/SAMPLE_BL", "queued");
#   bundle/      N packages (about 40 % RPM, 25 % DEB, the rest .fwpkg, .zip and
#                .fpexe) and one VMware bundle, each with its own component id;
#   manifest/    meta-ja.xml, meta-cn.xml, revision_history-ja.xml,
#                revision_history-cn.xml, system.xml, device.xml (one element a
#                line) describing every package; with SAMPLE_PRIMARY=1 also
#                primary.xml, the repository metadata of the RPMs;
#   import/      <id>_conf folders of the configurable components;
#   root/, tmp/  the worker's FWR_ROOT and FWR_TEMP_BASE;
#   sample.env   FWR_ROOT, FWR_TEMP_BASE, SAMPLE_DB, SAMPLE_LOC, SAMPLE_BL.
# A run: ( set -a; . <dir>/sample.env; "$BLPROC" "$SAMPLE_DB" "$SAMPLE_LOC" "$SAMPLE_BL" )
#
# The same arguments give the same files (names, versions and ids are invented
# from the seed; time stamps are fixed). Environment: BLPROC (the worker,
# default <repo>/build/blproc), FWR_SAMPLE_CACHE (RPM and DEB build cache,
# default <repo>/build/sample-cache), JOBS (parallel package builds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/inventory-rows.sh"
usage() { echo "usage: gen-sample.sh <dir> <N> [seed]" >&2; exit 2; }
[ $# -ge 2 ] && [ $# -le 3 ] || usage
dir=$1 count=$2 seed=${3:-1}
[[ $count =~ ^[0-9]+$ ]] || usage
[[ $seed =~ ^[A-Za-z0-9._-]+$ ]] || { echo "gen-sample: the seed is letters, digits, '.', '_' or '-'" >&2; exit 2; }
blproc=${BLPROC:-$root/build/blproc}
cache=${FWR_SAMPLE_CACHE:-$root/build/sample-cache}
jobs=${JOBS:-$(nproc)}
export LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=1700000000

[ -x "$blproc" ] || { echo "gen-sample: no worker at $blproc (build it or set BLPROC)" >&2; exit 1; }
if [ -e "$dir" ] && [ -n "$(ls -A -- "$dir")" ]; then
    echo "gen-sample: $dir is not empty" >&2
    exit 1
fi
mkdir -p -- "$dir" "$cache"
dir=$(cd -- "$dir" && pwd)
cache=$(cd -- "$cache" && pwd)
mkdir -p -- "$dir/root" "$dir/tmp"

python3 "$root/scripts/gen-sample.py" "$dir" "$count" "$seed" "$cache" "$jobs"

db="$dir/engine.db"
create_tables "$blproc" "$db" || exit 1
comp_list=$(awk 'NR > 1 { printf "|$|" } { printf "%s", $0 }' "$dir/comp_list")
write_inventory_rows "$db" SAMPLE_LOC SAMPLE_BL 'Sample baseline' "$dir/bundle" "$comp_list" \
    'https://downloads.sample.invalid/repo/sample' sample-session "$dir/manifest" "$dir/import" \
    'linux|$|VMware'
rm -f -- "$dir/comp_list"

shq() { printf "'%s'" "${1//\'/\'\\\'\'}"; }   # a text as a shell word
{
    printf 'FWR_ROOT=%s\n' "$(shq "$dir/root")"
    printf 'FWR_TEMP_BASE=%s\n' "$(shq "$dir/tmp")"
    printf 'SAMPLE_DB=%s\n' "$(shq "$db")"
    printf 'SAMPLE_LOC=SAMPLE_LOC\nSAMPLE_BL=SAMPLE_BL\n'
} >"$dir/sample.env"
