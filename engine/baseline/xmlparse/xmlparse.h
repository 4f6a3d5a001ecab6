#ifndef FWR_ENGINE_BASELINE_XMLPARSE_XMLPARSE_H
#define FWR_ENGINE_BASELINE_XMLPARSE_XMLPARSE_H

#include <QList>
#include <QString>

#include <initializer_list>

#include "engine/baseline/xmlparse/dependencyinfo.h"

class QFile;
class QXmlStreamReader;

// Streaming reader of one master dependency file, one component at a time.
//
// Usage: construct on a path, test isParserValid(), then call nextComponent()
// until isEndReached(). A document that is malformed inside a component makes
// nextComponent() throw the error text (a QString); the parser is then only
// fit to be destroyed.
class CXmlParse
{
public:
    // Deepest nesting of prerequisite lists a component may have; a deeper
    // one is malformed (each level costs the reader stack).
    static constexpr int kMaxListDepth = 256;

    CXmlParse(const QString &filePath, bool countMode = false);
    ~CXmlParse();
    CXmlParse(const CXmlParse &) = delete;
    CXmlParse &operator=(const CXmlParse &) = delete;

    // A new DependencyInfo owned by the caller, or null (invalid parser, end
    // of the scan, or a component abandoned for its version mark). `key` is
    // set to "name:type" when a component start tag was found.
    DependencyInfo *nextComponent(QString &key);

    // Reads the next platform entry of platform_dependencies.
    void readPlatformDependency(QString &romId, QString &productId,
                                QList<SOverrideProduct *> &overrideProducts);

    bool isParserValid() const { return isValid; }
    bool isEndReached() const { return endReached; }
    bool isPlatformEndReached() const { return platformEndReached; }
    int getComponentCount() const { return componentCount; }
    int getBundleCount() const { return bundleCount; }
    int getMatrixConfigurationCount() const { return matrixConfigurationCount; }
    QString getLogFilePath() const { return logFilePath; }

    // Whether a prerequisite with this mode applies in the process's mode.
    static bool isModeSupported(const QString &mode);
    // Blade class of a blade text (not trimmed); `recognised` false for a
    // text that falls back to "any".
    static qint32 bladeClassFromText(const QString &text, bool *recognised = nullptr);
    static void splitDeviceId(const QString &value, SSupportedDevice *device);

private:
    // One entry of a readTextField() table: an element name and the field
    // its trimmed text goes to.
    struct STextField {
        const char *name;
        QString *field;
    };

    bool tokenInvalid() const;
    bool isStart(const char *name) const;
    bool isEnd(const char *name) const;
    QString elementText();
    QString attributeValue(const char *name) const;
    bool nextStartIn(const char *endName, const QString &invalidText, int level = 0,
                     const char *otherEndName = nullptr, bool lookAtCurrent = false);
    bool readTextField(std::initializer_list<STextField> fields);

    DependencyInfo *readComponent();
    qint32 readBladeClass();
    void readArchitecture(CPrerequisiteTree &tree);
    void readPrerequisiteList(CPrerequisiteTree &tree);
    SPrerequisite *readPrerequisite();
    void readRequiredPci(SPrerequisite *item);
    void readDependencyMessages(SPrerequisite *item);
    void readDevicePrerequisiteList(CDevicePrerequisiteTree &tree, const char *elementName);
    SDevicePrerequisite *readDevicePrerequisite();
    void readSupportedDevices(QList<SSupportedDevice *> &addList,
                              QList<SSupportedDevice *> &removeList);
    void readDeviceIds(const char *elementName, QList<SSupportedDevice *> &list);
    void readOverrideProducts(QList<SOverrideProduct *> &overrideProducts);
    QString componentErrorText() const;
    void enterList();

    void openForCounting();
    int countChildren(QXmlStreamReader &reader, const char *parentName, const char *childName);

    QString logFilePath;
    QString filePath;
    bool endReached = false;
    bool isValid = true;
    bool platformEndReached = false;
    int componentCount = 0;
    int bundleCount = 0;
    int matrixConfigurationCount = 0;
    int listDepth = 0; // prerequisite lists open in the current component
    QFile *mp_file = nullptr;
    QXmlStreamReader *mp_reader = nullptr;
};

#endif
