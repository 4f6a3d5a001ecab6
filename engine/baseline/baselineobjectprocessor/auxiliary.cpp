// Operations beside the live inventory road: the service-mode check, the
// default-location check, revalidation and the component-folder helpers.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "common/hintent/conditionparser.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// Names per query: an OR chain of this length stays far below the
// expression depth SQLite allows.
const int kNamesPerQuery = 200;
// A page with fewer rows than this is taken as the last one.
const int kRowsPerPage = 500;

// Zero is the good result of both functions below: a folder removed or already absent, and a
// package that stays.
const int kKept = 0;
const int kFolderNotRemoved = 5001;
const int kXmlUnreadable = 7011;
const int kOsNotWanted = 3025;

// The word must equal a whole entry of the filter, in any case: "linux" is found in a list holding
// "Linux", but not in one holding only "Linux 9".
bool filterHolds(const QStringList &filter, const char *word)
{
    return filter.contains(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace

// Compares the number of distinct names listed with the number of names the database returns for
// them. Whatever leaves this open (an empty list, an empty name, a failed query) is answered with
// true, so that metadata is processed once too often rather than left out.
bool CBaseLineObjectProcessor::isMetaProcessingNeeded()
{
    const QStringList &list = m_util->params().componentList;
    if (list.isEmpty())
        return true;
    // Each name counts once, whether the list or the table repeats it.
    QStringList names;
    // A name listed twice would raise the expected count but be found once, and the answer would
    // then stay true for good. The set finds repeats; the list beside it gives the order for
    // cutting batches.
    QSet<QString> seen;
    for (const QString &name : list) {
        if (name.isEmpty())
            return true;   // no row can hold an empty file name
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }

    int found = 0;
    // With 450 distinct names this makes three queries, for 200, 200 and 50 names; mid() cuts the
    // last batch short by itself.
    for (int start = 0; start < names.size(); start += kNamesPerQuery) {
        QStringList terms;
        for (const QString &name : names.mid(start, kNamesPerQuery))
            terms << QStringLiteral("CComponent.component_file_name = %1")
                         .arg(CConditionParser::quoteValue(name));
        const QString condition = QStringLiteral("( ") + terms.join(QStringLiteral(" OR "))
                                  + QStringLiteral(" )");
        QStringList items{QStringLiteral("CComponent.component_file_name")};
        QString groupBy;
        QString orderBy;
        bool ok = false;
        const HIntentList rows =
            CHIntent::select(items, &ok, condition, groupBy, orderBy, true, 0, -1);
        if (!ok)
            return true;
        // The batches share no name, so their row counts can be added up without counting a name
        // twice.
        found += rows.size();
    }
    if (found == names.size()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("All the components in the baseline are already present in the "
                                "DB.So meta.xml need not be processed"));
        return false;
    }
    return true;
}

// Applies only when the bundle folder is the engine's own application folder, compared as text;
// for other locations the answer is true at once. There, one other baseline of the same location
// with a status other than "inventory_completed" is enough for false.
bool CBaseLineObjectProcessor::checkDefaultLocInventoryCompleted()
{
    const SBaseLineParams &params = m_util->params();
    if (params.bundleLocation != CGlobal::g_engineAppDir.absolutePath())
        return true;
    for (int offset = 0;; offset += kRowsPerPage) {
        bool ok = false;
        const HIntentList rows =
            CHIntent::findBy(QStringLiteral("CBaseLineData"), &ok, QStringLiteral("location_id"),
                             params.locationId, offset, kRowsPerPage);
        for (const HSharedPtr &row : rows) {
            bool got = false;
            // The baseline of this run is passed over: its own status must not hold back the
            // answer about the others.
            if (row->getString(QStringLiteral("bundle_id"), &got) == params.baselineId)
                continue;
            if (row->getString(QStringLiteral("status"), &got)
                != QLatin1String("inventory_completed"))
                return false;
        }
        // With exactly 1000 rows, the pages at offsets 0 and 500 are full, and the empty page at
        // 1000 ends the loop.
        if (rows.size() < kRowsPerPage)
            return true;
    }
}

// Verifies again just the files that the baseline row lists with an invalid signature or a missing
// signature file. The lists are joined as they are, so a file in both is verified twice.
void CBaseLineObjectProcessor::executeReValidate()
{
    const HSharedPtr row = m_util->findBaselineData();
    if (row) {
        bool got = false;
        const QStringList files =
            row->getStringList(QStringLiteral("invalid_signature_list"), &got)
            + row->getStringList(QStringLiteral("missing_sigfile_list"), &got);
        for (const QString &file : files)
            m_util->verifySignature(file, true, true);
    }
    // Emitted even when there was no row or no file, so that a receiver waiting for the end is not
    // left waiting. Signature completion comes before the general end.
    emit doneSignatureProcessing();
    emit finished();
}

void CBaseLineObjectProcessor::populateComponentFromXml(const HSharedPtr &meta,
                                                        const QString &fileName)
{
    // A null record, a skipped file and the primary XML mode all end here silently. The result of
    // the save below is not passed on either, so a caller cannot tell from this method whether a
    // row was written.
    if (m_util->isComponentToBeSkipped(fileName) || !meta || m_util->m_primaryXmlMode)
        return;
    saveComponentFromMeta(meta, fileName);
}

int CBaseLineObjectProcessor::removeComponentFolder(const QString &baseDir, const QString &name)
{
    // Joined before the name is checked, because the refusal message needs it; the file system is
    // not touched until the check has passed.
    const QString folder = baseDir + QLatin1Char('/') + name;
    // Only a plain folder directly below the base: no name that leads out
    // of it, no link followed.
    if (!CBaseLineObjectProcessorUtil::isPlainFileName(name)) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("%1 could not be removed").arg(folder));
        return kFolderNotRemoved;
    }
    struct stat st;
    // lstat describes the entry itself, so a link to a folder does not count as a folder below and
    // gives 5001 with its target untouched.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) {
        FWR_LOG8(m_logFile, 1, QStringLiteral("%1 does not exist").arg(folder));
        return kKept;
    }
    if (!S_ISDIR(st.st_mode) || !CGlobal::removeDirRecursively(QDir(folder))) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("%1 could not be removed").arg(folder));
        return kFolderNotRemoved;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("%1 removed successfully").arg(folder));
    return kKept;
}

