// The baseline narrowed to the location's operating systems: its rows and a
// filtered copy of its bundle file.

#include "engine/baseline/baselineobject/baselineobject.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <memory>

#include "common/hintent/hintent_txscope.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// The finders' page size.
const int kPageSize = 9999;

// The members carried from an old operating system record to its copy. writeFilteredBundleXml
// reads these same six back from the stored rows, so a column dropped here would come out empty in
// the bundle file.
const char *const kOsColumns[] = {"operating_system_name", "operating_system_key", "platform",
                                  "major",                 "minor",                "service_release"};

// A null record reads as empty text, which spares the callers a test of their own.
QString text(const HSharedPtr &record, const char *member)
{
    bool ok = false;
    return record ? record->getString(QString::fromLatin1(member), &ok) : QString();
}

// A name that can only stand for a file inside its folder.
bool isPlainName(const QString &name)
{
    // The slash test covers paths such as "../x", while dots within a name, as in "a..b", are
    // allowed. A zero character is refused because the system's file calls would end the name
    // there.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Whether the operating system name answers the filter word.
bool osMatches(const QString &osName, const QString &word)
{
    // The word may stand anywhere in the name: "win" answers "Windows Server". The two fixed names
    // answer every filter word, and an empty word matches every name.
    return osName.contains(word, Qt::CaseInsensitive)
           || osName.contains(QLatin1String("quenix"), Qt::CaseInsensitive)
           || osName.contains(QLatin1String("Cross Operating System"), Qt::CaseInsensitive);
}

// Drops the whitespace that the reader keeps between the child elements of
// an element with attributes, so that the file is written one element per
// line again. Text that is more than whitespace stays.
void dropLayoutText(CHIntent &record)
{
    // Walks the whole tree below the record. Children are held by shared pointers, so the changes
    // reach the tree itself even though value() hands out copies of the pointers and lists.
    for (const QString &name : record.memberNames()) {
        const QVariant *value = record.member(name);
        if (!value)
            continue;
        const int type = value->userType();
        if (type == QMetaType::QString) {
            // Only text members, named with the ending "__value", are candidates. A text that is
            // already empty stays, since the writer is later told to keep empty texts.
            if (name.endsWith(QLatin1String("__value")) && !value->toString().isEmpty()
                && value->toString().trimmed().isEmpty())
                record.removeMember(name);
        } else if (type == CHIntent::m_hsharedptr_id) {
            if (const HSharedPtr child = value->value<HSharedPtr>())
                dropLayoutText(*child);
        } else if (type == CHIntent::m_hintentlist_id) {
            for (const HSharedPtr &child : value->value<HIntentList>())
                if (child)
                    dropLayoutText(*child);
        }
    }
}

HSharedPtr element(const char *name)
{
    return HSharedPtr(new CHIntent(QString::fromLatin1(name)));
}

} // namespace

// Reads until a page comes back short. With 12000 rows the pages hold 9999 and 2001 and the second
// ends the loop; with exactly 9999 rows a second, empty page is needed to see the end. On failure
// the list holds the pages read so far.
bool CBaseLineObject::baselineOsRows(int rowId, HIntentList *rows)
{
    rows->clear();
    for (int offset = 0;; offset += kPageSize) {
        bool ok = false;
        const HIntentList page =
            CHIntent::findBy(QStringLiteral("CBaseLineOS"), &ok, QStringLiteral("attachable_id"),
                             QString::number(rowId), offset, kPageSize);
        if (!ok)
            return false;
        rows->append(page);
        if (page.size() < kPageSize)
            return true;
    }
}

