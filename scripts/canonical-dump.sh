#!/usr/bin/env bash
# Prints what an engine database holds as sorted text that does not depend on
# row ids, insertion order or time stamps, so that two databases that hold the
# same records give the same text (compare them with diff or cmp).
#
#   scripts/canonical-dump.sh <engine.db>
#
# Every row of every record table is one line: its place in its record tree,
# then its columns (name=value, sorted by name). A row is placed by the rows
# above it, never by ids: a row that no link row names as a child is a root,
# "CComponent[<component file name>]" for a component and
# "<table>#<digest of its tree>" for any other; a child is
# "<parent's place>/<member>/<table>#<digest of its tree>", the digest covering
# the row and everything below it. Left out: h_id, attachable_id (the place
# says it), created_at, update_at, time_stamp and task_datetime. A row attached
# to a parent that has no link row to it carries "attached-to=" and its
# parent's place (or "missing"); a link row whose child is gone is one line
# ending in "MISSING".
# Exits 2 when the database cannot be read.
set -euo pipefail
db=${1:?usage: canonical-dump.sh <engine.db>}
[ -f "$db" ] || { echo "no database at $db" >&2; exit 2; }
command -v python3 >/dev/null || { echo "canonical-dump.sh needs python3" >&2; exit 2; }

exec python3 - "$db" <<'PY'
import hashlib
import json
import sqlite3
import sys
import urllib.parse

DROPPED = {"h_id", "attachable_id", "created_at", "update_at", "time_stamp", "task_datetime"}

def member_of(column):
    # <member>_h_<TYPE>
    at = column.rfind("_h_")
    return column[:at] if at > 0 else column

def text(value):
    if value is None:
        return "NULL"
    if isinstance(value, bytes):
        return "x'" + value.hex() + "'"
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    return str(value)

try:
    con = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(sys.argv[1]), uri=True)
    tables = [r[0] for r in con.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")]
except sqlite3.Error as e:
    print("cannot read %s: %s" % (sys.argv[1], e), file=sys.stderr)
    sys.exit(2)

def quoted(name):
    return '"' + name.replace('"', '""') + '"'

rows = {}       # (table, h_id) -> (fields text, attachable type, attachable id)
for table in tables:
    if table.endswith("_polymorphic"):
        continue
    columns = [r[0] for r in con.execute("SELECT name FROM pragma_table_info(?)", (table,))]
    if "h_id_h_LONGLONG" not in columns:
        continue
    for values in con.execute("SELECT * FROM " + quoted(table)):
        record = dict(zip(columns, values))
        fields = sorted((member_of(c), text(v)) for c, v in record.items()
                        if member_of(c) not in DROPPED)
        rows[(table, record["h_id_h_LONGLONG"])] = (
            " ".join("%s=%s" % f for f in fields),
            record.get("attachable_type_h_STRING") or "",
            record.get("attachable_id_h_LONGLONG"),
            record.get("component_file_name_h_STRING"))

children = {}   # (table, h_id) -> [(member, child table, child id)]
linked = set()
for table in tables:
    if not table.endswith("_polymorphic"):
        continue
    parent = table[: -len("_polymorphic")]
    for parent_id, child_id, child_type, child_name in con.execute(
            "SELECT parent_id, child_id, child_type, child_name FROM " + quoted(table)):
        children.setdefault((parent, parent_id), []).append((child_name, child_type, child_id))
        linked.add((child_type, child_id))

digests = {}
def digest(key, depth=0):
    if key in digests:
        return digests[key]
    if key not in rows or depth > 200:
        return "missing"
    parts = [key[0], rows[key][0]]
    for member, child_table, child_id in sorted(children.get(key, [])):
        parts.append("%s/%s" % (member, digest((child_table, child_id), depth + 1)))
    digests[key] = hashlib.sha1("\n".join(parts).encode()).hexdigest()[:16]
    return digests[key]

def root_place(key):
    table = key[0]
    name = rows[key][3]
    if table == "CComponent" and name is not None:
        return "CComponent[%s]" % name
    return "%s#%s" % (table, digest(key))

lines = []
def emit(key, place, depth=0):
    fields, attached_type, attached_id, _ = rows[key]
    lines.append("%s %s" % (place, fields))
    if depth > 200:
        return
    for member, child_table, child_id in children.get(key, []):
        child = (child_table, child_id)
        if child not in rows:
            lines.append("%s/%s/%s MISSING" % (place, member, child_table))
            continue
        emit(child, "%s/%s/%s#%s" % (place, member, child_table, digest(child)), depth + 1)

for key in rows:
    if key in linked:
        continue
    place = root_place(key)
    _, attached_type, attached_id, _ = rows[key]
    if attached_id is not None and attached_id > 0 and attached_type:
        parent = (attached_type, attached_id)
        place += " attached-to=" + (root_place(parent) if parent in rows else "missing")
    emit(key, place)

out = sys.stdout
for line in sorted(lines):
    out.write(line.replace("\n", "\\n") + "\n")
PY
