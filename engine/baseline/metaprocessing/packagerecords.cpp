// One "package" record of primary.xml becomes rows: capability rows of its
// provides, requires and supplements, device rows of its PCI aliases, the
// component's disk space and, for software, its reboot details.

#include "engine/baseline/metaprocessing/metaprocessingworker.h"

#include <charconv>
#include <memory>

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/component.h"

using namespace fwrreaders;

namespace {

// This text marks a provides name that carries a reboot setting. The setting follows it directly,
// up to a closing parenthesis.
const char kRebootPrefix[] = "modalias(reboot:";

// Compares the whole string, so trailing text such as a left-over ")" makes it fail.
bool sameNoCase(const QString &value, const char *word)
{
    return value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Expects the bare setting, with prefix and parenthesis already cut off by rebootValueOf:
// "Optional" gives 9004, but "Optional)" would fall through to 9000.
qint64 rebootTextCode(const QString &value)
{
    if (sameNoCase(value, "Yes"))
        return 9001;
    if (sameNoCase(value, "Environment Dependent"))
        return 9002;
    if (sameNoCase(value, "Required"))
        return 9003;
    if (sameNoCase(value, "Optional"))
        return 9004;
    return 9000;   // "No" and every other value
}

// The stored component whose member has the value (bound finder), or null.
HSharedPtr componentBy(const char *member, const QString &value)
{
    bool ok = false;
    return CHIntent::findOne(QStringLiteral("CComponent"), &ok, QLatin1String(member), value);
}

// The caller owns the record, which is freed at the end of its scope, so it has to be updated
// before that. The result can be null and is tested before use.
std::unique_ptr<CHIntent> newRecord(const char *className)
{
    return std::unique_ptr<CHIntent>(CHIntent::createObject(QLatin1String(className), false));
}

} // namespace

// Converts a byte count to kilobytes of 1024 bytes with two decimals: "1536" gives "1.50" and "10"
// gives "0.01". Text that is no decimal number, is negative or overflows 64 bits counts as 0 and
// gives "0.00", so the result is a number for whatever input.
QString CMetaProcessingWorker::requiredDiskSpaceText(const QString &installedBytes)
{
    bool ok = false;
    qlonglong bytes = installedBytes.toLongLong(&ok, 10);
    if (!ok || bytes < 0)
        bytes = 0;
    const double kb = double(bytes) / 1024.0;
    // Locale-free fixed notation, correctly rounded from the binary value.
    char buffer[64];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, kb, std::chars_format::fixed, 2);
    // The largest 64-bit count gives 16 digits before the point, 19 characters in all, so the
    // buffer has ample room and this branch is only a fallback.
    if (r.ec != std::errc())
        return QStringLiteral("0.00");
    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

// Picks the reboot setting from the provides names of one package. The first name with the prefix
// decides and ends the search; names without it only set the default "No" with 9000. For
// "modalias(reboot:Optional)" the prefix goes, "Optional)" is cut at the parenthesis, and the
// result is "Optional" with 9004. An empty list leaves anyName unset, which tells the caller that
// there is nothing to store.
CMetaProcessingWorker::SRebootValue CMetaProcessingWorker::rebootValueOf(const QStringList &names)
{
    SRebootValue result;
    for (const QString &name : names) {
        result.anyName = true;
        if (!name.startsWith(QLatin1String(kRebootPrefix), Qt::CaseSensitive)) {
            result.value = QStringLiteral("No");
            result.textCode = 9000;
            // A later name may still carry the setting and overwrite this default.
            continue;
        }
        QString value = name;
        value.remove(QLatin1String(kRebootPrefix), Qt::CaseInsensitive);
        // "Yes" without its closing parenthesis is the required reboot; a
        // well-formed modalias(reboot:Yes) keeps "Yes".
        if (sameNoCase(value, "Yes"))
            value = QStringLiteral("Required");
        else if (sameNoCase(value, "No"))
            value = QStringLiteral("No");
        // The cut must come after the comparison with "Yes" above, because the parenthesis is what
        // tells the two forms apart at that point. A value without one is kept whole.
        const int close = value.indexOf(QLatin1Char(')'));
        if (close >= 0)
            value = value.left(close);
        result.value = value;
        result.textCode = rebootTextCode(value);
        break;
    }
    return result;
}

// Parses one record and hands back its package element and bare file name. False means either a
// malformed record, which is logged, or a package that is not wanted, which is not logged here.
// The output arguments may already be set when it returns false, so callers should rely on them
// only after true.
bool CMetaProcessingWorker::readPackageRecord(const QString &recordText, HSharedPtr &package,
                                              QString &fileName)
{
    const HSharedPtr parsed = CHIntent::fromXml(recordText);
    if (!parsed) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Could not convert to a HIntent Object for %1").arg(recordText));
        return false;
    }
    // The reader wraps a record in the namespaced root: the record is its child.
    package = childRecord(parsed, "package");
    if (!package) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Didn't get the <package> element from HIntent for %1").arg(recordText));
        return false;
    }
    const HSharedPtr location = childRecord(package, "location");
    if (!location) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Didn't get the <location href> element from HIntent for %1")
                    .arg(recordText));
        return false;
    }
    const QString href = text(location, "href__attr");
    if (href.isEmpty()) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Didn't get the href value from <location tag> for %1").arg(recordText));
        return false;
    }
    // Keeps what follows the last slash: "x86_64/foo-1.rpm" becomes "foo-1.rpm", and an href
    // without a slash is taken whole.
    fileName = href.section(QLatin1Char('/'), -1);
    // Without component processing no selection applies, so each well-formed record is accepted
    // and the skip test is not consulted either.
    if (!m_processComponents)
        return true;
    // The lookup uses the case-folded name, so the set has to hold case-folded names for a match.
    return m_componentSet.contains(fileName.toCaseFolded()) && !isSkippedPackage(fileName);
}

