#!/usr/bin/env bash
# Generates a sample baseline at a "remote_only" location for the worker:
#
#   scripts/gen-sample.sh <dir> <N> [seed]
#
# <dir> (missing or empty) receives:
#   engine.db    every table (made by running the worker once on the fresh
#                file), the baseline SAMPLE_BL ("inventory_needed", bundle
#                folder <dir>/bundle, comp_list = every package file name), its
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
# The worker creates every table on its first start (the baseline does not exist yet).
FWR_ROOT="$dir/root" FWR_TEMP_BASE="$dir/tmp" "$blproc" "$db" SAMPLE_LOC SAMPLE_BL >/dev/null 2>&1 || true
# That run leaves its logs; the sample starts without them.
rm -rf -- "$dir/tmp" && mkdir -p -- "$dir/tmp"

sql() { printf "'%s'" "${1//\'/\'\'}"; }   # a text as an SQL literal
comp_list=$(awk 'NR > 1 { printf "|$|" } { printf "%s", $0 }' "$dir/comp_list")
sqlite3 "$db" <<SQL
BEGIN;
INSERT INTO CBaseLineData (bundle_id_h_STRING, location_id_h_STRING, name_h_STRING,
  bundle_location_h_STRING, status_h_STRING, comp_list_h_STRINGLIST,
  missing_component_list_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('SAMPLE_BL', 'SAMPLE_LOC', 'Sample baseline', $(sql "$dir/bundle"), 'inventory_needed',
  $(sql "$comp_list"), '', -1, '');
INSERT INTO CBaseLineLocationTable (locationid_h_STRING, location_h_STRING, sessionid_h_STRING,
  location_type_h_STRING, working_location_h_STRING, importconfig_location_h_STRING,
  filter_os_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('SAMPLE_LOC', 'https://downloads.sample.invalid/repo/sample', 'sample-session', 'remote_only',
  $(sql "$dir/manifest"), $(sql "$dir/import"), 'linux|$|VMware', -1, '');
INSERT INTO CStatus (object_id_h_STRING, object_session_h_STRING, command_name_h_STRING,
  command_status_h_STRING, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('SAMPLE_LOC/SAMPLE_BL', 'sample-session', 'inventory', 'queued', -1, '');
COMMIT;
SQL
rm -f -- "$dir/comp_list"

shq() { printf "'%s'" "${1//\'/\'\\\'\'}"; }   # a text as a shell word
{
    printf 'FWR_ROOT=%s\n' "$(shq "$dir/root")"
    printf 'FWR_TEMP_BASE=%s\n' "$(shq "$dir/tmp")"
    printf 'SAMPLE_DB=%s\n' "$(shq "$db")"
    printf 'SAMPLE_LOC=SAMPLE_LOC\nSAMPLE_BL=SAMPLE_BL\n'
} >"$dir/sample.env"
