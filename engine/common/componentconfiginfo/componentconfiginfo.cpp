// The configuration-parameter model: loading a component's parameter
// definitions into parameter records and filing its file variables.

#include "engine/common/componentconfiginfo/componentconfiginfo.h"

#include "common/hintent/hintent.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kFileVariable[] = "file_variable";

// A text member of a record; a missing one reads as the empty text.
QString textOf(const CHIntent &record, const char *member)
{
    // The flag is not looked at: a null text is what gets turned into an empty, non-null one, so
    // callers can compare and trim without a check.
    bool ok = false;
    const QString text = record.getString(QString::fromLatin1(member), &ok);
    return text.isNull() ? QStringLiteral("") : text;
}

// The one child record of a member; null when the member holds anything
// else (a list included).
HSharedPtr childOf(const CHIntent &record, const char *member)
{
    bool ok = false;
    return record.getHSharedPtr(QString::fromLatin1(member), &ok);
}

// requirements.input_requirements.password_field.value__attr is "yes" (any
// case).
bool isPasswordField(const CHIntent &parameter)
{
    // Each step down is taken only if the level above was found, so a definition lacking any of
    // the three records counts as an ordinary field.
    const HSharedPtr requirements = childOf(parameter, "requirements");
    const HSharedPtr input = requirements ? childOf(*requirements, "input_requirements")
                                          : HSharedPtr();
    const HSharedPtr password = input ? childOf(*input, "password_field") : HSharedPtr();
    return password
           && textOf(*password, "value__attr").compare(QLatin1String("yes"), Qt::CaseInsensitive)
                  == 0;
}

} // namespace

CComponentConfigParam::CComponentConfigParam()
    : m_name(QStringLiteral("")),
      m_value(QStringLiteral("")),
      m_fileName(QStringLiteral("")),
      m_isFileVariable(false),
      m_isEncrypted(false)
{
}

CComponentConfigParam::CComponentConfigParam(const QString &name, const QString &value,
                                             const QString &fileName, bool isFileVariable,
                                             bool isEncrypted)
    : m_name(name),
      m_value(value),
      m_fileName(fileName),
      m_isFileVariable(isFileVariable),
      m_isEncrypted(isEncrypted)
{
}

CComponentConfigInfo::CComponentConfigInfo()
{
    init();
}

// The two ids must be in place before init() runs, because init() builds the output folder from
// them.
CComponentConfigInfo::CComponentConfigInfo(const QString &componentId, const QString &workFolder)
    : m_componentId(componentId), m_workFolder(workFolder)
{
    init();
}

CComponentConfigInfo::CComponentConfigInfo(const QString &outputDir)
{
    // init() sets both the output folder and the flatten flag, so the caller's folder and the flag
    // have to be assigned after it or they would be overwritten.
    init();
    m_outputDir = outputDir;
    m_flattenFileNames = true;
}

// The parameter records are raw pointers owned by this object and are deleted with it.
CComponentConfigInfo::~CComponentConfigInfo()
{
    clearParams();
}

void CComponentConfigInfo::init()
{
    m_hasFileVariables = false;
    m_includePasswordFields = true;
    m_flattenFileNames = false;
    m_lastError = QStringLiteral("");
    m_fileVariables.clear();
    m_generatedFiles.clear();
    m_failedFiles = 0;

    const QString tmpDir = CGlobal::g_engineTmpDir.absolutePath();
    m_logFile = tmpDir + QStringLiteral("/baseline/") + QStringLiteral("baseline.log");
    // Both ids are needed for a component folder: with temporary folder "/t", work folder "w" and
    // component "c" it is "/t/w/c/". If either is empty, the shared "/t/baseline/" is used.
    if (!m_componentId.isEmpty() && !m_workFolder.isEmpty())
        m_outputDir = tmpDir + QLatin1Char('/') + m_workFolder + QLatin1Char('/') + m_componentId
                      + QLatin1Char('/');
    else
        m_outputDir = tmpDir + QStringLiteral("/baseline/");
}

void CComponentConfigInfo::clearParams()
{
    qDeleteAll(m_params);
    m_params.clear();
}

// The choice is stored in the object, so later calls of the one-argument overload keep following
// it until it is changed.
bool CComponentConfigInfo::loadParameters(const QString &definitions, bool includePasswordFields)
{
    m_includePasswordFields = includePasswordFields;
    return loadParameters(definitions);
}

