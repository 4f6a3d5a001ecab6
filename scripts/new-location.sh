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
#                   (any case) goes into the baseline's component list, except
#                   those the worker would refuse, each told on standard error
#                   ("left out ..."): a name holding the list separator |$|
#                   or one that is not UTF-8 (the worker's file names), a
#                   link to a folder, to a file outside the folder or to no
#                   regular file, a file that is not a regular file, empty
#                   or unreadable, a name that the worker takes for no
#                   component (.RPM in capitals, FTP*.rpm, .exe, .zip and
#                   .fpexe not starting with cp), and an .rpm or .deb whose
#                   first bytes are not those of its kind;
# [working folder]  the location's working folder (its manifest, if any, and
#                   the run's folders); created when missing; "default" (any
#                   case): the engine temp folder, as the worker reads it;
#                   without one: the folder work-<location id> beside the
#                   database.
#
# Every value goes into the SQL as a quoted literal (scripts/inventory-rows.sh,
# shared with gen-sample.sh), and is UTF-8; the test of the ids and the rows
# are one write transaction.
#
# Rows written: the baseline <BASELINE_ID> ("inventory_needed"), its location
# <LOCATION_ID> ("remote_only") and the run's status row
# ("<LOCATION_ID>/<BASELINE_ID>", "queued"). The ids default to the bundle
# folder's name followed by _LOC and _BL (other characters than letters,
# digits, '.', '_' and '-' become '_'); ids that the database holds already
# are refused and nothing is written. Environment: LOCATION_ID, BASELINE_ID,
# BLPROC (the worker, default <repo>/build/blproc; needed for a new database),
# FWR_TEMP_BASE (the temp base that the printed command of the inventory
# names, default the folder tmp beside the database).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/inventory-rows.sh"
fail() { echo "new-location: $*" >&2; exit 1; }
[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: new-location.sh <db> <bundle folder> [working folder]" >&2; exit 2; }
db=$1 bundle=$2 work=${3:-}
blproc=${BLPROC:-$root/build/blproc}
# The printed command works from any folder.
case $blproc in /*|'') ;; */*) blproc=$PWD/$blproc ;; esac
command -v sqlite3 >/dev/null || fail "needs sqlite3"

[ -d "$bundle" ] || fail "no folder $bundle"
bundle=$(cd -- "$bundle" && pwd)
bundle_real=$(cd -- "$bundle" && pwd -P)

