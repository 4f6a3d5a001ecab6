// Rows of a baseline and its location for the worker's tests, stored through
// the record layer on the database the pool points at.

#ifndef FWR_TESTS_BLPROC_BASELINE_ROWS_H
#define FWR_TESTS_BLPROC_BASELINE_ROWS_H

#include <QString>
#include <QStringList>

#include <memory>

#include "common/hintent/hintent.h"

namespace fwrtest {

// Input of saveBaselineRow. The default ids match those of LocationRow and the default arguments
// of baselineRow, so a test that changes one has to change the others with it.
struct BaselineRow
{
    QString bundleId = QStringLiteral("BL1");
    QString locationId = QStringLiteral("LOC1");
    QString name = QStringLiteral("Demo baseline");
    QString bundleLocation = QStringLiteral("/srv/repo/demo");
    QStringList compList;
    QStringList missing;
    QStringList associated;
};

// Input of saveLocationRow. The default type "HTTP" is not "remote_only", so a worker run on it
// records its start and ends.
struct LocationRow
{
    QString locationId = QStringLiteral("LOC1");
    QString location = QStringLiteral("/srv/repo");
    QString sessionId = QStringLiteral("S-42");
    QString type = QStringLiteral("HTTP");
    QString working = QStringLiteral("default");
    QString importConfig;
    QStringList filterOs;
};

// Stores a new baseline row and returns false if the class is unknown or the save gives no
// positive result. The status member is not set, so the row keeps the default of its class.
inline bool saveBaselineRow(const BaselineRow &row)
{
    std::unique_ptr<CHIntent> r(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
    if (!r)
        return false;
    r->setString(QStringLiteral("bundle_id"), row.bundleId);
    r->setString(QStringLiteral("location_id"), row.locationId);
    r->setString(QStringLiteral("name"), row.name);
    r->setString(QStringLiteral("bundle_location"), row.bundleLocation);
    r->setStringList(QStringLiteral("comp_list"), row.compList);
    r->setStringList(QStringLiteral("missing_component_list"), row.missing);
    r->setStringList(QStringLiteral("baseline_associated_files"), row.associated);
    return r->save(-1, QString()) > 0;
}

// Works like saveBaselineRow. The member names differ between the two tables: the id is locationid
// here but location_id in the baseline row.
inline bool saveLocationRow(const LocationRow &row)
{
    std::unique_ptr<CHIntent> r(
        CHIntent::createObject(QStringLiteral("CBaseLineLocationTable"), false));
    if (!r)
        return false;
    r->setString(QStringLiteral("locationid"), row.locationId);
    r->setString(QStringLiteral("location"), row.location);
    r->setString(QStringLiteral("sessionid"), row.sessionId);
    r->setString(QStringLiteral("location_type"), row.type);
    r->setString(QStringLiteral("working_location"), row.working);
    r->setString(QStringLiteral("importconfig_location"), row.importConfig);
    r->setStringList(QStringLiteral("filter_os"), row.filterOs);
    return r->save(-1, QString()) > 0;
}

// objectId is the location id, a slash and the baseline id, as in "LOC1/BL1". Session and command
// name stay at their empty defaults, and both belong to the unique key.
inline bool saveStatusRow(const QString &objectId, const QString &commandStatus)
{
    std::unique_ptr<CHIntent> r(CHIntent::createObject(QStringLiteral("CStatus"), false));
    if (!r)
        return false;
    r->setString(QStringLiteral("object_id"), objectId);
    r->setString(QStringLiteral("command_status"), commandStatus);
    return r->save(-1, QString()) > 0;
}

// A baseline BL1 with its "remote_only" location LOC1 (working folder given)
// and, unless told otherwise, the run's status row "queued".
inline bool saveRemoteOnlyRows(const QString &bundle, const QString &working,
                               const QStringList &components, bool statusRow = true)
{
    BaselineRow baseline;
    baseline.bundleLocation = bundle;
    baseline.compList = components;
    LocationRow location;
    location.type = QStringLiteral("remote_only");
    // The .invalid domain is reserved and never resolves, so no test can reach a real server
    // through this row.
    location.location = QStringLiteral("https://downloads.example.invalid/repo/demo");
    location.working = working;
    // The first failed save stops the rest. The status id is spelled out from the default ids and
    // does not follow a change to them.
    return saveBaselineRow(baseline) && saveLocationRow(location)
           && (!statusRow || saveStatusRow(QStringLiteral("LOC1/BL1"), QStringLiteral("queued")));
}

// A null row gives an empty string, the same as an empty member, so comparing with "" does not
// prove that the row exists.
inline QString text(const HSharedPtr &row, const char *member)
{
    bool ok = false;
    return row ? row->getString(QString::fromLatin1(member), &ok) : QString();
}

// Looks the row up by both ids; the result is null when none is found, which text() accepts.
inline HSharedPtr baselineRow(const QString &bundleId = QStringLiteral("BL1"),
                              const QString &locationId = QStringLiteral("LOC1"))
{
    bool ok = false;
    return CHIntent::findOne(QStringLiteral("CBaseLineData"), &ok,
                             QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                             QStringList{bundleId, locationId});
}

// Returns the task rows of every baseline. The ok flag is dropped, so a caller cannot tell a
// failed query from an empty table.
inline HIntentList taskRows()
{
    bool ok = false;
    return CHIntent::findAll(QStringLiteral("CTasks"), &ok);
}

} // namespace fwrtest

#endif
