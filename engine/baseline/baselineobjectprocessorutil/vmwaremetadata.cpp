// VMware bundle metadata: the VIB list of a VMware driver or software
// component, from its component metadata or from the bundle's vmware.xml,
// becomes one CComponentFile row per VIB under the component's compInfo.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QDir>
#include <QFileInfo>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/componentfile.h"

namespace {

// Reads the members of the records it is asked for and remembers whether
// every one of them was there.
class CTreeReader
{
public:
    // The record must not be null. The flag can only go from true to false, so a single missing
    // member stays recorded however many later reads succeed.
    QString text(const HSharedPtr &record, const QString &name)
    {
        bool ok = false;
        const QString value = record->getString(name, &ok);
        m_complete = m_complete && ok;
        return value;
    }
    HSharedPtr child(const HSharedPtr &record, const QString &name)
    {
        bool ok = false;
        const HSharedPtr value = record->getHSharedPtr(name, &ok);
        // The pointer is tested and not the ok flag, so a null child counts as missing.
        m_complete = m_complete && value;
        return value;
    }
    // The records of a repeatable element, one occurrence read like several.
    HIntentList list(const HSharedPtr &record, const QString &name)
    {
        bool ok = false;
        // Must run before the list is fetched, so that a lone element is found as well. An empty
        // list counts as missing, which makes the surrounding element incomplete.
        record->convertToList(name);
        const HIntentList value = record->getHIntentList(name, &ok);
        m_complete = m_complete && !value.isEmpty();
        return value;
    }
    // For a member that was read but cannot be used: the caller reports it here, since the read
    // itself succeeded.
    void missing() { m_complete = false; }
    bool complete() const { return m_complete; }

private:
    bool m_complete = true;
};

// The packed size of a VIB as a byte count; 0 when the text is no number.
qint64 packedSizeBytes(const QString &text)
{
    bool ok = false;
    // Blanks around the number are accepted: " 2048 " gives 2048. A text such as "2 KB", a
    // negative number or one out of range gives 0.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok && value >= 0 ? value : 0;
}

// "a/b/c.vib" gives "a/b"; a bare "c.vib" gives an empty string, which callers test before they
// add a slash.
QString directoryPart(const QString &relativePath)
{
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relativePath.left(slash);
}

QString namePart(const QString &relativePath)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
    // For "a/b/c.vib" it starts at 4 and gives "c.vib".
    return relativePath.mid(relativePath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// Checks the way down to metadataResponse, then walks bulletin, vibList and vib and adds one row
// per usable VIB. False does not mean that nothing was stored: VIBs that could be read keep their
// rows while missing members elsewhere turn the result to false.
bool CBaseLineObjectProcessorUtil::populateVibMetaData(CHIntent *component,
                                                       const HSharedPtr &xmlRoot)
{
    if (!component)
        return false;
    bool ok = false;
    const QString fileName = component->getString(QStringLiteral("component_file_name"), &ok);
    if (!xmlRoot) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("xmlHintent is null for component %1.").arg(fileName));
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("ok value = [%1]. Some tag reading error occurred.").arg(0));
        return false;
    }
    const HSharedPtr details = xmlRoot->getHSharedPtr(QStringLiteral("file_details"), &ok);
    if (!details) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("file_details tag not found for component %1.").arg(fileName));
        return false;
    }
    // The same file_details element is used for other layouts, so the type is checked before the
    // VIB members are looked for.
    if (details->getString(QStringLiteral("type__attr"), &ok)
            .compare(QLatin1String("VibMetaData"), Qt::CaseInsensitive)
        != 0) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Type attribute not VibMetaData for %1.").arg(fileName));
        return false;
    }
    const HSharedPtr response = details->getHSharedPtr(QStringLiteral("metadataResponse"), &ok);
    if (!response) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("metadataResponse tag not found for component %1.").arg(fileName));
        return false;
    }

    bool result = true;
    // One reader serves the whole walk, so its flag covers all bulletins, lists and VIBs together.
    CTreeReader reader;
    const QString id = component->getString(QStringLiteral("component_id"), &ok);
    const QString idRoot = workingLocation() + QLatin1Char('/') + id;
    // Declared outside the loops so that the VIBs of all bulletins gather in one list.
    HIntentList rows;
    for (const HSharedPtr &bulletin : reader.list(response, QStringLiteral("bulletin"))) {
        if (!bulletin)
            continue;
        for (const HSharedPtr &vibList : reader.list(bulletin, QStringLiteral("vibList"))) {
            if (!vibList)
                continue;
            for (const HSharedPtr &vib : reader.list(vibList, QStringLiteral("vib"))) {
                if (!vib)
                    continue;
                HSharedPtr row(new CComponentFile());
                row->setString(QStringLiteral("vib_version"),
                               reader.text(vib, QStringLiteral("version")));
                row->setString(QStringLiteral("vib_name"),
                               reader.text(vib, QStringLiteral("name")));
                const HSharedPtr vibFile = reader.child(vib, QStringLiteral("vibFile"));
                // The reader has already noted the missing element, so dropping the row here still
                // makes the method return false.
                if (!vibFile)
                    continue;
                const QString relative = reader.text(vibFile, QStringLiteral("relativePath"));
                // The path comes from the XML and is appended to the component's directory below,
                // so it has to be checked before any path is built from it.
                if (!isConfinedRelativePath(relative)) {
                    FWR_LOG8(m_logFile, 2,
                             QStringLiteral("Refusing VIB path [%1] of component %2: it leads "
                                            "out of the bundle.")
                                 .arg(relative, fileName));
                    // The path was read without trouble, so the reader would not count it as
                    // missing. Without this call the method could return true although a VIB was
                    // left out.
                    reader.missing();
                    continue;
                }
                const QString relativeDir = directoryPart(relative);
                const QString filePath = idRoot + QLatin1Char('/') + relative;
                row->setString(QStringLiteral("relative_path"), relative);
                row->setString(QStringLiteral("component_id"), id);
                // For id "cp1" and relative path "net/a.vib" the virtual path is "/cp1/net". For a
                // file at the top, "a.vib", it is "/cp1" with no slash at the end.
                row->setString(
                    QStringLiteral("virtualpath"),
                    QLatin1Char('/') + id
                        + (relativeDir.isEmpty() ? QString() : QLatin1Char('/') + relativeDir));
                row->setString(QStringLiteral("filepath"), filePath);
                row->setString(QStringLiteral("file_name"), namePart(relative));
                // The directory of filepath without the file name. It is made absolute, whereas
                // filepath keeps the form that workingLocation() gave it.
                row->setString(QStringLiteral("location"),
                               QDir::cleanPath(QFileInfo(filePath).absolutePath()));
                const QString packedSize = reader.text(vibFile, QStringLiteral("packedSize"));
                // The text is kept as it was read, and file_size gets the number. A text that is
                // no number gives size 0 without making the result false.
                row->setString(QStringLiteral("packed_size"), packedSize);
                row->setLongLong(QStringLiteral("file_size"), packedSizeBytes(packedSize));

                // The element has a member of its own name: the outer checksum is the record, the
                // inner one the value, next to its type.
                const HSharedPtr checksum = reader.child(vibFile, QStringLiteral("checksum"));
                if (checksum) {
                    row->setString(QStringLiteral("checksum"),
                                   reader.text(checksum, QStringLiteral("checksum")));
                    row->setString(QStringLiteral("checksum_type"),
                                   reader.text(checksum, QStringLiteral("checksumType")));
                } else {
                    FWR_LOG8(
                        m_logFile, 2,
                        QStringLiteral("checksum tag not found for component %1.").arg(fileName));
                    // The row is still added below, without checksum members, so the file stays
                    // listed although the method reports failure.
                    result = false;
                }
                rows.append(row);
                // Stored after each row, so the component holds what was gathered so far. If no
                // VIB gives a row, compInfo is not touched here.
                component->setHIntentList(QStringLiteral("compInfo"), rows, true);
            }
        }
    }
    if (!reader.complete()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("ok value = [%1]. Some tag reading error occurred.").arg(0));
        result = false;
    }
    return result;
}

