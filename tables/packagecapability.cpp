/*
 * Gives the capability classes one shared schema, so that the tables for both kinds differ in a
 * single member.
 */
#include "tables/packagecapability.h"

#include "common/hintent/hintent.h"

void declarePackageCapability(CHIntent &record, const QString &className, CapabilityKind kind)
{
    record.setClassName(className);
    record.setString(QStringLiteral("component_file_name"), "");
    record.setString(QStringLiteral("szDepName"), "");
    record.setString(QStringLiteral("szType"), "");
    record.setString(QStringLiteral("szVersion"), "");
    record.setString(QStringLiteral("szCompareType"), "");
    // A Required record never gets isSupplement, so code that handles both kinds cannot count on
    // the member.
    if (kind == CapabilityKind::Provided)
        record.setBool(QStringLiteral("isSupplement"), false);
    record.enableActiveRecord();
    record.addLookupIndex(QStringLiteral("component_file_name"));
    record.addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}
