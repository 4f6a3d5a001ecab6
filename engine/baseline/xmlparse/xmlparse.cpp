#include "engine/baseline/xmlparse/xmlparse.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

// Every reader below is entered with the stream on the start tag of its
// element and returns with it on that element's end tag (or on an invalid
// token). A loop always looks at the token it has just read before reading
// another, so no token is ever stepped over: a document reads the same
// whether or not white space separates its tags.

namespace {

// Opens a master dependency file for reading. Anything that exists but is
// not a regular file (a directory, a FIFO, a device) is refused, so that an
// open can neither misread nor block.
bool openRegularFile(QFile &file)
{
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        return false;
    return file.open(QIODevice::ReadOnly);
}

// Relation of a prerequisite list: "AND" and "OR" as written; any other text
// opens a NOT node.
qint32 relationFromText(const QString &text)
{
    if (text == QLatin1String("AND"))
        return ePrerequisiteAnd;
    if (text == QLatin1String("OR"))
        return ePrerequisiteOr;
    return ePrerequisiteNot;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

CXmlParse::CXmlParse(const QString &path, bool countMode)
    : filePath(path), mp_reader(new QXmlStreamReader)
{
    logFilePath = CGlobal::g_engineTmpDir.absolutePath() + QStringLiteral("/MasterDependency.log");
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->addLogFile(logFilePath, QStringLiteral("MDFile"));

    if (countMode) {
        openForCounting();
        if (!isValid)
            return;
    }

    mp_file = new QFile(filePath);
    if (!openRegularFile(*mp_file)) {
        FWR_LOG(logFilePath, 0, QStringLiteral("Could not open the xml file : [%1]").arg(filePath));
        FWR_LOG(logFilePath, 0, QStringLiteral("isValid for parsexml object is set."));
        isValid = false;
        return;
    }
    mp_reader->setDevice(mp_file);
    mp_reader->readNext();
    if (mp_reader->hasError()) {
        FWR_LOG(logFilePath, 0,
                QStringLiteral("Not a valid xml format as specified by [%1] [%2], [%3].")
                    .arg(mp_reader->errorString(), QString::number(mp_reader->lineNumber()),
                         QString::number(mp_reader->columnNumber())));
        isValid = false;
    }
}

CXmlParse::~CXmlParse()
{
    delete mp_reader;
    delete mp_file;
}

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------

bool CXmlParse::tokenInvalid() const
{
    // A reader error, or the end of the input while an element is open.
    return mp_reader->atEnd();
}

bool CXmlParse::isStart(const char *name) const
{
    return mp_reader->isStartElement() && mp_reader->name() == QLatin1String(name);
}

bool CXmlParse::isEnd(const char *name) const
{
    return mp_reader->isEndElement() && mp_reader->name() == QLatin1String(name);
}

QString CXmlParse::elementText()
{
    return mp_reader->readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
}

QString CXmlParse::attributeValue(const char *name) const
{
    return mp_reader->attributes().value(QLatin1String(name)).toString();
}

QString CXmlParse::componentErrorText() const
{
    return QStringLiteral("The xml file [ %1] has error. The error message is = ").arg(filePath)
           + mp_reader->errorString();
}

// Counts one more open prerequisite list; throws the component's error text
// when the lists nest deeper than kMaxListDepth.
void CXmlParse::enterList()
{
    if (++listDepth > kMaxListDepth)
        throw QStringLiteral("The xml file [ %1] has error. The error message is = "
                             "prerequisite lists nested deeper than %2 levels.")
            .arg(filePath, QString::number(kMaxListDepth));
}

namespace {
// Closes the count of enterList() when a list reader returns or throws.
struct SListLevel {
    int &depth;
    ~SListLevel() { --depth; }
};
} // namespace

// The token loop of every reader: reads on to the next start tag inside the
// element that closes with `endName` (or `otherEndName`). True with the
// stream on that start tag. False with the stream on the closing end tag, or
// on an invalid token, which is first logged with `invalidText` at `level`;
// tokenInvalid() tells the two apart. With `lookAtCurrent` the token the
// stream stands on is looked at before another is read.
bool CXmlParse::nextStartIn(const char *endName, const QString &invalidText, int level,
                            const char *otherEndName, bool lookAtCurrent)
{
    for (;;) {
        if (!lookAtCurrent)
            mp_reader->readNext();
        lookAtCurrent = false;

        if (tokenInvalid()) {
            FWR_LOG(logFilePath, level, invalidText);
            return false;
        }
        if (isEnd(endName) || (otherEndName && isEnd(otherEndName)))
            return false;
        if (mp_reader->isStartElement())
            return true;
    }
}

// Stores the text of the current start element in its field when the
// element is one of `fields`; false when it is none of them.
bool CXmlParse::readTextField(std::initializer_list<STextField> fields)
{
    for (const STextField &text : fields) {
        if (mp_reader->name() == QLatin1String(text.name)) {
            *text.field = elementText();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Component scan
// ---------------------------------------------------------------------------

DependencyInfo *CXmlParse::nextComponent(QString &key)
{
    if (!isValid || endReached)
        return nullptr;

    // An invalid token is a reader error, or the end of the document before
    // the end tag of master_dependencies: the reader reports a premature end.
    const QString invalidText = QStringLiteral("Error: Invalid Token found in the prerequsites Master "
                                               "dependencies for comp [%1]")
                                    .arg(key);
    do {
        if (!nextStartIn("master_dependencies", invalidText)) {
            endReached = true;
            return nullptr;
        }
    } while (!isStart("component"));

    key = attributeValue("name") + QLatin1Char(':') + attributeValue("type");
    return readComponent();
}

// ---------------------------------------------------------------------------
// Component body
// ---------------------------------------------------------------------------

DependencyInfo *CXmlParse::readComponent()
{
    CPrerequisiteTree tree;
    CDevicePrerequisiteTree deviceTree;
    QString installationMode;
    QString rebootRequired;
    QString enforce;
    qint32 blade = eBladeNotApplicable;
    QList<SSupportedDevice *> addList;
    QList<SSupportedDevice *> removeList;

    // Set when the current token is still to be looked at.
    bool pending = false;
    while (nextStartIn("component",
                       QStringLiteral("Error: Invalid Token found while parsing in the Master dependencies"),
                       0, "zephfwr_prerequisites", pending)) {
        pending = false;

        if (readTextField({{"installation_mode", &installationMode},
                           {"is_staged_updated", &tree.isStagedUpdated},
                           {"allow_downgrade", &tree.allowDowngrade},
                           {"allow_rewrite", &tree.allowRewrite},
                           {"allow_override_of_bad_health", &tree.allowOverrideOfBadHealth},
                           {"reboot_required", &rebootRequired}}))
            continue;

        const QStringRef name = mp_reader->name();
        if (name == QLatin1String("enforce_supported_operating_systems")) {
            if (!mp_reader->attributes().isEmpty())
                enforce = attributeValue("value");
            else
                enforce = elementText();
        } else if (name == QLatin1String("blade")) {
            blade = readBladeClass();
        } else if (name == QLatin1String("architecture")) {
            readArchitecture(tree);
        } else if (name == QLatin1String("power_cycle_required")) {
            tree.powerCycleRequired = attributeValue("value");
            const QString minimumTime = attributeValue("minimum_time");
            if (!minimumTime.isEmpty())
                tree.minimumTime = minimumTime.toInt(nullptr, 10);
        } else if (name == QLatin1String("device_prerequisite_list")) {
            readDevicePrerequisiteList(deviceTree, "device_prerequisite_list");
        } else if (name == QLatin1String("supported_devices")) {
            readSupportedDevices(addList, removeList);
        } else if (name == QLatin1String("zephfwr_prerequisites")) {
            const QString version = attributeValue("version");
            if (version != QLatin1String("2")) {
                FWR_LOG(logFilePath, 0,
                        QStringLiteral("Expect verion 2, got version [%1]").arg(version));
                qDeleteAll(addList);
                qDeleteAll(removeList);
                return nullptr;
            }
            // The mark either wraps the component's elements or is empty. Its
            // own end tag, when it follows at once, is stepped over; any other
            // token that follows is looked at, so an element written directly
            // after the mark is not lost.
            mp_reader->readNext();
            if (!isEnd("zephfwr_prerequisites"))
                pending = true;
        }
    }
    if (tokenInvalid()) {
        qDeleteAll(addList);
        qDeleteAll(removeList);
        throw componentErrorText();
    }

    return new DependencyInfo(installationMode, tree, rebootRequired, blade, enforce, deviceTree,
                              addList, removeList);
}

qint32 CXmlParse::bladeClassFromText(const QString &text, bool *recognised)
{
    if (recognised)
        *recognised = true;
    if (text.isEmpty() || text == QLatin1String("N/A") || text == QLatin1String("n/a"))
        return eBladeNotApplicable;
    if (text == QLatin1String("M") || text.compare(QLatin1String("m-tier"), Qt::CaseInsensitive) == 0)
        return eBladeMTier;
    if (text == QLatin1String("R") || text.compare(QLatin1String("r-tier"), Qt::CaseInsensitive) == 0)
        return eBladeRTier;
    if (text == QLatin1String("Any"))
        return eBladeAny;
    if (recognised)
        *recognised = false;
    return eBladeAny;
}

qint32 CXmlParse::readBladeClass()
{
    const QString text = mp_reader->readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    bool recognised = true;
    const qint32 blade = bladeClassFromText(text, &recognised);
    if (!recognised)
        FWR_LOG(logFilePath, 0,
                QStringLiteral("Warning: Unrecognized blade class value %1 . The Blade values will "
                               "be set to any.")
                    .arg(text));
    return blade;
}

// ---------------------------------------------------------------------------
// Architecture and prerequisites
// ---------------------------------------------------------------------------

void CXmlParse::readArchitecture(CPrerequisiteTree &tree)
{
    while (nextStartIn("architecture",
                       QStringLiteral("Error: Invalid Token found in arch the Master dependencies"))) {
        if (isStart("cpu_type")) {
            auto *arch = new SArchitecture;
            arch->procType = procTypeFromString(attributeValue("proc_type"));
            arch->supported = attributeValue("supported");
            tree.addArchitecture(arch);
        } else if (isStart("prerequisite_list")) {
            readPrerequisiteList(tree);
        }
    }
    // Closes the node of the top-level list.
    tree.endNode();
}

void CXmlParse::readPrerequisiteList(CPrerequisiteTree &tree)
{
    enterList();
    const SListLevel level{listDepth};
    const QString relation = attributeValue("relation");
    if (!relation.isEmpty())
        tree.beginNode(relationFromText(relation));

    while (nextStartIn("prerequisite_list",
                       QStringLiteral("Error: Invalid Token found in prerequisites_list the Master "
                                      "dependencies"))) {
        if (isStart("prerequisite_list")) {
            readPrerequisiteList(tree);
            tree.endNode();
        } else if (isStart("prerequisite")) {
            SPrerequisite *item = readPrerequisite();
            if (item && !tree.addItem(item))
                delete item; // no open node to take it
        }
    }
}

bool CXmlParse::isModeSupported(const QString &mode)
{
    if (mode.compare(QLatin1String("OFFLINE"), Qt::CaseInsensitive) == 0)
        return CGlobal::boffline_mode;
    if (mode.compare(QLatin1String("ONLINE"), Qt::CaseInsensitive) == 0)
        return !CGlobal::boffline_mode;
    return mode.compare(QLatin1String("BOTH"), Qt::CaseInsensitive) == 0;
}

SPrerequisite *CXmlParse::readPrerequisite()
{
    auto *item = new SPrerequisite;
    QString productType;
    QString productId;
    QString version;
    QString path;

    auto defaultOs = [&productType]() {
        return productType.contains(QLatin1String("software:depot")) ? QStringLiteral("Quenix")
                                                                     : QStringLiteral("both");
    };

    while (nextStartIn("prerequisite",
                       QStringLiteral("Error: Invalid Token found in the prerequsites Master dependencies"))) {
        if (readTextField({{"type", &item->type},
                           {"os_version", &item->osVersion},
                           {"path", &path},
                           {"condition", &item->condition},
                           {"compare_time", &item->compareTime},
                           {"compare_type", &item->compareType},
                           {"secure_boot", &item->secureBoot}}))
            continue;

        const QStringRef name = mp_reader->name();
        if (name == QLatin1String("mode")) {
            if (!isModeSupported(elementText())) {
                // Not for this mode: the item is dropped; the list reader
                // passes over the rest of the element.
                delete item;
                return nullptr;
            }
        } else if (name == QLatin1String("product")) {
            productId = attributeValue("id");
            productType = attributeValue("type");
        } else if (name == QLatin1String("os")) {
            item->os = elementText();
            if (item->os.isEmpty())
                item->os = defaultOs();
        } else if (name == QLatin1String("version")) {
            version = attributeValue("value");
        } else if (name == QLatin1String("required_PCI")) {
            readRequiredPci(item);
        } else if (name == QLatin1String("dependency_msg")) {
            readDependencyMessages(item);
        }
    }

    if (item->os.isEmpty())
        item->os = defaultOs();
    item->productType = productType;
    item->productId = productId;
    item->version = version;
    item->path = path;
    return item;
}

void CXmlParse::readRequiredPci(SPrerequisite *item)
{
    while (nextStartIn("required_PCI",
                       QStringLiteral("Error: Invalid Token found in the required_PCI in component"))) {
        if (isStart("PCI"))
            item->requiredPci.append(elementText().toUpper().trimmed());
    }
}

void CXmlParse::readDependencyMessages(SPrerequisite *item)
{
    while (nextStartIn("dependency_msg",
                       QStringLiteral("Error: Invalid Token found in the dependency_msg in component"))) {
        if (isStart("description")) {
            auto *message = new SDependencyMessage;
            message->lang = attributeValue("lang");
            message->text = elementText();
            item->messages.append(message);
        }
    }
}

// ---------------------------------------------------------------------------
// Device prerequisites
// ---------------------------------------------------------------------------

void CXmlParse::readDevicePrerequisiteList(CDevicePrerequisiteTree &tree, const char *elementName)
{
    enterList();
    const SListLevel level{listDepth};
    // An absent or empty relation opens a NOT node.
    tree.beginNode(relationFromText(attributeValue("relation")));

    while (nextStartIn(elementName,
                       QStringLiteral("Error: Invalid Token found in device_prerequsites in the Master "
                                      "dependencies"))) {
        if (isStart("prerequisite")) {
            SDevicePrerequisite *item = readDevicePrerequisite();
            if (item && !tree.addItem(item))
                delete item;
        } else if (isStart("prerequisite_list")) {
            // A nested list opens its own node and closes it at its own end tag.
            readDevicePrerequisiteList(tree, "prerequisite_list");
        } else if (isStart(elementName)) {
            readDevicePrerequisiteList(tree, elementName);
        }
    }
    tree.endNode();
}

SDevicePrerequisite *CXmlParse::readDevicePrerequisite()
{
    auto *item = new SDevicePrerequisite;
    while (nextStartIn("prerequisite",
                       QStringLiteral("Error: Invalid Token found in the device prerequites"))) {
        readTextField({{"associated_type", &item->associatedType},
                       {"associated_id", &item->associatedId},
                       {"associated_version", &item->associatedVersion},
                       {"associated_value", &item->associatedVersion},
                       {"compare_type", &item->compareType},
                       {"secure_boot", &item->secureBoot},
                       {"level", &item->level},
                       {"associated_level", &item->level}});
    }
    return item;
}

// ---------------------------------------------------------------------------
// Supported devices
// ---------------------------------------------------------------------------

void CXmlParse::readSupportedDevices(QList<SSupportedDevice *> &addList,
                                     QList<SSupportedDevice *> &removeList)
{
    while (nextStartIn("supported_devices",
                       QStringLiteral("Error: Invalid Token found in device the Master dependencies"))) {
        if (isStart("supported_devices_add"))
            readDeviceIds("supported_devices_add", addList);
        else if (isStart("supported_devices_remove"))
            readDeviceIds("supported_devices_remove", removeList);
    }
}

void CXmlParse::readDeviceIds(const char *elementName, QList<SSupportedDevice *> &list)
{
    while (nextStartIn(elementName,
                       QStringLiteral("Error: Invalid Token found in the  supported device in Master "
                                      "dependencies"))) {
        if (isStart("id")) {
            const QString value = attributeValue("value");
            if (value.isEmpty())
                continue;
            auto *device = new SSupportedDevice;
            device->type = QStringLiteral("pci");
            splitDeviceId(value, device);
            list.append(device);
        }
    }
}

void CXmlParse::splitDeviceId(const QString &value, SSupportedDevice *device)
{
    device->idParts.clear();
    for (int i = 0; i < 4; ++i)
        device->idParts.append(value.section(QLatin1Char('.'), i, i));
}

// ---------------------------------------------------------------------------
// Platform dependencies
// ---------------------------------------------------------------------------

void CXmlParse::readPlatformDependency(QString &romId, QString &productId,
                                       QList<SOverrideProduct *> &overrideProducts)
{
    if (!isValid || platformEndReached)
        return;

    // An invalid token is a reader error, or the end of the document before
    // the end tag of platform_dependencies.
    const QString invalidText =
        QStringLiteral("Error: Invalid Token found in the platform dependency for ROM ID %1.").arg(romId);
    do {
        if (!nextStartIn("platform_dependencies", invalidText, 2)) {
            platformEndReached = true;
            return;
        }
    } while (!isStart("platform"));

    romId = attributeValue("rom");
    productId = attributeValue("productID");
    readOverrideProducts(overrideProducts);
}

void CXmlParse::readOverrideProducts(QList<SOverrideProduct *> &overrideProducts)
{
    while (nextStartIn("platform",
                       QStringLiteral("Error: Invalid Token found while parsing in the platform dependencies"),
                       0, "override_supported_products")) {
        if (isStart("product")) {
            auto *product = new SOverrideProduct;
            product->type = attributeValue("type");
            product->id = attributeValue("id");
            overrideProducts.append(product);
        }
    }
    if (tokenInvalid())
        throw componentErrorText();
}

// ---------------------------------------------------------------------------
// Count mode
// ---------------------------------------------------------------------------

void CXmlParse::openForCounting()
{
    QFile file(filePath);
    if (!openRegularFile(file)) {
        FWR_LOG(logFilePath, 0, QStringLiteral("Could not open the xml file : [%1]").arg(filePath));
        isValid = false;
        return;
    }
    QXmlStreamReader reader(&file);
    componentCount = countChildren(reader, "components", "component");
    bundleCount = countChildren(reader, "bundles", "bundle");
    matrixConfigurationCount =
        countChildren(reader, "matrix_configuration_type", "matrix_configuration");
    reader.setDevice(nullptr);
}

int CXmlParse::countChildren(QXmlStreamReader &reader, const char *parentName, const char *childName)
{
    if (reader.hasError())
        return 0;
    int count = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String(parentName))
            break;
        if (reader.isStartElement() && reader.name() == QLatin1String(childName)) {
            reader.skipCurrentElement();
            ++count;
        }
    }
    if (reader.hasError())
        isValid = false;
    return count;
}
