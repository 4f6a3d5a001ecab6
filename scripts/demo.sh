#!/usr/bin/env bash
# Runs the worker on a generated sample: a fresh engine database with one
# baseline at one "remote_only" location whose bundle folder holds an RPM, a
# DEB and a self-extracting .fpexe package, and whose manifest (meta-ja.xml in
# the working folder) describes them. Prints the components, the package
# capabilities, the status and task rows and the baseline log. Everything
# lives in <build>/demo (recreated on every run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8 TZ=UTC
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
blproc="$build/blproc"

demo="$build/demo"
rm -rf -- "$demo"
mkdir -p -- "$demo/root" "$demo/tmp" "$demo/repo/demo" "$demo/work" "$demo/pkg" "$demo/import"
db="$demo/engine.db"
bundle="$demo/repo/demo"
work="$demo/work"
# Application root and temp base of the worker: never the machine's own folders.
export FWR_ROOT="$demo/root" FWR_TEMP_BASE="$demo/tmp"

# The component description a package carries.
component_xml() {   # <product name> <version>
    cat <<XML
<?xml version="1.0" encoding="UTF-8"?>
<meta version="1.0">
  <product id="P-$1">
    <product_version>
      <id product="P-$1" version="$2"/>
      <name><name_xlate lang="en">$1</name_xlate></name>
      <version value="$2" revision="A" type_of_change="1"/>
    </product_version>
  </product>
</meta>
XML
}

echo "== the sample packages"
rpmtop="$demo/pkg/rpmbuild"
mkdir -p -- "$rpmtop/src/usr/share/fleetwright/demo-driver"
component_xml "Demo Driver" 2.1 >"$rpmtop/src/usr/share/fleetwright/demo-driver/component.xml"
cat >"$rpmtop/demo.spec" <<SPEC
Name: demo-driver
Version: 2.1
Release: 1
Summary: demo driver
License: MIT
BuildArch: noarch
Provides: demo-driver-api = 2.1
Requires: /bin/sh
%description
Demo driver package.
%install
mkdir -p %{buildroot}
cp -a '$rpmtop/src/.' %{buildroot}/
%files
/usr/share/fleetwright/demo-driver/component.xml
SPEC
rpmbuild --quiet --define "_topdir $rpmtop" -bb "$rpmtop/demo.spec"
cp -- "$rpmtop"/RPMS/noarch/demo-driver-2.1-1.noarch.rpm "$bundle/"

debroot="$demo/pkg/debroot"
mkdir -p -- "$debroot/DEBIAN" "$debroot/usr/share/fleetwright/demo-tool"
component_xml "Demo Tool" 3.0 >"$debroot/usr/share/fleetwright/demo-tool/component.xml"
cat >"$debroot/DEBIAN/control" <<CONTROL
Package: demo-tool
Version: 3.0
Architecture: all
Maintainer: Demo <demo@example.invalid>
Provides: demo-tool-cli
Depends: libc6
Description: demo tool
CONTROL
dpkg-deb --root-owner-group --build "$debroot" "$bundle/demo-tool_3.0_all.deb" >/dev/null
printf 'MZ demo self-extracting firmware\n' >"$bundle/cp001234.fpexe"
ls -l -- "$bundle"

# The manifest's product description of the three files.
product() {   # <id> <name> <file>
    cat <<XML
  <product id="$1">
    <product_version>
      <id product="$1" version="1.0"/>
      <name><name_xlate lang="en">$2</name_xlate></name>
      <version value="1.0" revision="A" type_of_change="1"/>
      <files><file version="1.0" release="1"><name>$3</name></file></files>
    </product_version>
  </product>
XML
}
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<meta version="1.0">'
    product P-FW "Demo Firmware" cp001234.fpexe
    product P-DRV "Demo Driver" demo-driver-2.1-1.noarch.rpm
    product P-TOOL "Demo Tool" demo-tool_3.0_all.deb
    echo '</meta>'
} >"$work/meta-ja.xml"

