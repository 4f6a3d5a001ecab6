// Categories, divisions, reboot details, disk space and the package file's
// information of a component from its JSON description.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readerreboot.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/componentcategory.h"
#include "tables/componentdivision.h"
#include "tables/componentfileinfo.h"
#include "tables/rebootdetails.h"

using namespace fwrreaders;

// The default category is used only when there is no document at all. A document that has no
// "Category" entries adds nothing, so such a component gets no category from here.
void CBaseLineObjectProcessorUtil::populateCategoryInfoJson(CHIntent *component,
                                                            const HSharedPtr &package)
{
    if (!component)
        return;
    if (!package) {
        appendDefaultCategory(component);
        return;
    }
    const HIntentList categories = childList(package.data(), "Category");
    if (categories.isEmpty())
        return;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateCategoryInfoJson for component %1.")
                 .arg(text(component, "component_file_name")));
    // One row per entry, pairing the language with the category name in that language.
    for (const HSharedPtr &category : categories)
        appendKeyedRow<CComponentCategory>(component, "component_category", QStringLiteral(""),
                                      text(category, "Lang"), text(category, "Value"));
}

// The default division depends on the "Divisions" element, not on its content: if the element is
// missing the default is added, but if it is present with an empty array no row is added. This
// differs from the categories, where only a missing document brings the default.
void CBaseLineObjectProcessorUtil::populateDivisionInfoJson(CHIntent *component,
                                                            const HSharedPtr &package)
{
    if (!component)
        return;
    const HSharedPtr divisions = childRecord(package, "Divisions");
    if (!divisions) {
        appendDefaultDivision(component);
        return;
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateDivisionInfoJson for component %1.")
                 .arg(text(component, "component_file_name")));
    // The document spells the array "Divsion".
    for (const HSharedPtr &division : childList(divisions.data(), "Divsion"))
        appendKeyedRow<CComponentDivision>(component, "component_division", QStringLiteral(""),
                                      text(division, "Lang"), text(division, "Value"));
}

// Sets the component's reboot flag and then has populateRebootDetailsJson add the rows per
// language. Without an "Installation" element neither happens, and "reboot_required" keeps the
// value it had.
void CBaseLineObjectProcessorUtil::populateRebootRequiredJson(CHIntent *component,
                                                              const HSharedPtr &package)
{
    if (!component)
        return;
    const HSharedPtr installation = childRecord(package, "Installation");
    if (!installation) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Installation tag not found for component %1.")
                     .arg(text(component, "component_file_name")));
        return;
    }
    // "0" says no reboot as plainly as "false" does.
    const QString required = text(installation, "RebootRequired");
    // The flag is the negation of two tests for "no", so any text that neither of them recognises
    // counts as a required reboot. "0" gives false through the second test.
    component->setBool(QStringLiteral("reboot_required"),
                       !(meansNoReboot(required) || required == QLatin1String("0")));
    populateRebootDetailsJson(component, package);
}

// Tests the document before the component, so a missing document is logged even when there is no
// component. It looks up "Installation" again instead of relying on populateRebootRequiredJson, so
// it can also be called by itself.
void CBaseLineObjectProcessorUtil::populateRebootDetailsJson(CHIntent *component,
                                                             const HSharedPtr &package)
{
    if (!package) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("comp json is not found"));
        return;
    }
    if (!component)
        return;
    const QString fileName = text(component, "component_file_name");
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateRebootDetailsJson for component %1.").arg(fileName));
    const HSharedPtr installation = childRecord(package, "Installation");
    if (!installation) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Installation tag not found for component %1.").arg(fileName));
        return;
    }
    const HIntentList details = childList(installation.data(), "RebootDetails");
    const QString required = text(installation, "RebootRequired");
    // Uses the same test for "no" as populateRebootRequiredJson, so the rows and the
    // "reboot_required" flag rest on one reading of the document; a change to one test needs the
    // same change in the other. The value is worked out once and shared by the rows of all
    // languages.
    const QString value = rebootRequirement(text(installation, "RebootRequirement"),
                                            meansNoReboot(required)
                                                || required == QLatin1String("0"));
    for (const HSharedPtr &detail : details) {
        bool found = false;
        const QString language =
            detail ? detail->getString(QStringLiteral("Lang"), &found) : QString();
        // An entry without "Lang", or a null one, ends the loop instead of being skipped. Entries
        // with "en", no language and "ja" give a row for "en" only; rows already added stay.
        if (!found) {
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("RebootDetails Language tag not found for component %1.")
                         .arg(fileName));
            break;
        }
        appendRebootRow(component, value, language);
    }
}

