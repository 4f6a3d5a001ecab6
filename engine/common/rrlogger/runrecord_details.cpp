/*
 * Keeps the execution-details document in memory as m_executionDetails and mirrors it to one XML
 * file. createExecutionDetailsXML has to run first: it opens the file and sets the first members.
 * After that the two slot_log overloads change the record, through applyExecutionEntry or
 * removeResult, and then call writeExecutionDetailsXML, which replaces the whole content of the
 * file. Results live in sections that hold one list each, and the helpers at the top read, match
 * and rebuild those lists. If the file could not be opened, the record still changes but nothing
 * is written.
 */
#include "engine/common/rrlogger/runrecord.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

// The execution-details document: one XML file that sums up the run (start-up
// outcome, exit code and message, a result per baseline, node and report).
// The writer keeps it as a record and writes the whole file again after every
// entry.

namespace {

// Logged by writeStartupData and writeShutdownData when the record handed to them is null.
const QString kNullPointerWarning =
    QStringLiteral("Unable to write the data into FWR_Execution_Details.xml as Execution details pointer is NULL ");

// A missing key and an empty one both come back as empty text, so the comparisons below treat two
// records that lack the key as equal.
QString keyText(const CHIntent &record, const QString &name)
{
    bool ok = false;
    const QString text = record.getString(name, &ok);
    return ok ? text : QString();
}

// The entries of a section: its list member, or its one entry record.
HIntentList sectionEntries(const CHIntent &details, const QString &section, const QString &list)
{
    // An absent section, an absent list member and a member of another type all end in an empty
    // list, so callers can loop without checks of their own.
    bool ok = false;
    const HSharedPtr sectionRecord = details.getHSharedPtr(section, &ok);
    if (!sectionRecord)
        return HIntentList();
    const QVariant *value = sectionRecord->member(list);
    if (!value)
        return HIntentList();
    if (value->userType() == CHIntent::m_hintentlist_id)
        return value->value<HIntentList>();
    // A section may hold its one entry as a bare record. It is wrapped into a list of one here,
    // and a null record counts as no entry.
    if (value->userType() == CHIntent::m_hsharedptr_id) {
        const HSharedPtr single = value->value<HSharedPtr>();
        return single ? HIntentList{single} : HIntentList();
    }
    return HIntentList();
}

void setSection(CHIntent &details, const QString &section, const QString &list, const HIntentList &entries)
{
    // The section is built afresh with the list as its one member, so anything else stored in the
    // old section is not carried over.
    CHIntent sectionRecord(section);
    sectionRecord.setHIntentList(list, entries, false);
    details.setHSharedPtr(section, &sectionRecord, false);
}

// Names match whatever their case: "Node1" and "node1" are one node, and a later result for either
// replaces the earlier one.
bool sameName(const CHIntent &a, const CHIntent &b)
{
    return keyText(a, QStringLiteral("name")).compare(keyText(b, QStringLiteral("name")), Qt::CaseInsensitive) == 0;
}

// Both texts must agree letter for letter, so one baseline name from two locations gives two
// entries.
bool sameNameAndLocation(const CHIntent &a, const CHIntent &b)
{
    return keyText(a, QStringLiteral("name")) == keyText(b, QStringLiteral("name"))
           && keyText(a, QStringLiteral("location")) == keyText(b, QStringLiteral("location"));
}

// The report_id alone decides, case ignored. Two reports that both lack it count as the same
// report.
bool sameReport(const CHIntent &a, const CHIntent &b)
{
    return keyText(a, QStringLiteral("report_id"))
               .compare(keyText(b, QStringLiteral("report_id")), Qt::CaseInsensitive)
           == 0;
}

} // namespace

// ---- creation and writing ---------------------------------------------------------

