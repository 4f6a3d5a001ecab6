#!/usr/bin/env bash
# Runs the worker on a generated sample: a fresh engine database with one
# baseline at one location, the worker run on it, and the resulting status and
# task rows. Everything lives in <build>/demo (recreated on every run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
blproc="$build/blproc"

demo="$build/demo"
rm -rf -- "$demo"
mkdir -p -- "$demo/root" "$demo/tmp" "$demo/repo/demo"
db="$demo/engine.db"
# Application root and temp base of the worker: never the machine's own folders.
export FWR_ROOT="$demo/root" FWR_TEMP_BASE="$demo/tmp"

echo "== first run: the worker creates every table (the baseline does not exist yet)"
status=0
"$blproc" "$db" DEMO_LOC DEMO_BL || status=$?
echo "exit status $status"

echo "== a baseline and its location"
sqldemo=${demo//\'/\'\'}   # the folder as an SQL text literal
sqlite3 "$db" <<SQL
INSERT INTO CBaseLineData (bundle_id_h_STRING, location_id_h_STRING, name_h_STRING,
  bundle_location_h_STRING, status_h_STRING, comp_list_h_STRINGLIST,
  missing_component_list_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('DEMO_BL', 'DEMO_LOC', 'Demo baseline', '$sqldemo/repo/demo', 'inventory_needed',
  'fw-demo-1.0.fpexe|\$|demo-driver-2.1-1.x86_64.rpm|\$|demo-tool_3.0_amd64.deb', '', -1, '');
INSERT INTO CBaseLineLocationTable (locationid_h_STRING, location_h_STRING, sessionid_h_STRING,
  location_type_h_STRING, working_location_h_STRING, importconfig_location_h_STRING,
  filter_os_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('DEMO_LOC', '$sqldemo/repo', 'demo-session', 'HTTP', 'default', 'default', 'linux', -1, '');
SQL
sqlite3 -header -column "$db" \
  "SELECT bundle_id_h_STRING AS bundle_id, name_h_STRING AS name, status_h_STRING AS status FROM CBaseLineData;"

echo "== second run: the inventory of DEMO_BL at DEMO_LOC starts"
status=0
"$blproc" "$db" DEMO_LOC DEMO_BL || status=$?
echo "exit status $status"

echo "== baseline status"
sqlite3 -header -column "$db" \
  "SELECT bundle_id_h_STRING AS bundle_id, location_id_h_STRING AS location_id, status_h_STRING AS status FROM CBaseLineData;"
echo "== task rows"
sqlite3 -header -column "$db" \
  "SELECT task_resource_h_STRING AS task_resource, task_status_h_STRING AS task_status,
          task_state_h_STRING AS task_state, task_datetime_h_STRING AS task_datetime,
          task_criticality_h_LONGLONG AS task_criticality, session_id_h_STRING AS session_id
   FROM CTasks;"
echo "== baseline log ($FWR_TEMP_BASE/fwr/baseline/baseline_app.log)"
cat -- "$FWR_TEMP_BASE/fwr/baseline/baseline_app.log"
