#!/usr/bin/env bash
# Runs the worker on a generated sample baseline (scripts/gen-sample.sh): 120
# packages at one "remote_only" location, at least a dozen of every kind (RPM,
# DEB, .fwpkg, .zip, .fpexe) and a VMware bundle, with the manifest that
# describes them. Prints the components per kind, the devices, the package
# capabilities, the status and task rows and the end of the baseline log.
# Everything lives in <build>/demo (recreated on every run). Builds the worker
# only (scripts/build.sh blproc); scripts/test.sh builds and runs the rest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
"$root/scripts/setup.sh"
echo "== building the worker (scripts/build.sh blproc; the tests and benchmarks are left to scripts/test.sh)"
"$root/scripts/build.sh" blproc
build=${BUILD_DIR:-$root/build}
export BLPROC="$build/blproc"
export FWR_SAMPLE_CACHE=${FWR_SAMPLE_CACHE:-$build/sample-cache}

demo="$build/demo"
rm -rf -- "$demo"
echo "== generating the sample (scripts/gen-sample.sh $demo 120)"
"$root/scripts/gen-sample.sh" "$demo" 120
( set -a; . "$demo/sample.env"; set +a
  printf '%s\n' "bundle: $(ls -- "$demo/bundle" | wc -l) files in $demo/bundle" \
                "manifest: $(cd -- "$demo/manifest" && echo *)" \
                "import: $(cd -- "$demo/import" && echo *)"

  echo "== the inventory of $SAMPLE_BL at $SAMPLE_LOC"
  status=0
  "$BLPROC" "$SAMPLE_DB" "$SAMPLE_LOC" "$SAMPLE_BL" || status=$?
  echo "exit status $status" )

db="$demo/engine.db"
q() { sqlite3 -header -column "$db" "$@"; }
kind="CASE WHEN component_id_h_STRING IN (SELECT component_id_h_STRING FROM CComponentFile) THEN 'vmware'
           WHEN component_file_name_h_STRING LIKE '%.rpm' THEN 'rpm'
           WHEN component_file_name_h_STRING LIKE '%.deb' THEN 'deb'
           WHEN component_file_name_h_STRING LIKE '%.fwpkg' THEN 'fwpkg'
           WHEN component_file_name_h_STRING LIKE '%.fpexe' THEN 'fpexe'
           ELSE 'zip' END"
echo "== components per kind: DEBs of a manifest baseline are no components (package files in the bundle: $(cd -- "$demo/bundle" && ls | sed 's/.*\.//' | sort | uniq -c | tr -s ' \n' ' '))"
q "SELECT $kind AS kind, count(*) AS components, min(component_file_name_h_STRING) AS first_file
   FROM CComponent GROUP BY kind ORDER BY kind;"
echo "== two components of every kind"
q "SELECT kind, component_file_name, package_name, version FROM (
     SELECT $kind AS kind, component_file_name_h_STRING AS component_file_name,
            package_name_h_STRING AS package_name, component_version_h_STRING AS version,
            row_number() OVER (PARTITION BY $kind ORDER BY h_id_h_LONGLONG) AS n FROM CComponent)
   WHERE n <= 2 ORDER BY kind, n;"
echo "== VMware bundle files (component files of the VMware driver bundle)"
q "SELECT component_id_h_STRING AS bundle, vib_name_h_STRING AS vib, vib_version_h_STRING AS version,
          relative_path_h_STRING AS relative_path FROM CComponentFile ORDER BY h_id_h_LONGLONG;"
echo "== devices: supported PCI devices of the components, storage devices of the manifest"
q "SELECT count(*) AS device_rows, count(DISTINCT component_file_name_h_STRING) AS components,
          sum(attachable_id_h_LONGLONG > 0) AS attached FROM CDevice;"
q "SELECT component_file_name_h_STRING AS component, device_type_h_STRING AS type, vendor_h_STRING AS vendor,
          device_h_STRING AS device, sub_vendor_h_STRING AS sub_vendor, sub_device_h_STRING AS sub_device
   FROM CDevice ORDER BY h_id_h_LONGLONG LIMIT 5;"
q "SELECT count(*) AS storage_device_rows FROM CStorageDeviceInfoTable;"
echo "== package capabilities (attached: linked to the package's component row)"
caps=""
for t in CRPMProvides CRPMPrereq CDEBProvides CDEBPrereq; do
    caps+="${caps:+ UNION ALL }SELECT '$t' AS kind, count(*) AS rows, sum(attachable_id_h_LONGLONG > 0) AS attached FROM $t"
done
q "$caps;"
q "SELECT 'CRPMProvides' AS kind, component_file_name_h_STRING AS package, szDepName_h_STRING AS name,
          szVersion_h_STRING AS version FROM (SELECT * FROM CRPMProvides ORDER BY h_id_h_LONGLONG LIMIT 3)
   UNION ALL SELECT 'CRPMPrereq', component_file_name_h_STRING, szDepName_h_STRING, szVersion_h_STRING
     FROM (SELECT * FROM CRPMPrereq ORDER BY h_id_h_LONGLONG LIMIT 3)
   UNION ALL SELECT 'CDEBProvides', component_file_name_h_STRING, szDepName_h_STRING, szVersion_h_STRING
     FROM (SELECT * FROM CDEBProvides ORDER BY h_id_h_LONGLONG LIMIT 2)
   UNION ALL SELECT 'CDEBPrereq', component_file_name_h_STRING, szDepName_h_STRING, szVersion_h_STRING
     FROM (SELECT * FROM CDEBPrereq ORDER BY h_id_h_LONGLONG LIMIT 2);"
echo "== baseline status"
q "SELECT bundle_id_h_STRING AS bundle_id, location_id_h_STRING AS location_id, status_h_STRING AS status
   FROM CBaseLineData;"
echo "== run status"
q "SELECT object_id_h_STRING AS object_id, command_status_h_STRING AS command_status,
          status_description_h_STRING AS status_description FROM CStatus;"
echo "== task rows"
q "SELECT task_resource_h_STRING AS task_resource, task_status_h_STRING AS task_status,
          task_state_h_STRING AS task_state, task_criticality_h_LONGLONG AS task_criticality FROM CTasks;"
echo "== consistency of the database (scripts/consistency.sh)"
"$root/scripts/consistency.sh" "$db" && echo "consistent"
log="$demo/tmp/fwr/baseline/baseline_app.log"
echo "== end of the baseline log ($log)"
tail -n 25 -- "$log"