bool CComponentConfigInfo::loadParameters(const QString &definitions)
{
    FWR_LOG(m_logFile, 0, QStringLiteral("Loading Component Parameters"));
    // The old records are deleted before the text is parsed, so a failed parse leaves the
    // parameter list empty and pointers taken from it earlier are dangling.
    clearParams();

    const HSharedPtr document = CHIntent::fromJson(definitions);
    if (!document)
        return false;
    document->convertToList(QStringLiteral("parameter"));
    bool ok = false;
    for (const HSharedPtr &parameter :
         document->getHIntentList(QStringLiteral("parameter"), &ok)) {
        if (!parameter)
            continue;
        const QString name = textOf(*parameter, "name__attr");
        // This test comes before the value is used, so an excluded password reaches neither the
        // parameter list nor the file variables.
        if (!m_includePasswordFields && isPasswordField(*parameter))
            continue;
        const HSharedPtr output = childOf(*parameter, "output");
        if (!output) {
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("%1 data is not available. So, it will be ignored.")
                        .arg(QStringLiteral("output")));
            continue;
        }
        const QString type = textOf(*output, "type__attr");
        const QString fileName = textOf(*output, "filename__attr");
        const QString value = textOf(*output, "value__attr");
        // The type is matched in any case, whereas the encryption mark below must be exactly "1".
        const bool isFileVariable =
            type.compare(QLatin1String(kFileVariable), Qt::CaseInsensitive) == 0;
        // A file variable is also kept as an ordinary parameter below. With an empty file name it
        // still sets the flag, but addFileVariable() files no lines for it.
        if (isFileVariable) {
            m_hasFileVariables = true;
            addFileVariable(fileName, name, value);
        }
        const bool isEncrypted = textOf(*output, "encrypt__attr") == QLatin1String("1");
        // Name, value and file name are stored as read, untrimmed and unflattened;
        // getParamInfoList() trims its own copies.
        m_params.append(
            new CComponentConfigParam(name, value, fileName, isFileVariable, isEncrypted));
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Added configuration param name [%1] of type [%2]")
                    .arg(name, type));
    }
    // False also covers a document that parsed but whose parameters were all skipped or absent.
    return !m_params.isEmpty();
}

void CComponentConfigInfo::addFileVariable(const QString &fileName, const QString &name,
                                           const QString &value)
{
    if (fileName.isEmpty())
        return;
    QString path = fileName;
    // With flattening on, "conf/app.ini" becomes "app.ini" and is keyed under the output folder.
    // With it off, a name containing a slash is used as the key unchanged, and only a bare name
    // gets the folder in front.
    if (m_flattenFileNames && fileName.contains(QLatin1Char('/')))
        path = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const QString key =
        path.contains(QLatin1Char('/')) ? fileName : m_outputDir + QLatin1Char('/') + path;

    // The first variable of a file creates its list, and later ones extend it. Entries go in
    // pairs, placeholder then value: name " port " with value "80 " adds "[<port>]" and "80". Code
    // that reads the list depends on this order.
    QStringList &lines = m_fileVariables[key];
    lines.append(QStringLiteral("[<") + name.trimmed() + QStringLiteral(">]"));
    lines.append(value.trimmed());
    FWR_LOG(m_logFile, 0, QStringLiteral("[%1] is added to [%2]").arg(name, key));
}

// Entries are appended to whatever the caller's list already holds. The result tells whether this
// object has parameters, not whether the list is non-empty.
bool CComponentConfigInfo::getParamInfoList(QList<SParamInfo> &list) const
{
    for (const CComponentConfigParam *param : m_params) {
        SParamInfo info;
        info.name = param->getName().trimmed();
        info.value = param->getValue().trimmed();
        info.fileName = param->getFileName().trimmed();
        // An encrypted value is handed out still encrypted, and SParamInfo is given no mark for it
        // here; only the log entry tells.
        if (param->isEncrypted())
            FWR_LOG(m_logFile, 0,
                    QStringLiteral("Param [%1] is encrypted hence needs decrpt before usage.")
                        .arg(param->getName()));
        list.append(info);
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Param [%1] of file [%2] is added to the parameter list")
                    .arg(info.name, info.fileName));
    }
    return !m_params.isEmpty();
}