void CRunRecord::createExecutionDetailsXML()
{
    QString dirPath;
    QString name;
    // A remote node uses a fixed name, so a further run there empties the earlier file. Otherwise
    // the name carries the time, down to the second.
    if (CGlobal::g_remoteNode) {
        dirPath = CGlobal::g_engineTmpDir.path();
        name = QStringLiteral("remote_execution_details.xml");
    } else {
        dirPath = getLogDirectory().path();
        // The time is written with dashes because Windows file names cannot hold a colon. The C
        // locale keeps the form independent of the user's settings.
        name = QStringLiteral("FWR_Execution_Details_")
               + QLocale::c().toString(currentDateTime(), QStringLiteral("MM-dd-yyyy_hh-mm-ss"))
               + QStringLiteral(".xml");
    }
    const QString path = dirPath.endsWith(QLatin1Char('/')) ? dirPath + name : dirPath + QLatin1Char('/') + name;
    FWR_LOG(CGlobal::g_gLogFilepath, 0, QStringLiteral("EXECUTION XML PATH  %1 ").arg(path));

    m_executionDetailsFile = new QFile(path);
    // Truncate empties a file left under the same name. On failure the pointer goes back to null,
    // the state that writeExecutionDetailsXML and executionDetailsFilePath test for.
    if (!m_executionDetailsFile->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Unable to create FWR_Execution_Details.xml file"));
        delete m_executionDetailsFile;
        m_executionDetailsFile = nullptr;
        return;
    }

    m_executionDetails->setClassName(QStringLiteral("FWR_Execution_Details"));
    m_executionDetails->setString(QStringLiteral("version__attr"), QStringLiteral("1.0"));
    // Both stay empty until writeShutdownData fills them, so a document with an empty exitcode
    // belongs to a run that has not reported its end.
    m_executionDetails->setString(QStringLiteral("exitcode"), QStringLiteral(""));
    m_executionDetails->setString(QStringLiteral("exitmessage"), QStringLiteral(""));
    m_executionDetails->setString(QStringLiteral("startuperror"), QStringLiteral("false"));
    CHIntent empty;
    m_executionDetails->setHSharedPtr(QStringLiteral("baselineresults"), &empty, false);
    m_executionDetails->setHSharedPtr(QStringLiteral("noderesults"), &empty, false);
    m_executionDetails->setHSharedPtr(QStringLiteral("errorreport"), &empty, false);

    // Called directly, without the checks of writeExecutionDetailsXML, because the file has just
    // been opened.
    writeExecutionDetailsText(QStringLiteral("createExecutionDetailsXML"));
}

QString CRunRecord::executionDetailsFilePath() const
{
    return m_executionDetailsFile ? m_executionDetailsFile->fileName() : QString();
}

QString CRunRecord::executionDetailsText() const
{
    // Empty exitcode and exitmessage stay in the document as empty elements:
    // its readers look them up by name.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
           + m_executionDetails->toXml(true, CHIntent::XmlEmptyTexts::Keep);
}

// The caller must make sure that m_executionDetailsFile is not null. The operation text serves the
// log message alone.
bool CRunRecord::writeExecutionDetailsText(const QString &operation)
{
    const QString text = executionDetailsText();
    const QByteArray bytes = text.toUtf8();
    // The old content has to go before the new is written. Without resize(0), a document of 900
    // bytes written over one of 1000 would keep the last 100 old bytes after its closing tag.
    m_executionDetailsFile->seek(0);
    m_executionDetailsFile->resize(0);
    // A short write counts as a failure too. The flush hands Qt's buffer to the system, so other
    // processes can read the document after every entry.
    if (m_executionDetailsFile->write(bytes) != bytes.size() || !m_executionDetailsFile->flush()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("CRunRecord::%1 message [%2] send failed").arg(operation, text));
        return false;
    }
    return true;
}

void CRunRecord::writeExecutionDetailsXML()
{
    if (!m_executionDetailsFile) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Unable to write the data into FWR_Execution_Details.xml as execution details "
                               "pointer is NULL "));
        return;
    }
    // The check goes by path because on Unix an open handle still accepts writes after its file
    // has been deleted.
    if (!QFileInfo::exists(m_executionDetailsFile->fileName())) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Unable to write the data into FWR_Execution_Details.xml as Execution details file "
                               "not exists"));
        return;
    }
    writeExecutionDetailsText(QStringLiteral("writeExecutionDetailsXML"));
}

// ---- entries -----------------------------------------------------------------------

void CRunRecord::slot_log(CRunRecord::executionType type, HSharedPtr record)
{
    // The record is changed before the file is looked at, so an entry whose write fails is still
    // part of the next document written.
    applyExecutionEntry(type, record);
    writeExecutionDetailsXML();
}

