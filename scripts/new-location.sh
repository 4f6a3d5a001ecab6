#!/usr/bin/env bash
# Writes the rows of one inventory of a folder of packages into a new or an
# existing engine database, as the engine writes them before it starts the
# worker:
#
#   scripts/new-location.sh <db> <bundle folder> [working folder]
#
# <db>              the database file; a new one (or one without the engine's
#                   tables) first gets every table, made by running the worker
#                   once on it;
# <bundle folder>   the folder of the packages: every file in it (not below it)
#                   whose name ends in .rpm, .deb, .fwpkg, .zip, .fpexe or .exe
#                   (any case) goes into the baseline's component list;
# [working folder]  the location's working folder (its manifest, if any, and
#                   the run's folders); created when missing; default: the
#                   folder work-<location id> beside the database.
#
# Every value goes into the SQL as a quoted literal (scripts/inventory-rows.sh,
# shared with gen-sample.sh); the test of the ids and the rows are one write
# transaction.
#
# Rows written: the baseline <BASELINE_ID> ("inventory_needed"), its location
# <LOCATION_ID> ("remote_only") and the run's status row
# ("<LOCATION_ID>/<BASELINE_ID>", "queued"). The ids default to the bundle
# folder's name followed by _LOC and _BL (other characters than letters,
# digits, '.', '_' and '-' become '_'); ids that the database holds already
# are refused and nothing is written. Environment: LOCATION_ID, BASELINE_ID,
# BLPROC (the worker, default <repo>/build/blproc; needed for a new database).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/inventory-rows.sh"
fail() { echo "new-location: $*" >&2; exit 1; }
[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: new-location.sh <db> <bundle folder> [working folder]" >&2; exit 2; }
db=$1 bundle=$2 work=${3:-}
blproc=${BLPROC:-$root/build/blproc}
command -v sqlite3 >/dev/null || fail "needs sqlite3"

[ -d "$bundle" ] || fail "no folder $bundle"
bundle=$(cd -- "$bundle" && pwd)

plain() { local t=${1//[^A-Za-z0-9._-]/_}; printf '%s' "${t:-packages}"; }
name=$(basename -- "$bundle")
location_id=${LOCATION_ID:-$(plain "$name")_LOC}
baseline_id=${BASELINE_ID:-$(plain "$name")_BL}
for id in "$location_id" "$baseline_id"; do
    case $id in ''|.|..|*/*) fail "an id is a plain file name: [$id]" ;; esac
done

# The component list: the package files, in the order of their names.
files=()
shopt -s nullglob nocaseglob
for path in "$bundle"/*.rpm "$bundle"/*.deb "$bundle"/*.fwpkg "$bundle"/*.zip "$bundle"/*.fpexe "$bundle"/*.exe; do
    [ -f "$path" ] && files+=("${path##*/}")
done
shopt -u nullglob nocaseglob
[ ${#files[@]} -gt 0 ] || fail "no packages (.rpm, .deb, .fwpkg, .zip, .fpexe, .exe) in $bundle"
mapfile -d '' -t files < <(printf '%s\0' "${files[@]}" | LC_ALL=C sort -z -u)
comp_list=
for file in "${files[@]}"; do
    case $file in *'|$|'*) fail "the file name [$file] holds the list separator |\$|; rename it" ;; esac
    comp_list+=${comp_list:+|\$|}$file
done

mkdir -p -- "$(dirname -- "$db")"
db=$(cd -- "$(dirname -- "$db")" && pwd)/$(basename -- "$db")
if [ ! -s "$db" ] || ! sqlite3 "$db" "SELECT count(*) FROM CBaseLineData;" >/dev/null 2>&1; then
    [ -x "$blproc" ] || fail "no worker at $blproc to make the tables (build it or set BLPROC)"
    create_tables "$blproc" "$db" || exit 1
fi

work=${work:-$(dirname -- "$db")/work-$location_id}
case $work in /*) ;; *) work=$PWD/$work ;; esac

# The location's own address is not read by the inventory: the bundle folder
# stands for it, and the location id for the session.
if ! err=$(write_inventory_rows "$db" "$location_id" "$baseline_id" "$name" "$bundle" "$comp_list" \
        "$bundle" "$location_id" "$work" '' '' 2>&1 >/dev/null); then
    case $err in
        *location_id_taken*) fail "location $location_id is in $db already; name another with LOCATION_ID= and BASELINE_ID=" ;;
        *) fail "the rows were not written: $err" ;;
    esac
fi
mkdir -p -- "$work"

shq() { printf "'%s'" "${1//\'/\'\\\'\'}"; }   # a text as a shell word
echo "Wrote location $location_id, baseline $baseline_id (${#files[@]} packages of $bundle) into $db;"
echo "working folder $work. Run the inventory:"
echo "  $(shq "$blproc") $(shq "$db") $(shq "$location_id") $(shq "$baseline_id")"