// Leaves "required_disk_space_kb" untouched when either element is missing. Missing
// "Prerequisites" is passed over silently, while a missing "RequiredDiskSpace" inside it is
// logged.
void CBaseLineObjectProcessorUtil::populateRequiredDiskSpaceJson(CHIntent *component,
                                                                 const HSharedPtr &package)
{
    if (!component)
        return;
    const HSharedPtr prerequisites = childRecord(package, "Prerequisites");
    if (!prerequisites)
        return;
    const HSharedPtr diskSpace = childRecord(prerequisites, "RequiredDiskSpace");
    if (!diskSpace) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("%1: \"<%2>\" not found in component json")
                     .arg(text(component, "component_file_name"),
                          QStringLiteral("RequiredDiskSpace")));
        return;
    }
    // The size is stored as the document's text, without conversion to a number.
    component->setString(QStringLiteral("required_disk_space_kb"), text(diskSpace, "SizeKB"));
}

// Keeps only the entries that describe the component's own package file and settles "md5_cksum" on
// every path. The digest comes from the metadata when a matching entry has one;
// populateMd5Checksum supplies it when there are no entries, none matches, or the match has no
// digest.
void CBaseLineObjectProcessorUtil::populateFilesInfoJson(CHIntent *component,
                                                         const HSharedPtr &package)
{
    if (!component)
        return;
    const QString componentFileName = text(component, "component_file_name");
    const HIntentList files = childList(package.data(), "Files");
    if (files.isEmpty()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("populateFilesInfoJson for component %1.").arg(componentFileName));
        populateMd5Checksum(component);
        return;
    }
    HIntentList rows;
    for (const HSharedPtr &file : files) {
        const QString name = text(file, "Name");
        // Letter case is ignored, so an entry "PACK1.EXE" matches the component file "pack1.exe".
        // Entries for other files are left out.
        if (!file || name.compare(componentFileName, Qt::CaseInsensitive) != 0)
            continue;
        HSharedPtr row(new CComponentFileInfo());
        row->setString(QStringLiteral("file_name"), name);
        // A byte count of any size, as the XML twin stores it; a missing or
        // unreadable one is 0.
        bool ok = false;
        const qlonglong bytes = file->getLongLong(QStringLiteral("Bytes"), &ok);
        row->setLongLong(QStringLiteral("file_size"), ok ? bytes : 0);
        row->setString(QStringLiteral("file_size_in_mb"), text(file, "Size"));
        const QString md5 = text(file, "MD5Sum");
        row->setString(QStringLiteral("md5sum"), md5);
        row->setString(QStringLiteral("sha1sum"), text(file, "SHA1Sum"));
        row->setString(QStringLiteral("file_version"), text(file, "Version"));
        row->setString(QStringLiteral("file_release"), text(file, "Release"));
        // A digest computed here goes to the component only; the row's "md5sum" stays empty,
        // showing what the metadata said. If several entries match, each adds a row and the last
        // one decides the component's digest.
        if (!md5.isEmpty())
            component->setString(QStringLiteral("md5_cksum"), md5);
        else
            populateMd5Checksum(component);
        rows.append(row);
    }
    // Entries existed but none was for this package file. "comp_fileInfo" is not written then, so
    // rows stored earlier are not replaced by an empty list.
    if (rows.isEmpty()) {
        populateMd5Checksum(component);
        return;
    }
    component->setHIntentList(QStringLiteral("comp_fileInfo"), rows, true);
}