echo "== first run: the worker creates every table (the baseline does not exist yet)"
status=0
"$blproc" "$db" DEMO_LOC DEMO_BL || status=$?
echo "exit status $status"

echo "== a baseline, its remote_only location and the run's status row"
sql() { printf "'%s'" "${1//\'/\'\'}"; }   # a text as an SQL literal
sqlite3 "$db" <<SQL
INSERT INTO CBaseLineData (bundle_id_h_STRING, location_id_h_STRING, name_h_STRING,
  bundle_location_h_STRING, status_h_STRING, comp_list_h_STRINGLIST,
  missing_component_list_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('DEMO_BL', 'DEMO_LOC', 'Demo baseline', $(sql "$bundle"), 'inventory_needed',
  'cp001234.fpexe|\$|demo-driver-2.1-1.noarch.rpm|\$|demo-tool_3.0_all.deb', '', -1, '');
INSERT INTO CBaseLineLocationTable (locationid_h_STRING, location_h_STRING, sessionid_h_STRING,
  location_type_h_STRING, working_location_h_STRING, importconfig_location_h_STRING,
  filter_os_h_STRINGLIST, attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('DEMO_LOC', 'https://downloads.example.invalid/repo/demo', 'demo-session', 'remote_only',
  $(sql "$work"), $(sql "$demo/import"), 'linux', -1, '');
INSERT INTO CStatus (object_id_h_STRING, object_session_h_STRING, command_name_h_STRING, command_status_h_STRING,
  attachable_id_h_LONGLONG, attachable_type_h_STRING)
VALUES ('DEMO_LOC/DEMO_BL', 'demo-session', 'inventory', 'queued', -1, '');
SQL

echo "== second run: the inventory of DEMO_BL at DEMO_LOC"
status=0
"$blproc" "$db" DEMO_LOC DEMO_BL || status=$?
echo "exit status $status"

echo "== components"
sqlite3 -header -column "$db" \
  "SELECT h_id_h_LONGLONG AS h_id, component_file_name_h_STRING AS component_file_name,
          package_name_h_STRING AS package_name FROM CComponent ORDER BY h_id_h_LONGLONG;"
echo "== package capabilities (attachable_id: the component row, -1 when not attached)"
sqlite3 -header -column "$db" \
  "SELECT 'CRPMProvides' AS kind, component_file_name_h_STRING AS package, szDepName_h_STRING AS name,
          szVersion_h_STRING AS version, attachable_id_h_LONGLONG AS attachable_id FROM CRPMProvides
   UNION ALL SELECT 'CRPMPrereq', component_file_name_h_STRING, szDepName_h_STRING, szVersion_h_STRING, attachable_id_h_LONGLONG FROM CRPMPrereq
   UNION ALL SELECT 'CDEBProvides', component_file_name_h_STRING, szDepName_h_STRING, szVersion_h_STRING, attachable_id_h_LONGLONG FROM CDEBProvides
   UNION ALL SELECT 'CDEBPrereq', component_file_name_h_STRING, szDepName_h_STRING, szVersion_h_STRING, attachable_id_h_LONGLONG FROM CDEBPrereq;"
echo "== baseline status"
sqlite3 -header -column "$db" \
  "SELECT bundle_id_h_STRING AS bundle_id, location_id_h_STRING AS location_id, status_h_STRING AS status FROM CBaseLineData;"
echo "== run status"
sqlite3 -header -column "$db" \
  "SELECT object_id_h_STRING AS object_id, command_status_h_STRING AS command_status,
          status_description_h_STRING AS status_description FROM CStatus;"
echo "== task rows"
sqlite3 -header -column "$db" \
  "SELECT task_resource_h_STRING AS task_resource, task_status_h_STRING AS task_status,
          task_state_h_STRING AS task_state, task_criticality_h_LONGLONG AS task_criticality
   FROM CTasks;"
echo "== baseline log ($FWR_TEMP_BASE/fwr/baseline/baseline_app.log)"
cat -- "$FWR_TEMP_BASE/fwr/baseline/baseline_app.log"