// Updates a component that is already stored and creates none; a file without a component row is
// passed over silently.
void CMetaProcessingWorker::populateRequiredDiskSpace(const HSharedPtr &package,
                                                      const QString &fileName)
{
    const HSharedPtr component = componentBy("component_file_name", fileName);
    if (!component)
        return;
    const HSharedPtr size = childRecord(package, "size");
    if (!size) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Didn't get the <size> tag>"));
        return;
    }
    const QString installed = text(size, "installed__attr");
    // A missing size leaves the stored value as it was, whereas a size that is present but
    // unreadable is written as "0.00".
    if (installed.isEmpty()) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Didn't get the installed size value from <size tag>"));
        return;
    }
    component->setString(QStringLiteral("required_disk_space_kb"), requiredDiskSpaceText(installed));
    component->update(true);
}

// Writes the capability rows of one package and then takes it off the list of files still to find.
// A package without a format or provides element returns early and stays on that list; one that
// lacks only requires is still taken off.
void CMetaProcessingWorker::populateProvidesAndPrerequisites(const HSharedPtr &package,
                                                             const QString &fileName)
{
    const HSharedPtr format = childRecord(package, "format");
    if (!format) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Didn't get the <format> tag>"));
        return;
    }
    const HSharedPtr provides = childRecord(format, "provides");
    if (!provides) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Didn't get the <provides> tag>"));
        return;
    }
    for (const HSharedPtr &entry : recordList(provides, "entry"))
        saveCapabilityEntry(entry, QStringLiteral("provides"), fileName);

    // The product type of the component stored under the file name.
    const HSharedPtr component = componentBy("component_file_name", fileName);
    const HSharedPtr product = childRecord(component, "component_product_info");
    // Reboot details are kept for software only, whatever the provides names say.
    if (product && sameNoCase(text(product, "product_typeInString"), "software"))
        populateRebootDetails(format, fileName);

    populateRequiresAndSupplements(format, fileName);
    FWR_LOG(m_logFile, 3, QString::fromUtf8(m_texts.invoked).arg(fileName));

    // m_supplementsSeen is set by populateRequiresAndSupplements, so this test has to follow that
    // call.
    if (m_kind == Kind::Rpm && !m_supplementsSeen
        && fileName.contains(QLatin1String("SLES"), Qt::CaseInsensitive))
        m_slesList.append(fileName);
    removeFromStillToFind(fileName);
}

