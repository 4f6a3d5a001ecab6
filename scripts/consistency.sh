#!/usr/bin/env bash
# Checks that an engine database holds no partial record tree:
#   - every link row (<table>_polymorphic) names a parent row in <table> and a
#     child row in the table named by child_type;
#   - every row attached to a parent (attachable_id > 0, attachable_type set)
#     has that parent and the link row between the two;
#   - every component has a cross-reference row (same component id).
# Prints one line per violation and exits 1 when it printed anything, 0 when
# the database is consistent, 2 when the database cannot be read.
#
#   scripts/consistency.sh <engine.db>
set -euo pipefail
db=${1:?usage: consistency.sh <engine.db>}
[ -f "$db" ] || { echo "no database at $db" >&2; exit 2; }

q() { sqlite3 -batch -noheader "file:$db?mode=ro" "$@"; }
lit() { printf "'%s'" "${1//\'/\'\'}"; }   # an SQL text literal
ident() { printf '"%s"' "${1//\"/\"\"}"; }   # an SQL identifier

tables=$(q "SELECT name FROM sqlite_master WHERE type = 'table'") || exit 2
has_table() { grep -qxF -- "$1" <<<"$tables"; }
has_column() { q "SELECT 1 FROM pragma_table_info($(lit "$1")) WHERE name = $(lit "$2")" | grep -q 1; }

sql=""
add() { sql+="$1"$'\n'; }

while IFS= read -r link; do
    [ -n "$link" ] || continue
    parent=${link%_polymorphic}
    has_table "$parent" || { echo "link table $link without table $parent"; continue; }
    add "SELECT 'link row ' || p.h_id || ' of $link: parent $parent ' || p.parent_id || ' missing'
           FROM $(ident "$link") p WHERE NOT EXISTS
           (SELECT 1 FROM $(ident "$parent") t WHERE t.h_id_h_LONGLONG = p.parent_id);"
    while IFS= read -r child; do
        [ -n "$child" ] || continue
        if ! has_table "$child"; then
            echo "link rows of $link name the unknown table $child"
            continue
        fi
        add "SELECT 'link row ' || p.h_id || ' of $link: child $child ' || p.child_id || ' missing'
               FROM $(ident "$link") p WHERE p.child_type = $(lit "$child") AND NOT EXISTS
               (SELECT 1 FROM $(ident "$child") c WHERE c.h_id_h_LONGLONG = p.child_id);"
    done < <(q "SELECT DISTINCT child_type FROM $(ident "$link")")
done < <(grep '_polymorphic$' <<<"$tables" || true)

while IFS= read -r table; do
    [ -n "$table" ] && [[ $table != *_polymorphic ]] || continue
    has_column "$table" attachable_id_h_LONGLONG || continue
    has_column "$table" attachable_type_h_STRING || continue
    while IFS= read -r parent; do
        [ -n "$parent" ] || continue
        if ! has_table "$parent" || ! has_table "${parent}_polymorphic"; then
            echo "rows of $table are attached to the unknown table $parent"
            continue
        fi
        add "SELECT '$table ' || c.h_id_h_LONGLONG || ': parent $parent ' || c.attachable_id_h_LONGLONG || ' missing'
               FROM $(ident "$table") c WHERE c.attachable_type_h_STRING = $(lit "$parent")
               AND c.attachable_id_h_LONGLONG > 0 AND NOT EXISTS
               (SELECT 1 FROM $(ident "$parent") t WHERE t.h_id_h_LONGLONG = c.attachable_id_h_LONGLONG);"
        add "SELECT '$table ' || c.h_id_h_LONGLONG || ': no link row to $parent ' || c.attachable_id_h_LONGLONG
               FROM $(ident "$table") c WHERE c.attachable_type_h_STRING = $(lit "$parent")
               AND c.attachable_id_h_LONGLONG > 0 AND NOT EXISTS
               (SELECT 1 FROM $(ident "${parent}_polymorphic") p WHERE p.parent_id = c.attachable_id_h_LONGLONG
                AND p.child_id = c.h_id_h_LONGLONG AND p.child_type = $(lit "$table"));"
    done < <(q "SELECT DISTINCT attachable_type_h_STRING FROM $(ident "$table")
                WHERE attachable_id_h_LONGLONG > 0 AND attachable_type_h_STRING <> ''")
done <<<"$tables"

if has_table CComponent && has_table CBaseLineComponentXRef; then
    add "SELECT 'component ' || c.h_id_h_LONGLONG || ' (' || c.component_file_name_h_STRING
               || ') without cross-reference row'
           FROM CComponent c WHERE NOT EXISTS
           (SELECT 1 FROM CBaseLineComponentXRef x WHERE x.component_id_h_STRING = c.component_id_h_STRING);"
fi

out=$(q <<<"$sql") || exit 2
[ -z "$out" ] || { printf '%s\n' "$out"; exit 1; }
exit 0