// Works in three steps: build the copies in memory, swap the rows inside one transaction, then
// write the bundle file. The file comes after the commit because writeFilteredBundleXml reads the
// operating systems back from the database. When that last step fails, the rows are therefore
// already narrowed.
int CBaseLineObject::createOsFilteredBaseline()
{
    loadBaselineData();
    // Shares the record with m_baselineData, so the new name, component list and operating systems
    // set below show there too.
    const HSharedPtr row = m_baselineData;
    if (!row) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("No baseline found in baseline data table for baseline id = %1 and "
                               "location id = %2")
                    .arg(m_params.baselineId, m_params.locationId));
        return kNoBaselineRow;
    }
    // The baseline id and the filter words name the bundle files: refused
    // before anything changes when they could name a file elsewhere.
    if (!isPlainName(m_params.baselineId + QLatin1Char('_') + m_params.filterOs.join(QString()))) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Baseline id %1 with the filter %2 does not give a plain file name")
                    .arg(m_params.baselineId, m_params.filterOs.join(QLatin1Char(','))));
        FWR_LOG(m_logFile, 2, QStringLiteral("Unable to create new bundle xml"));
        return kGeneralFailure;
    }

    // One copy per matching pair of operating system and filter word.
    bool ok = false;
    HIntentList copies;
    // A row without operating systems gives an empty list here; no copies are made and the
    // function goes on.
    const HIntentList oses = row->getHIntentList(QStringLiteral("operating_system"), &ok);
    for (const HSharedPtr &os : oses) {
        if (!os)
            continue;
        const QString name = text(os, "operating_system_name");
        // The search does not stop at the first hit. With the words "win" and "server", the system
        // "Windows Server" is copied twice and later appears twice in the bundle file.
        for (const QString &word : qAsConst(m_params.filterOs)) {
            if (!osMatches(name, word))
                continue;
            HSharedPtr copy(CHIntent::createObject(QStringLiteral("CBaseLineOS"), false));
            if (!copy)
                continue;
            // Only these columns are taken over; the old row's id and its link to the baseline are
            // not copied.
            for (const char *column : kOsColumns)
                copy->setString(QString::fromLatin1(column), text(os, column));
            copies.append(copy);
        }
    }

    // The old rows go and the narrowed row is stored together, or not at all.
    CHIntentTxScope transaction;
    // A row without a positive id has no stored operating system rows to look for, so the removal
    // is skipped.
    const int rowId = row->getInt(QStringLiteral("h_id"), &ok);
    const bool hasId = ok && rowId > 0;
    bool found = false;
    // The delete is tried only after a row was found, so a baseline that has no operating system
    // rows passes this step instead of failing it.
    if (!transaction.isOpen()
        || (hasId && CHIntent::findOne(QStringLiteral("CBaseLineOS"), &found,
                                       QStringLiteral("attachable_id"), QString::number(rowId))
            && !CHIntent::deleteBy(QStringLiteral("CBaseLineOS"), QStringLiteral("attachable_id"),
                                   QString::number(rowId)))) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Failed to remove data from DB"));
        return kDeleteOsFailed;
    }

    // Built from the stored name before saveFilteredBaselineData replaces it. The name "Pack" with
    // the filter words "win" and "lin" becomes "Pack(win,lin only)".
    const QString newName = text(row, "name") + QLatin1Char('(')
                            + m_params.filterOs.join(QLatin1Char(',')) + QStringLiteral(" only)");
    // The row's list holds the copies alone: its old children are the rows
    // just deleted, which could not be stored again.
    row->setHIntentList(QStringLiteral("operating_system"), copies, true);
    // The commit is reached only when the update succeeded. Either failure is reported as
    // kSaveFailed, whatever code saveFilteredBaselineData gave.
    if (saveFilteredBaselineData(row, newName) != kDone || !transaction.commit()) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Save to DB failed"));
        return kSaveFailed;
    }

    if (writeFilteredBundleXml(row, newName) != kDone) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Unable to create new bundle xml"));
        return kGeneralFailure;
    }
    return kDone;
}

