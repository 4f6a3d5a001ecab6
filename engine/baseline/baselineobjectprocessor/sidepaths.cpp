// The bundle file written back after a run, and a component saved from the
// metadata an earlier unpacking left in the working folder.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const int kDone = 0;
const int kGeneralFailure = 4;
const int kRowNotSaved = 3023;
const int kFileNotOpened = 5001;
const int kMetadataFailure = -3;

HSharedPtr element(const char *name)
{
    return HSharedPtr(new CHIntent(QString::fromLatin1(name)));
}

} // namespace

int CBaseLineObjectProcessor::saveBundleFile()
{
    m_util->setComponentList(m_processedFiles);
    const SBaseLineParams &params = m_util->params();

    const HSharedPtr row = m_util->findBaselineData();
    if (row) {
        row->setStringList(QStringLiteral("comp_list"), m_processedFiles);
        row->setInt(QStringLiteral("total_no_of_component"), m_processedFiles.size());
        const int saved = row->save(-1, QString());
        if (saved == 0) {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Save to baseline data table for baseline id = %1 failed ")
                         .arg(params.baselineId));
            return kRowNotSaved;
        }
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Save to baseline data table for baseline id = %1 passed with "
                                "return value %2 ")
                     .arg(params.baselineId, QString::number(saved)));
    }

    // The baseline id and the filter words name the file: a name that
    // would lead elsewhere is not read or written.
    const QString name =
        params.baselineId + QLatin1Char('_') + params.filterOs.join(QString()) + QStringLiteral(".xml");
    const QString path = params.workingLocation + QLatin1Char('/') + name;
    const HSharedPtr tree = CBaseLineObjectProcessorUtil::isPlainFileName(name)
                                ? CHIntent::fromXmlFile(path)
                                : HSharedPtr();
    if (!tree) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Unable to parse bundle xml %1").arg(path));
        return kGeneralFailure;
    }

    const HSharedPtr contents = element("contents");
    contents->setHIntentList(QStringLiteral("package"), HIntentList(), true);
    for (const QString &file : qAsConst(m_processedFiles)) {
        const HSharedPtr package = element("package");
        package->setString(QStringLiteral("package__value"), file);
        package->setString(QStringLiteral("install__attr"), QStringLiteral("Yes"));
        contents->appendToHIntentList(QStringLiteral("package"), package, true);
    }
    // A contents member of another kind (plain text, a list) keeps its
    // content: the record refuses the change.
    tree->setHSharedPtr(QStringLiteral("contents"), contents, true);

    // A link planted under the file's name is not written through.
    QFile file(path);
    if (QFileInfo(path).isSymLink()
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Failed to open the file: %1").arg(path));
        return kFileNotOpened;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << tree->toXml(true);
    stream.flush();
    file.close();
    if (stream.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        // A full file system: the file is short, and the run not complete.
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
        CRunOutcome::noteUnstored(path);
        return kFileNotOpened;
    }
    return kDone;
}

int CBaseLineObjectProcessor::populateComponentFromExtractedMetadata(const QString &fileName)
{
    const SBaseLineParams &params = m_util->params();
    const QString base = QFileInfo(fileName).completeBaseName();
    const QString jsonPath = params.workingLocation + QLatin1Char('/') + base + QStringLiteral(".json");
    // Paths are built on the folders themselves: the current directory of
    // the process stays as it is.
    const QString packedFolder = params.workingLocation + QLatin1Char('/') + base;

    if (fileName.contains(QLatin1String(".fwpkg"), Qt::CaseInsensitive)
        && QFileInfo::exists(jsonPath)) {
        QFile file(jsonPath);
        if (!file.open(QIODevice::ReadOnly)) {
            FWR_LOG8(m_logFile, 2, QStringLiteral("Unable to open %1").arg(jsonPath));
            return kMetadataFailure;
        }
        const HSharedPtr json = CHIntent::fromJson(QString::fromUtf8(file.readAll()));
        if (!json) {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Unable to create HIntent object for %1 xml file").arg(jsonPath));
            return kMetadataFailure;
        }
        return m_util->saveComponentFromProductJSON(json, fileName, m_downloadMode)
                   ? kDone
                   : kMetadataFailure;
    }

    bool packed = false;
    for (const char *ext : {".fpexe", ".zip", ".exe", ".fwpkg"})
        packed = packed || fileName.contains(QLatin1String(ext));
    const QString folder = packed ? packedFolder : params.workingLocation;
    const HSharedPtr tree = readDescription(folder, base);
    if (!tree)
        return kMetadataFailure;
    if (saveComponentFromMeta(tree, fileName))
        return kDone;
    if (fileName.contains(QLatin1String(".zip"))) {
        m_processedFiles.removeOne(fileName);
        m_failedFiles.append(fileName);
    }
    return kMetadataFailure;
}

HSharedPtr CBaseLineObjectProcessor::readDescription(const QString &folder, const QString &base)
{
    const QString xmlName = base + QStringLiteral(".xml");
    // A base name that is no plain name could lead out of the folder.
    const HSharedPtr tree = CBaseLineObjectProcessorUtil::isPlainFileName(base)
                                ? CHIntent::fromXmlFile(folder + QLatin1Char('/') + xmlName)
                                : HSharedPtr();
    if (!tree)
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Unable to create HIntent object for %1 xml file").arg(xmlName));
    return tree;
}
