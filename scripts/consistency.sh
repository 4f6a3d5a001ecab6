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
exec python3 - "$db" <<'PY'
import sqlite3
import sys
import urllib.parse

path = sys.argv[1]
try:
    con = sqlite3.connect("file:" + urllib.parse.quote(path) + "?mode=ro", uri=True)
    tables = {r[0] for r in con.execute("SELECT name FROM sqlite_master WHERE type = 'table'")}
except sqlite3.Error as e:
    print(f"cannot read {path}: {e}", file=sys.stderr)
    sys.exit(2)


def ident(name):
    return '"' + name.replace('"', '""') + '"'


def columns(table):
    return {r[1] for r in con.execute(f"SELECT * FROM pragma_table_info(?)", (table,))}


out = []
try:
    for link in sorted(t for t in tables if t.endswith("_polymorphic")):
        parent = link[: -len("_polymorphic")]
        if parent not in tables:
            out.append(f"link table {link} without table {parent}")
            continue
        for (h,) in con.execute(
                f"SELECT p.h_id FROM {ident(link)} p WHERE NOT EXISTS "
                f"(SELECT 1 FROM {ident(parent)} t WHERE t.h_id_h_LONGLONG = p.parent_id)"):
            pid = con.execute(f"SELECT parent_id FROM {ident(link)} WHERE h_id = ?", (h,)).fetchone()[0]
            out.append(f"link row {h} of {link}: parent {parent} {pid} missing")
        for (child,) in con.execute(f"SELECT DISTINCT child_type FROM {ident(link)}").fetchall():
            if child not in tables:
                out.append(f"link rows of {link} name the unknown table {child}")
                continue
            for h, cid in con.execute(
                    f"SELECT p.h_id, p.child_id FROM {ident(link)} p WHERE p.child_type = ? AND NOT EXISTS "
                    f"(SELECT 1 FROM {ident(child)} c WHERE c.h_id_h_LONGLONG = p.child_id)", (child,)):
                out.append(f"link row {h} of {link}: child {child} {cid} missing")

    for table in sorted(t for t in tables if not t.endswith("_polymorphic")):
        if not {"attachable_id_h_LONGLONG", "attachable_type_h_STRING"} <= columns(table):
            continue
        parents = con.execute(
            f"SELECT DISTINCT attachable_type_h_STRING FROM {ident(table)} "
            f"WHERE attachable_id_h_LONGLONG > 0 AND attachable_type_h_STRING <> ''").fetchall()
        for (parent,) in parents:
            if parent not in tables or parent + "_polymorphic" not in tables:
                out.append(f"rows of {table} are attached to the unknown table {parent}")
                continue
            for h, pid in con.execute(
                    f"SELECT c.h_id_h_LONGLONG, c.attachable_id_h_LONGLONG FROM {ident(table)} c "
                    f"WHERE c.attachable_type_h_STRING = ? AND c.attachable_id_h_LONGLONG > 0 AND NOT EXISTS "
                    f"(SELECT 1 FROM {ident(parent)} t WHERE t.h_id_h_LONGLONG = c.attachable_id_h_LONGLONG)",
                    (parent,)):
                out.append(f"{table} {h}: parent {parent} {pid} missing")
            for h, pid in con.execute(
                    f"SELECT c.h_id_h_LONGLONG, c.attachable_id_h_LONGLONG FROM {ident(table)} c "
                    f"WHERE c.attachable_type_h_STRING = ? AND c.attachable_id_h_LONGLONG > 0 AND NOT EXISTS "
                    f"(SELECT 1 FROM {ident(parent + '_polymorphic')} p WHERE p.parent_id = c.attachable_id_h_LONGLONG "
                    f"AND p.child_id = c.h_id_h_LONGLONG AND p.child_type = ?)", (parent, table)):
                out.append(f"{table} {h}: no link row to {parent} {pid}")

    if "CComponent" in tables and "CBaseLineComponentXRef" in tables:
        for h, name in con.execute(
                "SELECT c.h_id_h_LONGLONG, c.component_file_name_h_STRING FROM CComponent c WHERE NOT EXISTS "
                "(SELECT 1 FROM CBaseLineComponentXRef x WHERE x.component_id_h_STRING = c.component_id_h_STRING)"):
            out.append(f"component {h} ({name}) without cross-reference row")
except sqlite3.Error as e:
    print(f"cannot read {path}: {e}", file=sys.stderr)
    sys.exit(2)

for line in out:
    print(line)
sys.exit(1 if out else 0)
PY