// Decides by the description in the unpacked folder. The checks run in order from the file to its
// list of systems, and each failure returns 7011 before the removal at the end, so a package whose
// description cannot be judged stays in place.
int CBaseLineObjectProcessor::filterFpexeComponentByOs(const QString &componentPath)
{
    const SBaseLineParams &params = m_util->params();
    const QString base = QFileInfo(componentPath).baseName();
    // The description is read from its folder directly: the current
    // directory of the process stays as it is.
    const QString folder = params.workingLocation + QLatin1Char('/') + base;
    // Built from the base name, not from componentPath: for "/x/cp01.fpexe" the description is
    // cp01/cp01.xml and the package cp01.fpexe, both below the working folder, wherever the given
    // path points.
    const QString package = params.workingLocation + QLatin1Char('/') + base + QStringLiteral(".fpexe");

    const HSharedPtr tree = readDescription(folder, base);
    if (!tree)
        return kXmlUnreadable;
    bool ok = false;
    const HSharedPtr prerequisites = tree->getHSharedPtr(QStringLiteral("prerequisites"), &ok);
    if (!prerequisites) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Unable to create HSharedPtr for Prerequisites"));
        return kXmlUnreadable;
    }
    const HSharedPtr supported =
        prerequisites->getHSharedPtr(QStringLiteral("supported_operating_systems"), &ok);
    if (!supported) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Unable to create HSharedPtr for Supported OS"));
        return kXmlUnreadable;
    }
    // The next call reads this member as a list, so the conversion has to come first.
    supported->convertToList(QStringLiteral("supported_operating_system"));
    const HIntentList systems =
        supported->getHIntentList(QStringLiteral("supported_operating_system"), &ok);
    const QStringList &filter = params.filterOs;
    for (const HSharedPtr &system : systems) {
        if (!system)
            continue;
        bool got = false;
        const QString name = system->getString(QStringLiteral("name__attr"), &got);
        // The same word must occur in the system's name and stand in the filter: "Some Linux 9"
        // matches a filter holding "linux", but not one holding only "VMware". A cross-system
        // entry matches whatever the filter holds, even an empty one.
        const bool match =
            (name.contains(QLatin1String("linux"), Qt::CaseInsensitive) && filterHolds(filter, "linux"))
            || (name.contains(QLatin1String("VMware"), Qt::CaseInsensitive)
                && filterHolds(filter, "VMware"))
            || (name.contains(QLatin1String("quenix"), Qt::CaseInsensitive)
                && filterHolds(filter, "quenix"))
            || name.contains(QLatin1String("Cross Operating System"), Qt::CaseInsensitive);
        if (match)
            return kKept;
    }
    // Only the package in the working folder itself is removed; a link
    // planted there is removed as a link.
    if (!QFileInfo::exists(package) && !QFileInfo(package).isSymLink())
        FWR_LOG8(m_logFile, 2, QStringLiteral("File %1 doesn't exist").arg(package));
    else if (!QFile::remove(package))
        FWR_LOG8(m_logFile, 2, QStringLiteral("Unable to remove %1").arg(package));
    // Returned whether or not the removal worked; a failure shows only in the log. A description
    // that lists no system at all also ends here.
    return kOsNotWanted;
}