plain() { local t=${1//[^A-Za-z0-9._-]/_}; printf '%s' "${t:-packages}"; }
name=$(basename -- "$bundle")
location_id=${LOCATION_ID:-$(plain "$name")_LOC}
baseline_id=${BASELINE_ID:-$(plain "$name")_BL}
for id in "$location_id" "$baseline_id"; do
    case $id in ''|.|..|*/*) fail "an id is a plain file name: [$id]" ;; esac
done

shq() { printf "'%s'" "${1//\'/\'\\\'\'}"; }   # a text as a shell word

# Whether a text is UTF-8: the worker reads the rows' texts as UTF-8 and names
# files by their UTF-8 bytes, in every locale, so that a name of other bytes
# (a Latin-1 "caf\xe9.deb") names no file for it.
is_utf8() {
    case $1 in *[![:ascii:]]*) ;; *) return 0 ;; esac
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1
}

# The first bytes of a file as hex digits.
head_hex() { head -c "$2" -- "$1" | od -An -v -tx1 | tr -d ' \n'; }

# Why the worker would refuse the package file <path> (named <name>); nothing
# when it takes it. The worker follows a link only to a regular file of the
# bundle folder itself, takes component names by their own rule and reads no
# .rpm or .deb whose first bytes are not those of its kind.
refusal() {
    local path=$1 name=$2 target lower hex member
    case $name in *'|$|'*) echo "its name holds the list separator |\$| (rename it)"; return ;; esac
    is_utf8 "$name" || {
        echo "its name is not UTF-8, in which the worker names files (rename it)"
        return
    }
    if [ -L "$path" ]; then
        target=$(readlink -f -- "$path" 2>/dev/null) || target=
        [ -d "$target" ] && { echo "a symbolic link to a folder (the worker reads regular files only)"; return; }
        case $target in
            "$bundle_real"/*) ;;
            *) echo "a symbolic link to a file outside the folder (the worker follows no link out of it; copy the file in)"; return ;;
        esac
        [ -f "$target" ] || { echo "a symbolic link to no regular file"; return; }
    fi
    [ -f "$path" ] || { echo "not a regular file"; return; }
    [ -r "$path" ] || { echo "not readable"; return; }
    [ -s "$path" ] || { echo "empty"; return; }
    lower=${name,,}
    case $lower in
        cp*.exe|cp*.zip|cp*.fpexe|*.fwpkg|*.deb) ;;
        ftp*.rpm) echo "the worker takes no .rpm whose name starts with FTP for a component"; return ;;
        *.rpm) case $name in *.rpm) ;; *) echo "the worker takes .rpm in lower case only"; return ;; esac ;;
        *) echo "the worker takes .exe, .zip and .fpexe files only when their names start with cp"; return ;;
    esac
    case $lower in
        *.rpm)
            [ "$(head_hex "$path" 4)" = edabeedb ] || echo "not an RPM package (it has no RPM lead)" ;;
        *.deb)
            hex=$(head_hex "$path" 24)
            [ "${hex:0:16}" = 213c617263683e0a ] || { echo "not a DEB package (it is no ar archive)"; return; }
            # The first member's name, blanks and then one "/" taken off its end.
            member=${hex:16}
            while [ "${member: -2}" = 20 ]; do member=${member:0:${#member}-2}; done
            [ "${member: -2}" = 2f ] && member=${member:0:${#member}-2}
            # debian-binary
            [ "$member" = 64656269616e2d62696e617279 ] \
                || echo "not a DEB package (its first member is not debian-binary)" ;;
    esac
}

# The component list: the package files, in the order of their names.
files=()
left_out=0
shopt -s nullglob nocaseglob
candidates=("$bundle"/*.rpm "$bundle"/*.deb "$bundle"/*.fwpkg "$bundle"/*.zip "$bundle"/*.fpexe "$bundle"/*.exe)
shopt -u nullglob nocaseglob
if [ ${#candidates[@]} -gt 0 ]; then
    mapfile -d '' -t candidates < <(printf '%s\0' "${candidates[@]}" | LC_ALL=C sort -z -u)
fi
for path in "${candidates[@]}"; do
    why=$(refusal "$path" "${path##*/}")
    if [ -n "$why" ]; then
        echo "new-location: left out $(shq "${path##*/}"): $why" >&2
        left_out=$((left_out + 1))
    else
        files+=("${path##*/}")
    fi
done
[ ${#files[@]} -gt 0 ] || fail "no packages (.rpm, .deb, .fwpkg, .zip, .fpexe, .exe) that the worker takes in $bundle"
comp_list=
for file in "${files[@]}"; do
    comp_list+=${comp_list:+|\$|}$file
done

# "default" (any case) is the worker's word for the engine temp folder: it is
# written as it is and no folder of that name is made.
case ${work,,} in default) work_default=1 ;; *) work_default= ;; esac
# Every text of the rows is read as UTF-8 (the working folder's path is the
# database's folder's when none is named).
for text in "$bundle" "$location_id" "$baseline_id" "${work:-$db}"; do
    is_utf8 "$text" || fail "not UTF-8, in which the worker reads the rows: $text"
done

mkdir -p -- "$(dirname -- "$db")"
db=$(cd -- "$(dirname -- "$db")" && pwd)/$(basename -- "$db")
if [ ! -s "$db" ] || ! sqlite3 "$db" "SELECT count(*) FROM CBaseLineData;" >/dev/null 2>&1; then
    [ -x "$blproc" ] || fail "no worker at $blproc to make the tables (build it or set BLPROC)"
    create_tables "$blproc" "$db" || exit 1
fi

if [ -z "$work_default" ]; then
    work=${work:-$(dirname -- "$db")/work-$location_id}
    case $work in /*) ;; *) work=$PWD/$work ;; esac
fi

# The location's own address is not read by the inventory: the bundle folder
# stands for it, and the location id for the session.
if ! err=$(write_inventory_rows "$db" "$location_id" "$baseline_id" "$name" "$bundle" "$comp_list" \
        "$bundle" "$location_id" "$work" '' '' 2>&1 >/dev/null); then
    case $err in
        *location_id_taken*) fail "location $location_id is in $db already; name another with LOCATION_ID= and BASELINE_ID=" ;;
        *) fail "the rows were not written: $err" ;;
    esac
fi
[ -n "$work_default" ] || mkdir -p -- "$work"

temp_base=${FWR_TEMP_BASE:-$(dirname -- "$db")/tmp}
case $temp_base in /*) ;; *) temp_base=$PWD/$temp_base ;; esac
left=
[ "$left_out" -gt 0 ] && left="; $left_out left out, see above"
packages="${#files[@]} packages"
[ ${#files[@]} -eq 1 ] && packages="1 package"
echo "Wrote location $location_id, baseline $baseline_id ($packages of $bundle$left) into $db;"
if [ -n "$work_default" ]; then
    echo "working folder: the engine temp folder, $temp_base/fwr. Run the inventory (logs there):"
else
    echo "working folder $work. Run the inventory (logs in $temp_base/fwr):"
fi
echo "  FWR_TEMP_BASE=$(shq "$temp_base") $(shq "$blproc") $(shq "$db") $(shq "$location_id") $(shq "$baseline_id")"