void CRunRecord::slot_log(CRunRecord::executionType type, QString name, QString baselineLoc)
{
    // A type that removeResult does not handle leaves the record as it was, yet the file is
    // written again.
    removeResult(type, name, baselineLoc);
    writeExecutionDetailsXML();
}

void CRunRecord::applyExecutionEntry(CRunRecord::executionType type, const HSharedPtr &record)
{
    switch (type) {
    case STARTUP_DATA:
        writeStartupData(record);
        break;
    case BASELINE_RESULT:
        addBaselineResult(record);
        break;
    case NODE_RESULT:
        addNodeResult(record);
        break;
    case SHUTDOWN_DATA:
        writeShutdownData(record);
        break;
    case REPORT_RESULT:
        addReportResult(record);
        break;
    default:
        break;
    }
}

void CRunRecord::writeStartupData(const HSharedPtr &record)
{
    if (!record) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1, kNullPointerWarning);
        return;
    }
    // A record without this key puts an empty text in place of the "false" set at creation.
    m_executionDetails->setString(QStringLiteral("startuperror"), keyText(*record, QStringLiteral("startuperror")));
    bool ok = false;
    const HSharedPtr report = record->getHSharedPtr(QStringLiteral("errorreport"), &ok);
    // Without a report in the record, the errorreport member that is already there stays.
    if (report)
        m_executionDetails->setHSharedPtr(QStringLiteral("errorreport"), report, false);
}

void CRunRecord::writeShutdownData(const HSharedPtr &record)
{
    if (!record) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1, kNullPointerWarning);
        return;
    }
    m_executionDetails->setString(QStringLiteral("exitcode"), keyText(*record, QStringLiteral("exitcode")));
    m_executionDetails->setString(QStringLiteral("exitmessage"), keyText(*record, QStringLiteral("exitmessage")));
}

void CRunRecord::addBaselineResult(const HSharedPtr &record)
{
    addResult(QStringLiteral("baselineresults"), QStringLiteral("baseline"), record, sameNameAndLocation);
}

void CRunRecord::addNodeResult(const HSharedPtr &record)
{
    addResult(QStringLiteral("noderesults"), QStringLiteral("node"), record, sameName);
}

void CRunRecord::addReportResult(const HSharedPtr &record)
{
    // This section is not set up at creation; it appears with the first report.
    addResult(QStringLiteral("reportresults"), QStringLiteral("report"), record, sameReport);
}

void CRunRecord::addResult(const QString &section, const QString &list, const HSharedPtr &record,
                           const std::function<bool(const CHIntent &, const CHIntent &)> &sameKey)
{
    if (!record)
        return;
    HIntentList entries = sectionEntries(*m_executionDetails, section, list);
    bool replaced = false;
    // Taken by reference so that the assignment changes the list itself. A match is replaced in
    // place, which keeps the order of first arrival: a new result for A in the list A, B gives A,
    // B again.
    for (HSharedPtr &entry : entries) {
        if (entry && sameKey(*entry, *record)) {
            entry = record;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        entries.append(record);
    setSection(*m_executionDetails, section, list, entries);
}

void CRunRecord::removeResult(CRunRecord::executionType type, const QString &name, const QString &baselineLoc)
{
    QString section;
    QString list;
    // Baselines and nodes can be removed; for the other types the method returns without a change.
    if (type == BASELINE_RESULT) {
        section = QStringLiteral("baselineresults");
        list = QStringLiteral("baseline");
    } else if (type == NODE_RESULT) {
        section = QStringLiteral("noderesults");
        list = QStringLiteral("node");
    } else {
        return;
    }
    if (!m_executionDetails->hasMember(section))
        return;

    // A temporary record with the wanted name and location lets the comparison functions of
    // addResult serve here as well.
    CHIntent key;
    key.setString(QStringLiteral("name"), name);
    key.setString(QStringLiteral("location"), baselineLoc);
    HIntentList entries = sectionEntries(*m_executionDetails, section, list);
    for (int i = 0; i < entries.size(); ++i) {
        const HSharedPtr &entry = entries.at(i);
        // For a node the location plays no part. The entry refers into the list, so it must not be
        // used once removeAt() has run.
        const bool match = entry && (type == BASELINE_RESULT ? sameNameAndLocation(*entry, key) : sameName(*entry, key));
        if (match) {
            entries.removeAt(i);
            setSection(*m_executionDetails, section, list, entries);
            return;
        }
    }
}
