# Sourced by gen-sample.sh and new-location.sh: a new engine database and the
# three rows the engine writes before it starts the worker for one inventory.
# Needs sqlite3.

# A text as an SQL string literal (every quote doubled): the one way an outside
# value goes into the SQL below.
sql_text() { printf "'%s'" "${1//\'/\'\'}"; }

# create_tables <blproc> <db>
# Gives the database file (new, or one without the engine's tables) every table
# of the worker: the worker creates them on its first start, before it looks
# for its baseline, which does not exist yet. The settings and logs of that
# start go to a scratch folder that is removed afterwards.
create_tables() {
    local blproc=$1 db=$2 scratch
    case $db in /*) ;; *) db=$PWD/$db ;; esac
    scratch=$(mktemp -d) || return 1
    mkdir -p -- "$scratch/root" "$scratch/tmp"
    FWR_ROOT="$scratch/root" FWR_TEMP_BASE="$scratch/tmp" \
        "$blproc" "$db" NO_LOCATION NO_BASELINE >/dev/null 2>&1 || true
    rm -rf -- "$scratch"
    if ! sqlite3 "$db" "SELECT count(*) FROM CBaseLineData;" >/dev/null 2>&1; then
        echo "the worker ($blproc) did not create the tables of $db" >&2
        return 1
    fi
}

# write_inventory_rows <db> <location id> <baseline id> <baseline name>
#     <bundle folder> <comp_list> <location> <session> <working folder>
#     <import folder> <filter_os>
# One transaction: the baseline row (status "inventory_needed", its component
# list <comp_list>, names joined by "|$|"), its "remote_only" location row and
# the run's status row ("<location id>/<baseline id>", "queued"). <filter_os>
# is a list joined by "|$|" as well (empty: no filter).
write_inventory_rows() {
    local db=$1 location_id=$2 baseline_id=$3 name=$4 bundle=$5 comp_list=$6
    local location=$7 session=$8 work=$9 import=${10} filter_os=${11}
    sqlite3 -bail "$db" <<SQL
BEGIN IMMEDIATE;
CREATE TEMP TABLE location_id_free (taken INTEGER CONSTRAINT location_id_taken CHECK (taken = 0));
INSERT INTO location_id_free SELECT
  (SELECT count(*) FROM CBaseLineLocationTable WHERE locationid_h_STRING = $(sql_text "$location_id"))
  + (SELECT count(*) FROM CBaseLineData WHERE location_id_h_STRING = $(sql_text "$location_id"))
  + (SELECT count(*) FROM CStatus WHERE object_id_h_STRING = $(sql_text "$location_id/$baseline_id"));
INSERT INTO CBaseLineData (bundle_id_h_STRING, location_id_h_STRING, name_h_STRING,
  bundle_location_h_STRING, status_h_STRING, comp_list_h_STRINGLIST,
  missing_component_list_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ($(sql_text "$baseline_id"), $(sql_text "$location_id"), $(sql_text "$name"),
  $(sql_text "$bundle"), 'inventory_needed', $(sql_text "$comp_list"), '', -1, '');
INSERT INTO CBaseLineLocationTable (locationid_h_STRING, location_h_STRING, sessionid_h_STRING,
  location_type_h_STRING, working_location_h_STRING, importconfig_location_h_STRING,
  filter_os_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ($(sql_text "$location_id"), $(sql_text "$location"), $(sql_text "$session"), 'remote_only',
  $(sql_text "$work"), $(sql_text "$import"), $(sql_text "$filter_os"), -1, '');
INSERT INTO CStatus (object_id_h_STRING, object_session_h_STRING, command_name_h_STRING,
  command_status_h_STRING, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ($(sql_text "$location_id/$baseline_id"), $(sql_text "$session"), 'inventory', 'queued', -1, '');
COMMIT;
SQL
}