// Stores one provides or requires entry. The kind only selects the table class; an entry with no
// flags and no version is stored with "NA" and "*".
void CMetaProcessingWorker::saveCapabilityEntry(const HSharedPtr &entry, const QString &kind,
                                                const QString &fileName)
{
    const QString name = text(entry, "name__attr");
    QString flags = text(entry, "flags__attr");
    if (flags.isEmpty())
        flags = QStringLiteral("NA");
    QString version = text(entry, "ver__attr");
    if (version.isEmpty())
        version = QStringLiteral("*");
    QString type;
    CGlobal::getRequirementType(name, type);

    const bool provides = kind.compare(QLatin1String("provides"), Qt::CaseInsensitive) == 0;
    std::unique_ptr<CHIntent> row = newRecord(provides ? m_texts.providesClass : m_texts.prereqClass);
    if (row) {
        row->setString(QStringLiteral("component_file_name"), fileName);
        row->setString(QStringLiteral("szDepName"), name);
        row->setString(QStringLiteral("szType"), type);
        row->setString(QStringLiteral("szVersion"), version);
        row->setString(QStringLiteral("szCompareType"), flags);
        row->update(true);
    }

    // A required PCI alias also describes a device, so it yields a second row besides the
    // prerequisite one. The device is stored only if the alias could be parsed.
    if (!provides && name.contains(QLatin1String("pci:"), Qt::CaseInsensitive)) {
        const HSharedPtr device(CHIntent::createObject(QStringLiteral("CDevice"), false));
        if (device && CGlobal::parsePciModalias(fileName, name, device))
            device->update(true);
    }
}

// Requires are handled first, and a package without them returns before its supplements are looked
// at, leaving m_supplementsSeen untouched.
void CMetaProcessingWorker::populateRequiresAndSupplements(const HSharedPtr &format,
                                                           const QString &fileName)
{
    const HSharedPtr requirements = childRecord(format, "requires");
    if (!requirements) {
        FWR_LOG(m_logFile, 2, QString::fromUtf8(m_texts.missingRequires).arg(fileName));
        return;
    }
    for (const HSharedPtr &entry : recordList(requirements, "entry"))
        saveCapabilityEntry(entry, QStringLiteral("requires"), fileName);

    const HSharedPtr supplements = childRecord(format, "supplements");
    if (!supplements)
        return;
    // Set as soon as the element exists, even if it holds no entries.
    m_supplementsSeen = true;
    for (const HSharedPtr &entry : recordList(supplements, "entry")) {
        // Supplements share the provides table and are told apart by isSupplement. Only the name
        // comes from the entry; type, version and comparison are fixed. They bypass
        // saveCapabilityEntry, so a PCI alias among them creates no device row here.
        std::unique_ptr<CHIntent> row = newRecord(m_texts.providesClass);
        if (row) {
            row->setString(QStringLiteral("component_file_name"), fileName);
            row->setString(QStringLiteral("szDepName"), text(entry, "name__attr"));
            row->setString(QStringLiteral("szType"), QStringLiteral("package"));
            row->setString(QStringLiteral("szVersion"), QStringLiteral("*"));
            row->setString(QStringLiteral("szCompareType"), QStringLiteral("NA"));
            row->setBool(QStringLiteral("isSupplement"), true);
            row->update(true);
        }
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Skipping PCI from primary.xml for the component = %1").arg(fileName));
    }
}

// Attaches a reboot record to the stored component, which must exist beforehand.
void CMetaProcessingWorker::populateRebootDetails(const HSharedPtr &format,
                                                  const QString &fileName)
{
    const HSharedPtr provides = childRecord(format, "provides");
    if (!provides) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Didn't get the <provides> tag>"));
        return;
    }
    const SRebootValue reboot = rebootValueOf(attributeOfEach(provides, "entry", "name__attr"));
    const HSharedPtr details(CHIntent::createObject(QStringLiteral("CRebootDetails"), false));
    if (!details)
        return;
    // With no names to judge by, the fields stay unset, but the record is still appended below.
    if (reboot.anyName) {
        details->setString(QStringLiteral("value"), reboot.value);
        details->setString(QStringLiteral("language"), CGlobal::g_osLanguage);
        details->setLongLong(QStringLiteral("text_hcode"), reboot.textCode);
    }

    // This lookup goes by component_id, the file name without its extension, unlike the other
    // lookups by component_file_name.
    const HSharedPtr found = componentBy("component_id", CGlobal::removeExtension(fileName));
    // The raw pointer is borrowed from found, which has to stay alive until the save. A null
    // result covers both a missing component and a record of another type.
    CComponent *component = dynamic_cast<CComponent *>(found.data());
    if (!component) {
        FWR_LOG(m_logFile, 2, QString::fromUtf8(m_texts.castFailure));
        return;
    }
    component->appendToHIntentList(QStringLiteral("reboot_details"), details, true);
    component->save();
}
