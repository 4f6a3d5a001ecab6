/*
 * Fills small records from status codes and looked-up baseline data and hands them to the run
 * logger. The report methods share one path: each builds a fresh CHIntent with the local helpers,
 * then calls updateExecutionDetails, which checks the record type and forwards the record if
 * gp_rrLogger is set. Fields are read through text and textList, so an absent field becomes an
 * empty value and does not stop the report. Apart from that path, replaceInstallDetailsHost edits
 * a file in place and uses xmlEscaped for the inserted name.
 */
#include "engine/global/global.h"

#include "common/hintent/hintent.h"
#include "engine/common/rrlogger/rrlogger.h"
#include "engine/common/rrlogger/runrecord.h"
#include "engine/logger/logger.h"

#include <QFile>
#include <QFileInfo>

// The engine's entries of the run record's execution-details document: start-
// up and shutdown data, report and baseline status. All records are plain
// records that are never saved.

namespace {

// "FWR.12.4.0.<symbolic name>" of the code's map entry; empty without one.
QString statusCodeText(const CHCode &code)
{
    // Element 0 of the entry is the symbolic name and element 1 the message. An entry starting
    // with "SOME_NAME" gives "FWR.12.4.0.SOME_NAME".
    const QStringList entry = CGlobal::getHCodeMessage(code);
    if (entry.isEmpty())
        return QString();
    return QStringLiteral("FWR.12.4.0.") + entry.at(0);
}

// A plain record holding one "component" entry per text, in order.
HSharedPtr componentList(const QStringList &components)
{
    // Each text needs a record of its own because all are stored under the same field name. An
    // empty input still gives a valid list record, just with no entries.
    HIntentList entries;
    entries.reserve(components.size());
    for (const QString &component : components) {
        HSharedPtr entry(new CHIntent());
        entry->setString(QStringLiteral("component__value"), component);
        entries.append(entry);
    }
    HSharedPtr list(new CHIntent());
    list->setHIntentList(QStringLiteral("component"), entries, false);
    return list;
}

// A failed read gives an empty string, so callers can copy fields without checking each one. The
// record is dereferenced here and must not be null.
QString text(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    const QString value = record->getString(name, &ok);
    return ok ? value : QString();
}

QStringList textList(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    return record->getStringList(name, &ok);
}

// The XML form of a text, for character data and attribute values alike.
QString xmlEscaped(const QString &value)
{
    // A single pass over the input keeps the ampersands it adds from being escaped again. "a&b"
    // grows from 3 to 7 characters, so the reserved size is only a lower bound.
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            result += QLatin1String("&amp;");
            break;
        case '<':
            result += QLatin1String("&lt;");
            break;
        case '>':
            result += QLatin1String("&gt;");
            break;
        case '"':
            result += QLatin1String("&quot;");
            break;
        case '\'':
            result += QLatin1String("&apos;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

void CGlobal::updateExecutionDetails(int executionType, QSharedPointer<CHIntent> record)
{
    // The type arrives as a plain int, so it is checked before the cast below. STARTUP_DATA and
    // REPORT_RESULT act as the lowest and highest accepted values; a new record type must lie
    // between them or move these bounds.
    if (executionType < CRunRecord::STARTUP_DATA || executionType > CRunRecord::REPORT_RESULT) {
        FWR_LOG(g_gLogFilepath, 1,
                QStringLiteral("Unable to update FWR_Execution_Details.xml as the execution type %1 enum passed is "
                               "not proper")
                    .arg(executionType));
        return;
    }
    // Without a logger the record is dropped silently, and callers get no sign of it.
    if (gp_rrLogger)
        gp_rrLogger->log(static_cast<CRunRecord::executionType>(executionType), record);
}

void CGlobal::reportStartupData(CHCode code)
{
    HSharedPtr record(new CHIntent(QStringLiteral("startupdata")));
    // Set to "true" whatever the code is, so calling this method always reports a failed start.
    record->setString(QStringLiteral("startuperror"), QStringLiteral("true"));

    CHIntent report;
    const QStringList entry = getHCodeMessage(code);
    // A code without a map entry falls back to its own number and message. The type of errorcode
    // therefore varies: an int here, the "FWR." text in the other branch.
    if (entry.isEmpty()) {
        report.setInt(QStringLiteral("errorcode"), code.getErrorCode());
        report.setString(QStringLiteral("errormessage"), code.getErrorMessage());
    } else {
        report.setString(QStringLiteral("errorcode"), statusCodeText(code));
        // value(1) gives an empty string if the entry holds only a name, where at(1) would be out
        // of range.
        report.setString(QStringLiteral("errormessage"), entry.value(1));
    }
    record->setHSharedPtr(QStringLiteral("errorreport"), &report, false);
    updateExecutionDetails(CRunRecord::STARTUP_DATA, record);
}

void CGlobal::reportShutdownData(CHCode code)
{
    HSharedPtr record(new CHIntent(QStringLiteral("shutdowndata")));
    record->setInt(QStringLiteral("exitcode"), code.getErrorCode());
    // Exit code 0 gets the fixed text "Success"; the code's own message is used only for other
    // values.
    record->setString(QStringLiteral("exitmessage"),
                      code.getErrorCode() == 0 ? QStringLiteral("Success") : code.getErrorMessage());
    updateExecutionDetails(CRunRecord::SHUTDOWN_DATA, record);
}

void CGlobal::reportReportStatus(QSharedPointer<CHIntent> report, CHCode code)
{
    if (!report)
        return;
    HSharedPtr record(new CHIntent());
    // The id and status are written even when empty, while status_code below is left out when the
    // code has no map entry.
    record->setString(QStringLiteral("report_id"), text(report, QStringLiteral("report_id")));
    record->setString(QStringLiteral("status"), text(report, QStringLiteral("status")));
    const QString statusCode = statusCodeText(code);
    if (!statusCode.isEmpty())
        record->setString(QStringLiteral("status_code"), statusCode);
    updateExecutionDetails(CRunRecord::REPORT_RESULT, record);
}

// Never returns null. If either lookup finds nothing, the record stays without fields but is still
// logged and returned.
QSharedPointer<CHIntent> CGlobal::reportBaselineStatus(QString locationId, QString baselineId)
{
    HSharedPtr record(new CHIntent());

    bool ok = false;
    // The baseline is found by location and bundle together; the location row is found by its id
    // alone. The returned pointers, not ok, decide whether both were found.
    const HSharedPtr baseline =
        CHIntent::findOne(QStringLiteral("CBaseLineData"), &ok,
                          QStringList{QStringLiteral("location_id"), QStringLiteral("bundle_id")},
                          QStringList{locationId, baselineId});
    const HSharedPtr location =
        CHIntent::findOne(QStringLiteral("CBaseLineLocationTable"), &ok, QStringLiteral("locationid"), locationId);

    if (baseline && location) {
        const QString status = text(baseline, QStringLiteral("status"));
        const QString type = text(location, QStringLiteral("location_type"));
        record->setString(QStringLiteral("name"), text(baseline, QStringLiteral("name")));
        record->setString(QStringLiteral("version"), text(baseline, QStringLiteral("version")));
        record->setString(QStringLiteral("type"), type);
        record->setString(QStringLiteral("status"), status);

        // A failed inventory gets no status code: both codes there are would
        // call it in progress or completed.
        if (status.compare(QLatin1String("inventory_Failed"), Qt::CaseInsensitive) != 0) {
            CHCode code;
            // Only "inventory_in_progress", in any case, selects the in-progress code. Every other
            // status that gets here, an empty one included, selects the completed code.
            code.setError(status.compare(QLatin1String("inventory_in_progress"), Qt::CaseInsensitive) == 0
                              ? CHCode::HC_BASELINE_INVENTORY_IN_PROGRESS
                              : CHCode::HC_BASELINE_INVENTORY_COMPLETED,
                          QStringList());
            const QString statusCode = statusCodeText(code);
            if (!statusCode.isEmpty())
                record->setString(QStringLiteral("status_code"), statusCode);
        }

        // For a remote-only location the path is put together: location "/srv/base" and baseline
        // "b1" give "/srv/base/b1.xml". Other types use the baseline's stored bundle_location.
        if (type.compare(QLatin1String("remote_only"), Qt::CaseInsensitive) == 0)
            record->setString(QStringLiteral("location"), text(location, QStringLiteral("location"))
                                                              + QLatin1Char('/') + baselineId
                                                              + QStringLiteral(".xml"));
        else
            record->setString(QStringLiteral("location"), text(baseline, QStringLiteral("bundle_location")));
        // Only the number of components is recorded, not their names. The three problem lists that
        // follow are written even when they are empty.
        record->setInt(QStringLiteral("total_components_count"),
                       textList(baseline, QStringLiteral("comp_list")).size());
        record->setHSharedPtr(QStringLiteral("missing_components"),
                              componentList(textList(baseline, QStringLiteral("missing_component_list"))), false);
        record->setHSharedPtr(QStringLiteral("missing_sigfile_components"),
                              componentList(textList(baseline, QStringLiteral("missing_sigfile_list"))), false);
        record->setHSharedPtr(QStringLiteral("invalid_signature_components"),
                              componentList(textList(baseline, QStringLiteral("invalid_signature_list"))), false);
    }

    updateExecutionDetails(CRunRecord::BASELINE_RESULT, record);
    return record;
}

void CGlobal::replaceInstallDetailsHost(QString filePath, QString hostName)
{
    const QFileInfo info(filePath);
    // This test must come before the open, because opening with ReadWrite creates a missing file.
    if (!info.exists()) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("%1 doesn't exist.").arg(filePath));
        return;
    }
    QFile file(filePath);
    // Only a regular file: reading a pipe to its end could wait for ever.
    if (!info.isFile() || !file.open(QIODevice::ReadWrite)) {
        // open is not tried on anything but a regular file, so errorString would have nothing to
        // tell in that case.
        const QString reason = info.isFile() ? file.errorString() : QStringLiteral("Not a regular file");
        FWR_LOG(g_gLogFilepath, 2,
                QStringLiteral("Cannot open FWR_InstallDetails.xml file for reading and writing: %1").arg(reason));
        return;
    }
    QString content = QString::fromUtf8(file.readAll());
    // The match ignores case, so "LocalHost" is replaced too. Escaping keeps the XML well formed
    // if the name holds a markup character.
    content.replace(QLatin1String("localhost"), xmlEscaped(hostName), Qt::CaseInsensitive);
    const QByteArray bytes = content.toUtf8();
    // Reading left the position at the end, so it goes back to the start before writing. The
    // resize then cuts off the old tail: each "localhost" replaced by "srv1" makes the text 5
    // bytes shorter.
    file.seek(0);
    file.write(bytes);
    file.resize(bytes.size());
    file.close();
}
