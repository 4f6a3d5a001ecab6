#ifndef FWR_TABLES_PACKAGECAPABILITY_H
#define FWR_TABLES_PACKAGECAPABILITY_H

#include <QString>

class CHIntent;

// Whether a capability row records what a package provides or what it
// requires; only a provided capability carries isSupplement.
enum class CapabilityKind { Provided, Required };

// Names the table and declares the members of a package capability row, the
// same for RPM and DEB packages: component_file_name, szDepName, szType,
// szVersion, szCompareType (all empty) and, for a provided capability,
// isSupplement (false); then turns on the active record. Called as the whole
// body of the capability classes' default constructors.
void declarePackageCapability(CHIntent &record, const QString &className, CapabilityKind kind);

#endif