// Changes the record and stores it, but leaves the commit to the caller, whose transaction must
// still be open. A null row ends in the same error as a refused update.
int CBaseLineObject::saveFilteredBaselineData(const HSharedPtr &row, const QString &newName)
{
    if (row) {
        row->setString(QStringLiteral("name"), newName);
        // List and count come from the same source and have to be set together, or the stored
        // total would no longer fit the list.
        row->setStringList(QStringLiteral("comp_list"), m_params.componentList);
        row->setInt(QStringLiteral("total_no_of_component"), m_params.componentList.size());
    }
    if (row && row->update(true)) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Update to baseline data table for baseline id = %1 passed")
                    .arg(m_params.baselineId));
        return kDone;
    }
    FWR_LOG(m_logFile, 2,
            QStringLiteral("Update to baseline data table for baseline id = %1 failed ")
                .arg(m_params.baselineId));
    return kDeleteOsFailed;
}

// Copies the bundle file, sets the original aside and rewrites the copy with the narrowed content.
// For the id "B1" and the filter word "win", B1.xml is copied to B1_win.xml and renamed to
// ORIG_B1.xml. Parsing the copy carries over the elements that are not set below. The rows must
// have been committed or be visible to this connection, since the operating systems are read from
// the database and not from the row's list.
int CBaseLineObject::writeFilteredBundleXml(const HSharedPtr &row, const QString &newName)
{
    const QString id = m_params.baselineId;
    const QString filteredName = id + QLatin1Char('_') + m_params.filterOs.join(QString())
                                 + QStringLiteral(".xml");
    const QString origName = QStringLiteral("ORIG_") + id + QStringLiteral(".xml");
    const QString folder = m_params.workingLocation + QLatin1Char('/');
    const QString source = folder + id + QStringLiteral(".xml");
    const QString filtered = folder + filteredName;
    const QString orig = folder + origName;
    // Checked again because this method can be called on its own, and the id alone also names the
    // source file. An empty id is refused here even though "_win" would be a plain name.
    if (!isPlainName(id) || !isPlainName(filteredName)) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Baseline id %1 with the filter %2 does not give a plain file name")
                    .arg(id, m_params.filterOs.join(QLatin1Char(','))));
        return kGeneralFailure;
    }

    // After an earlier run the source has been renamed away. The filtered file from that run is
    // then read again; if it is missing too, the parse below fails.
    if (QFileInfo::exists(source)) {
        // QFile::copy does not overwrite, so a filtered file that already exists beside the source
        // ends the call here.
        if (!QFile::copy(source, filtered)) {
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("Failed to copy from %1 to %2").arg(source, filtered));
            return kGeneralFailure;
        }
        // A failed rename is only logged: the filtered copy is complete by now, and the source
        // merely keeps its old name.
        if (!QFile::rename(source, orig))
            FWR_LOG(m_logFile, 2, QStringLiteral("Unable to rename %1 to %2").arg(source, origName));
    }

    const HSharedPtr root = CHIntent::fromXmlFile(filtered);
    if (!root) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Unable to parse bundle xml %1").arg(filtered));
        return kGeneralFailure;
    }

    dropLayoutText(*root);

    const HSharedPtr operatingSystems = element("operating_systems");
    // The list is set before the loop, so the member exists even when no operating system is
    // appended.
    operatingSystems->setHIntentList(QStringLiteral("operating_system"), HIntentList(), false);
    const HSharedPtr supported = element("supported_operating_systems");
    supported->setHIntentList(QStringLiteral("supported_operating_system"), HIntentList(), false);
    const HSharedPtr prerequisites = element("prerequisites");

    bool ok = false;
    // A null row leaves ok false, and the block below is skipped. The operating system list then
    // stays empty and the prerequisites name no supported systems.
    const int rowId = row ? row->getInt(QStringLiteral("h_id"), &ok) : -1;
    if (ok && rowId > 0) {
        HIntentList rows;
        // A failed read does not stop the file: the pages read before the failure are still
        // written.
        if (!baselineOsRows(rowId, &rows))
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("Failed to read the operating systems of baseline %1").arg(id));
        // Each row is written twice: under operating_systems with its key and name, and under
        // supported_operating_systems with its name, platform and version parts.
        for (const HSharedPtr &os : qAsConst(rows)) {
            const HSharedPtr entry = element("operating_system");
            entry->setString(QStringLiteral("key__attr"), text(os, "operating_system_key"));
            entry->setString(QStringLiteral("operating_system_xlate"),
                             text(os, "operating_system_name"));
            operatingSystems->appendToHIntentList(QStringLiteral("operating_system"), entry, false);

            const HSharedPtr system = element("supported_operating_system");
            system->setString(QStringLiteral("name__attr"), text(os, "operating_system_name"));
            system->setString(QStringLiteral("sr__attr"), text(os, "service_release"));
            system->setString(QStringLiteral("minor__attr"), text(os, "minor"));
            system->setString(QStringLiteral("major__attr"), text(os, "major"));
            system->setString(QStringLiteral("platform__attr"), text(os, "platform"));
            supported->appendToHIntentList(QStringLiteral("supported_operating_system"), system,
                                           false);
        }
        prerequisites->setHSharedPtr(QStringLiteral("supported_operating_systems"), supported,
                                     false);
    }

    const HSharedPtr contents = element("contents");
    contents->setHIntentList(QStringLiteral("package"), HIntentList(), false);
    // The same list that saveFilteredBaselineData stores as comp_list, so the packages in the file
    // agree with the baseline's row.
    for (const QString &file : qAsConst(m_params.componentList)) {
        const HSharedPtr package = element("package");
        package->setString(QStringLiteral("package__value"), file);
        package->setString(QStringLiteral("install__attr"), QStringLiteral("yes"));
        contents->appendToHIntentList(QStringLiteral("package"), package, false);
    }

    const HSharedPtr name = element("name");
    name->setHIntentList(QStringLiteral("name_xlate"), HIntentList(), false);
    // Both language entries carry the same text, as the new name exists in one wording only.
    for (const char *lang : {"en", "ja"}) {
        const HSharedPtr xlate = element("name_xlate");
        xlate->setString(QStringLiteral("name_xlate__value"), newName);
        xlate->setString(QStringLiteral("lang__attr"), QString::fromLatin1(lang));
        name->appendToHIntentList(QStringLiteral("name_xlate"), xlate, false);
    }

    // A member of another kind in the source (plain text, a list) keeps its
    // content: the record refuses the change.
    root->setHSharedPtr(QStringLiteral("operating_systems"), operatingSystems, false);
    // The new name replaces the old one here as well, so that the file and the baseline's row show
    // the same name.
    root->setHSharedPtr(QStringLiteral("name"), name, false);
    root->setHSharedPtr(QStringLiteral("contents"), contents, false);
    root->setHSharedPtr(QStringLiteral("prerequisites"), prerequisites, false);

    // Empty texts are written as empty elements: an operating system without
    // a name keeps its operating_system_xlate element.
    QString body = root->toXml(true, CHIntent::XmlEmptyTexts::Keep);
    // Without this, blank lines would stand between the XML declaration and the root element.
    while (body.startsWith(QLatin1Char('\n')))
        body.remove(0, 1);   // the writer opens with a line break of its own
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body;

    // A link planted under the file's name is not written through.
    QFile file(filtered);
    // The link test comes first and short-circuits, so a link's target is never opened or
    // truncated. Truncate drops the copied text, which may be longer than the new one.
    if (QFileInfo(filtered).isSymLink()
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Failed to open the file: %1").arg(filtered));
        // createOsFilteredBaseline does not pass this code on; it answers kGeneralFailure for
        // every failure of this method.
        return kFileNotOpened;
    }
    QTextStream stream(&file);
    // Has to match the encoding named in the declaration: a Qt 5 text stream otherwise writes in
    // the system's locale, and names outside ASCII could come out wrong.
    stream.setCodec("UTF-8");
    stream << xml;
    // Moves the stream's buffered text to the file, which is closed when it goes out of scope at
    // the return.
    stream.flush();
    return kDone;
}