// Builds similar rows from the vmware.xml in the bundle's directory. There is no result: missing
// version, name, size or checksum members do not stop a row, and the problems that are noticed go
// to the log.
void CBaseLineObjectProcessorUtil::populateVibFilesFromVmwareXml(CHIntent *component,
                                                                 const QString &bundleName)
{
    if (!component)
        return;
    bool ok = false;
    const QString bundleRoot =
        CGlobal::g_engineTmpDir.absolutePath() + QStringLiteral("/baseline/");
    // The name becomes part of a directory path, so it is checked before it is joined to the root.
    if (!isConfinedRelativePath(bundleName)) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Refusing bundle name [%1]: it leads out of %2.")
                     .arg(bundleName, bundleRoot));
        return;
    }
    const QString dir = bundleRoot + bundleName + QLatin1Char('/');
    const QString xmlPath = dir + QStringLiteral("vmware.xml");
    if (!QFileInfo::exists(xmlPath)) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("vmware.xml not found in %1 dir.").arg(dir));
        return;
    }
    const HSharedPtr root = CHIntent::fromXmlFile(xmlPath, false);
    if (!root) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Could not read vmware.xml in HIntent for %1").arg(dir));
        return;
    }

    const QString componentId = component->getString(QStringLiteral("component_id"), &ok);
    // In this file the bulletins are direct children of the root element, without the file_details
    // and metadataResponse levels that populateVibMetaData passes through.
    root->convertToList(QStringLiteral("bulletin"));
    HIntentList rows;
    for (const HSharedPtr &bulletin : root->getHIntentList(QStringLiteral("bulletin"), &ok)) {
        if (!bulletin)
            continue;
        const HSharedPtr vibList = bulletin->getHSharedPtr(QStringLiteral("vibList"), &ok);
        if (!vibList) {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("vibList is empty for %1 and could result in deploy failure")
                         .arg(dir));
            // Leaves before compInfo is set, so rows gathered from earlier bulletins are dropped
            // as well and the component keeps its previous list.
            return;
        }
        vibList->convertToList(QStringLiteral("vib"));
        for (const HSharedPtr &vib : vibList->getHIntentList(QStringLiteral("vib"), &ok)) {
            if (!vib)
                continue;
            // A VIB without its file names nothing on disk: no row.
            const HSharedPtr vibFile = vib->getHSharedPtr(QStringLiteral("vibFile"), &ok);
            if (!vibFile)
                continue;
            const QString relative = vibFile->getString(QStringLiteral("relativePath"), &ok);
            if (!isConfinedRelativePath(relative)) {
                FWR_LOG8(m_logFile, 2,
                         QStringLiteral("Refusing VIB path [%1] of bundle %2: it leads out of "
                                        "the bundle.")
                             .arg(relative, bundleName));
                // Only this VIB is left out; the remaining ones still get their rows.
                continue;
            }
            const QString relativeDir = directoryPart(relative);
            HSharedPtr row(new CComponentFile());
            row->setString(QStringLiteral("file_name"), namePart(relative));
            // The rows carry the bundle name as their component id. The component's own id, read
            // above, is used just for the log line about a missing checksum.
            row->setString(QStringLiteral("component_id"), bundleName);
            // dir already ends in a slash, so the parts are joined directly: bundle "b1" with
            // "net/a.vib" gives a location ending in "/baseline/b1/net", and a file at the top
            // gives one ending in "/baseline/b1/".
            row->setString(QStringLiteral("location"), dir + relativeDir);
            row->setString(
                QStringLiteral("virtualpath"),
                QLatin1Char('/') + bundleName
                    + (relativeDir.isEmpty() ? QString() : QLatin1Char('/') + relativeDir));
            row->setString(QStringLiteral("vib_version"),
                           vib->getString(QStringLiteral("version"), &ok));
            row->setString(QStringLiteral("vib_name"), vib->getString(QStringLiteral("name"), &ok));
            // Runs once name, id, location and virtual path are in the row, so it can draw on
            // those; relative path and sizes are added afterwards and are not there yet.
            fillComponentFilePaths(row, true);

            const QString packedSize = vibFile->getString(QStringLiteral("packedSize"), &ok);
            row->setString(QStringLiteral("relative_path"), relative);
            row->setString(QStringLiteral("packed_size"), packedSize);
            row->setLongLong(QStringLiteral("file_size"), packedSizeBytes(packedSize));
            const HSharedPtr checksum = vibFile->getHSharedPtr(QStringLiteral("checksum"), &ok);
            if (checksum) {
                row->setString(QStringLiteral("checksum"),
                               checksum->getString(QStringLiteral("checksum"), &ok));
                row->setString(QStringLiteral("checksum_type"),
                               checksum->getString(QStringLiteral("checksumType"), &ok));
            } else {
                // A missing checksum is logged and nothing more; the row is added below without
                // those members.
                FWR_LOG8(
                    m_logFile, 2,
                    QStringLiteral("checksum tag not found for component %1.").arg(componentId));
            }
            rows.append(row);
        }
    }
    // Set once after all bulletins, also when no row was made: the component then gets an empty
    // list, whereas populateVibMetaData would leave compInfo alone.
    component->setHIntentList(QStringLiteral("compInfo"), rows, true);
}
