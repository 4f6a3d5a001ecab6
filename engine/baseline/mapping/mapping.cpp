#include "engine/baseline/mapping/mapping.h"

#include <QFileInfo>

#include "common/hintent/hintent.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

CMapping *CMapping::mpProcessor = nullptr;
const char *const CMapping::kFileName = "mapping.xml";

CMapping *CMapping::getInstance()
{
    if (!mpProcessor)
        mpProcessor = new CMapping();
    return mpProcessor;
}

CMapping::~CMapping()
{
    firmwareIdSystemMap.clear();
    systemEffectiveDateMap.clear();
    if (mpProcessor == this)
        mpProcessor = nullptr;
}

void CMapping::addSystem(const QString &rawName, const QString &firmwareId,
                         const QString &effectiveDate)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QString("%1 file has an empty server name").arg(QLatin1String(kFileName)));
        return;
    }
    if (firmwareId.isEmpty()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 0, QString("%1 server has empty firmware ID").arg(name));
        return;
    }
    firmwareIdSystemMap[firmwareId].append(name);
    if (!effectiveDate.isEmpty()) {
        systemEffectiveDateMap.insert(name, effectiveDate);
        FWR_LOG(CGlobal::g_gLogFilepath, 0,
                QString("%1 server has effective date %2").arg(name, effectiveDate));
    } else {
        FWR_LOG(CGlobal::g_gLogFilepath, 3, QString("%1 server has empty effective date").arg(name));
    }
}

namespace {

// The text of a system's name: the "name_xlate" element inside "name". Read
// as a record ("name_xlate__value", when the element carries attributes such
// as a language) or as a plain text member (when it carries none). A null
// text when the system has no usable name element.
QString systemName(const HSharedPtr &system)
{
    bool ok = false;
    const HSharedPtr name = system->getHSharedPtr(QStringLiteral("name"), &ok);
    if (!ok || !name)
        return QString();
    const HSharedPtr xlate = name->getHSharedPtr(QStringLiteral("name_xlate"), &ok);
    if (ok && xlate) {
        const QString text = xlate->getString(QStringLiteral("name_xlate__value"), &ok);
        // An element with attributes but no text has no "__value" member: an
        // empty name, reported as such.
        return ok ? text : QLatin1String("");
    }
    const QString text = name->getString(QStringLiteral("name_xlate"), &ok);
    return ok ? text : QString();
}

} // namespace

void CMapping::readMappingFile()
{
    const QString path = CGlobal::g_engineAppDir.absolutePath() + QLatin1String("/assets")
                         + QLatin1Char('/') + QLatin1String(kFileName);
    FWR_LOG(CGlobal::g_gLogFilepath, 0, QString("Reading the mapping file %1").arg(path));

    if (!QFileInfo::exists(path)) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1, QStringLiteral("The mapping xml file does not exist."));
        return;
    }
    const HSharedPtr document = CHIntent::fromXmlFile(path);
    if (!document) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Error in reading the mapping file"));
        return;
    }
    FWR_LOG(CGlobal::g_gLogFilepath, 0, QStringLiteral("Completed reading the mapping file"));

    // The reader hands back the document element itself, which must be
    // "systems"; a "systems" element further down in a document of another
    // kind does not count. A "systems" element with neither attributes nor
    // children comes back as a plain text member of an anonymous record: the
    // tag is there, its systems are not.
    HSharedPtr systems;
    bool ok = false;
    if (document->className() == QLatin1String("systems"))
        systems = document;
    else if (document->className() == QLatin1String("anonymous")
             && document->hasMember(QStringLiteral("systems")))
        systems = HSharedPtr(new CHIntent(QStringLiteral("systems")));
    if (!systems) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QString("%1 file not processed by HIntent for systems tag").arg(path));
        return;
    }

    // One system element is read as a single child, several as a list.
    systems->convertToList(QStringLiteral("system"));
    const HIntentList list = systems->getHIntentList(QStringLiteral("system"), &ok);
    if (list.isEmpty()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QString("%1 file not processed by HIntent for system tag").arg(path));
        return;
    }

    for (const HSharedPtr &system : list) {
        if (!system)
            continue;
        const QString name = systemName(system);
        if (name.isNull())
            continue;
        addSystem(name, system->getString(QStringLiteral("firmwareid__attr"), &ok),
                  system->getString(QStringLiteral("effectivedate__attr"), &ok));
    }
}
