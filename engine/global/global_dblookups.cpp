// Read-only look-ups on the baseline database: locations, baselines,
// components and their payloads, and two helpers for record lists.

#include "engine/global/global.h"

#include <QMap>
#include <QObject>

#include "common/hintent/conditionparser.h"
#include "common/hintent/hintent.h"
#include "engine/logger/logger.h"

namespace {

// Turns ids into rows, and rows into paths, names and flags, with CHIntent doing the queries and
// member() reading the text. An object id is "<location id>/<baseline id>"; locationRow fetches
// the location, and locationBasePath picks the folder for both getBaselineWorkingPath and
// getComponentPath. A row that is not found comes back as an empty string, a null pointer or
// false, without a separate error. The one shared state changed here is g_baselinePseudopathMap.
const QString kLocationTable = QStringLiteral("CBaseLineLocationTable");
const QString kBaselineTable = QStringLiteral("CBaseLineData");
const QString kComponentTable = QStringLiteral("CComponent");

// Names per component query of collectServersOrRoms.
const int kNamesPerQuery = 200;

// A failed read gives an empty string. The record must not be null, so callers test it first.
QString member(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    const QString value = record->getString(name, &ok);
    return ok ? value : QString();
}

HSharedPtr locationRow(const QString &locationId)
{
    bool ok = false;
    return CHIntent::findOne(kLocationTable, &ok, QStringLiteral("locationid"), locationId);
}

// The folder component files are taken from, for one location row and baseline.
QString locationBasePath(const HSharedPtr &location, const QString &baselineId)
{
    QString path;
    // The order of the cases matters: an HTTP location uses working_location even for a BP_PREREQ_
    // baseline. The prerequisite folder is considered only for the other location types.
    if (member(location, QStringLiteral("location_type")).compare(QLatin1String("HTTP"),
                                                                  Qt::CaseInsensitive) == 0)
        path = member(location, QStringLiteral("working_location"));
    else if (baselineId.contains(QLatin1String("BP_PREREQ_"), Qt::CaseInsensitive))
        path = member(location, QStringLiteral("prereq_location"));
    else
        path = member(location, QStringLiteral("location"));
    // Forward slashes throughout let callers append "/" and a file name: "D:\fw\x" becomes
    // "D:/fw/x".
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool isPlainFileName(const QString &name)
{
    // Keeps a joined path directly inside its base folder. "sub/a.rpm" and ".." are refused, while
    // "a..b" passes.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

// The bay number of a record, when it holds a decimal one in the 32-bit range.
bool bayNumber(const HSharedPtr &record, int *number)
{
    // The number may be used only when this returns true. Base 10 is fixed, so "010" is 10 and
    // "0x1" is refused.
    if (!record)
        return false;
    bool ok = false;
    const QString text = record->getString(QStringLiteral("baynumber"), &ok);
    if (!ok)
        return false;
    *number = text.toInt(&ok, 10);
    return ok;
}

} // namespace

QString CGlobal::getLocationPath(const QString &locationId, const QString &baselineId)
{
    // The baseline id is tested for being empty but does not affect the path. The location text is
    // returned as stored, with its backslashes, unlike in getBaselineWorkingPath.
    if (locationId.isEmpty() || baselineId.isEmpty())
        return QString();
    const HSharedPtr location = locationRow(locationId);
    return location ? member(location, QStringLiteral("location")) : QString();
}

QString CGlobal::getBaselineWorkingPath(const QString &locationId, const QString &baselineId)
{
    if (locationId.isEmpty() || baselineId.isEmpty())
        return QString();
    const HSharedPtr location = locationRow(locationId);
    return location ? locationBasePath(location, baselineId) : QString();
}

QString CGlobal::getComponentPath(const QString &objectId, const QString &componentId)
{
    const QStringList parts = objectId.split(QLatin1Char('/'));
    // Parts after the second are ignored, so "LOC/BL1/x" is handled as "LOC/BL1".
    if (parts.size() < 2)
        return QString();
    const HSharedPtr location = locationRow(parts.at(0));
    if (!location)
        return QString();
    const QString basePath = locationBasePath(location, parts.at(1));
    bool ok = false;
    const HSharedPtr component =
        CHIntent::findOne(kComponentTable, &ok, QStringLiteral("component_id"), componentId);
    if (!component)
        return QString();
    const QString fileName = member(component, QStringLiteral("component_file_name"));
    // The name comes from a database row, so it is checked before it becomes part of a path. An
    // unreadable name is empty and is refused here too.
    if (!isPlainFileName(fileName)) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Component %1 has no plain file name: [%2]").arg(componentId, fileName));
        return QString();
    }
    return basePath + QLatin1Char('/') + fileName;
}

QString CGlobal::getBaselineType(const QString &objectId)
{
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("Inside getBaselineType."));
    // split returns at least one part even for empty text, so at(0) is valid. "LOC" and "LOC/BL1"
    // both look up LOC.
    const QString locationId = objectId.split(QLatin1Char('/')).at(0);
    const HSharedPtr location = locationRow(locationId);
    if (!location) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Could not find baseline with location id %1").arg(locationId));
        return QString();
    }
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("All is good.  Getting string memeber."));
    const QString value = member(location, QStringLiteral("baselinetype"));
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("String Member value: [%1].").arg(value));
    return value;
}

bool CGlobal::baselineExists(const QString &baselineId, const QString &locationId)
{
    bool ok = false;
    return CHIntent::exists(kBaselineTable, &ok,
                            QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                            QStringList{baselineId, locationId});
}

HSharedPtr CGlobal::getBaselineByObjectId(const QString &objectId)
{
    const QStringList parts = objectId.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Exactly two non-empty parts are required, because the list itself is passed as the values
    // below. Its order has to match location_id, then bundle_id.
    if (parts.size() != 2)
        return HSharedPtr();
    bool ok = false;
    return CHIntent::findOne(kBaselineTable, &ok,
                             QStringList{QStringLiteral("location_id"), QStringLiteral("bundle_id")},
                             parts);
}

void CGlobal::getBaselineIdsForLocation(const QString &locationId, QStringList &baselineIds)
{
    // The caller's list is replaced, not added to, and ends up empty when the location has no
    // baselines.
    baselineIds.clear();
    bool ok = false;
    const HIntentList rows =
        CHIntent::findBy(kBaselineTable, &ok, QStringLiteral("location_id"), locationId);
    for (const HSharedPtr &row : rows)
        baselineIds << member(row, QStringLiteral("bundle_id"));
}

void CGlobal::loadBaselinePseudopathMap(const QString &sessionId)
{
    bool ok = false;
    const HIntentList rows =
        CHIntent::findBy(kLocationTable, &ok, QStringLiteral("sessionid"), sessionId);
    // Entries are added to what earlier calls loaded; nothing is cleared first.
    for (const HSharedPtr &row : rows)
        g_baselinePseudopathMap.insert(member(row, QStringLiteral("pseudo_location")),
                                       member(row, QStringLiteral("location")));
}

HSharedPtr CGlobal::getSelfUpdateByVersion(const QString &version)
{
    bool ok = false;
    return CHIntent::findOne(QStringLiteral("CSelfUpdate"), &ok, QStringLiteral("current_version"),
                             version);
}

bool CGlobal::isThirdPartyServer(const QString &sessionId)
{
    bool ok = false;
    const HSharedPtr session =
        CHIntent::findOne(QStringLiteral("CSessionData"), &ok, QStringLiteral("sessionId"), sessionId);
    // An unknown session counts as not third party. A session that exists but whose manufacturer
    // cannot be read counts as third party, since the empty text matches neither name.
    if (!session)
        return false;
    const QString manufacturer = member(session, QStringLiteral("manufacturer"));
    return manufacturer.compare(QLatin1String("KRV"), Qt::CaseInsensitive) != 0
        && manufacturer.compare(QLatin1String("ZEPH"), Qt::CaseInsensitive) != 0;
}

QStringList CGlobal::collectServersOrRoms(const QStringList &fileNames, const QString &memberName)
{
    QStringList result;
    // An empty name cannot be written as a value and would break the
    // condition of its whole batch; no component file has one.
    QStringList names = fileNames;
    names.removeAll(QString());
    // Batches keep each condition to a bounded length. 450 names take three queries, starting at
    // 0, 200 and 400, and mid() cuts the last one to 50.
    for (int first = 0; first < names.size(); first += kNamesPerQuery) {
        QStringList quoted;
        for (const QString &name : names.mid(first, kNamesPerQuery))
            quoted << CConditionParser::quoteValue(name);
        const QString condition =
            QStringLiteral("( CComponent.component_file_name = ")
            + quoted.join(QStringLiteral(" OR CComponent.component_file_name = "))
            + QStringLiteral(" )");
        QStringList items{QStringLiteral("CComponent.component_file_name"),
                          QStringLiteral("CComponent.%1").arg(memberName)};
        QString groupBy;
        QString orderBy;
        bool ok = false;
        const HIntentList rows =
            CHIntent::select(items, &ok, condition, groupBy, orderBy, false, 0, -1);
        for (const HSharedPtr &row : rows) {
            if (!row)
                continue;
            // Just these two members are collected, the second by way of the romlist of its
            // product record. Another name still runs the queries but adds nothing.
            if (memberName.compare(QLatin1String("servers"), Qt::CaseInsensitive) == 0) {
                result << row->getStringList(QStringLiteral("servers"), &ok);
            } else if (memberName.compare(QLatin1String("component_product_info"),
                                          Qt::CaseInsensitive) == 0) {
                const HSharedPtr product =
                    row->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
                if (product)
                    result << product->getStringList(QStringLiteral("romlist"), &ok);
            }
        }
    }
    // The same entry can come from several rows or batches; the first occurrence keeps its place.
    result.removeDuplicates();
    return result;
}

HSharedPtr CGlobal::getComponentPayload(const QString &fileName)
{
    // Joins the component to its payload through the component's h_id. When several payload rows
    // match, the first one is returned.
    const QString condition =
        QStringLiteral("CComponent.%1 = %2 AND CComponent.h_id == CComponentPayload.attachable_id")
            .arg(QStringLiteral("component_file_name"), CConditionParser::quoteValue(fileName));
    QStringList items;
    // The query asks for these three members alone. findPayloadDeviceByGuid depends on device_list
    // being among them.
    for (const char *name : {"updatable_by", "payload_type", "device_list"})
        items << QStringLiteral("%1.%2").arg(QStringLiteral("CComponentPayload"),
                                             QString::fromLatin1(name));
    QString groupBy;
    QString orderBy;
    bool ok = false;
    const HIntentList rows = CHIntent::select(items, &ok, condition, groupBy, orderBy, false, 0, -1);
    return rows.isEmpty() ? HSharedPtr() : rows.first();
}

HSharedPtr CGlobal::findPayloadDeviceByGuid(QString &guid, const HSharedPtr &payload)
{
    if (!payload)
        return HSharedPtr();
    // The caller's string is rewritten: upper case here, and in the loop swapGuidByteOrder is
    // applied when it has no dashes. With an empty device list only the upper-casing happens.
    guid = guid.toUpper();
    bool ok = false;
    const HIntentList devices = payload->getHIntentList(QStringLiteral("device_list"), &ok);
    for (const HSharedPtr &device : devices) {
        if (!device)
            continue;
        const QString target = member(device, QStringLiteral("target")).toUpper();
        if (!guid.contains(QLatin1Char('-')))
            guid = swapGuidByteOrder(guid);
        if (guid.compare(target, Qt::CaseInsensitive) == 0)
            return device;
    }
    return HSharedPtr();
}

QString CGlobal::getPayloadDeviceVersion(const QString &guid, const HSharedPtr &payload)
{
    // The search rewrites its argument, so it works on a copy and the caller's GUID stays as it
    // was.
    QString copy = guid;
    const HSharedPtr device = findPayloadDeviceByGuid(copy, payload);
    return device ? member(device, QStringLiteral("version")) : QString();
}

bool CGlobal::isPowerSupplyComponent(const QString &componentId)
{
    bool ok = false;
    const HSharedPtr component =
        CHIntent::findOne(kComponentTable, &ok, QStringLiteral("component_id"), componentId);
    if (!component)
        return false;
    for (const HSharedPtr &key : component->getHIntentList(QStringLiteral("component_sw_key"), &ok)) {
        // One key whose expected path contains the word, in any case, is enough.
        if (key && member(key, QStringLiteral("sw_key_expected_path"))
                       .contains(QLatin1String("powersupply"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void CGlobal::sortByBayNumber(HIntentList &records)
{
    // Sorts in place by exchanging pairs. Records without a usable number keep their positions
    // while the others are ordered around them: bays 3, none, 1 become 1, none, 3. Records with
    // equal numbers may change their relative order.
    for (int i = 0; i < records.size(); ++i) {
        for (int j = i + 1; j < records.size(); ++j) {
            int atI = 0;
            int atJ = 0;
            // Both numbers are read again for each pair, because a swap puts a different record at
            // i.
            if (bayNumber(records.at(i), &atI) && bayNumber(records.at(j), &atJ) && atJ < atI)
                records.swapItemsAt(i, j);
        }
    }
}

void CGlobal::uniqueByMember(const HIntentList &records, HIntentList &unique,
                             const QString &memberName)
{
    // insert replaces an earlier record with the same text, so the last one wins. Records whose
    // member cannot be read share the empty key, and one of them remains.
    QMap<QString, HSharedPtr> byText;
    for (const HSharedPtr &record : records) {
        if (record)
            byText.insert(member(record, memberName), record);
    }
    // The result is in ascending text order, not input order, so "10" comes before "2". It is
    // assigned after the loop, so both arguments may be the same list.
    unique = byText.values();
}
