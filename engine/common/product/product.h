#ifndef FWR_ENGINE_COMMON_PRODUCT_PRODUCT_H
#define FWR_ENGINE_COMMON_PRODUCT_PRODUCT_H

#include <functional>

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QDomElement;
class QDomNode;
class CVersionID;
class CHIntent;

// The classification of one component: what kind of product it updates (type
// and subtype numbers), their display texts, family, platform, the expected
// paths and names of its software keys, its category and the GUID of its
// device class.
//
// Type numbers: 0 none, 1 firmware, 2 driver, 3 PCI, 5 software.
// Subtype numbers run from 1 to 69; they are stored in the product table and
// read by the engine's other programs, so they never change meaning.
class CProduct
{
public:
    // Type numbers.
    enum { TypeNone = 0, TypeFirmware = 1, TypeDriver = 2, TypePCI = 3, TypeSoftware = 5 };
    // The highest subtype number that has a meaning.
    enum { MaxSubtype = 69 };

    CProduct();
    CProduct(int type, int subtype, const QString &typeString);
    // Classify one software-key expected path.
    explicit CProduct(const QString &swKeyPath);
    // Classify the text below an XML node (all text and CDATA joined).
    explicit CProduct(const QDomNode &node);
    // Classify the "type" attribute of an XML element.
    explicit CProduct(const QDomElement &element);
    CProduct(const CProduct &other);
    CProduct &operator=(const CProduct &other);
    virtual ~CProduct();

    // ---- names and texts ----------------------------------------------------
    QString getTypeString() const;
    // Display name of a subtype; 0 stands for this product's own subtype.
    QString getSubtypeString(int subtype = 0) const;
    static QString getTypeName(int type);
    // Subtype number of a display name; 1 when no rule fits.
    static int getSubtypeFromName(const QString &name);
    QString toString() const;

    // ---- software-key rules -------------------------------------------------
    static int getTypeFromSwKey(const QString &expectedPath);
    static int getSubtypeFromSwKey(const QString &expectedPath, const QString &keyName);

    // ---- device-class GUIDs -------------------------------------------------
    // Sets type and subtype from a device-class GUID (compared without regard
    // to case); leaves both unchanged for an unknown GUID. Where several
    // type/subtype keys share one GUID, the first key in table order wins.
    static void getTypeSubtypeFromDeviceGuid(const QString &guid, int &type, int &subtype);
    // GUID of a type and subtype (0 stands for the own subtype); null when
    // there is none.
    QString getDeviceGuid(int type, int subtype) const;
    // The device-class GUID of software keys.
    static QString softwareDeviceGuid();
    // The first (0) and the second (1) management-processor target GUID of
    // payload devices; null for any other index.
    static QString managementProcessorTargetGuid(int index);

    // ---- product of a component ----------------------------------------------
    // The product of a component from its software-key records (CSWKey, in
    // stored order), its device records (CDevice, handed to the device-family
    // map) and its category records (CComponentCategory), and its file name.
    // Absent members read as empty texts; null records are passed over.
    static CProduct buildFromComponent(const QList<QSharedPointer<CHIntent>> &swKeys,
                                       const QList<QSharedPointer<CHIntent>> &devices,
                                       const QList<QSharedPointer<CHIntent>> &categories,
                                       const QString &componentFileName);
    // Category and type text from the first English category record.
    void setCategory(const QList<QSharedPointer<CHIntent>> &categories);

    // What the product builder reads of one software key and of one category
    // record of a component.
    struct SSwKeyInfo {
        QString expectedPath;
        QString name;
    };
    struct SCategoryInfo {
        QString language;
        QString value;
    };
    // The builder's two uses of the device-family map, on the component's own
    // devices: `familyId` gives (and records) the family id of the devices and
    // is called only when a rule needs it; `recordUnder` records the devices
    // under a given id.
    struct SDeviceFamilyHooks {
        std::function<QString()> familyId;
        std::function<void(const QString &)> recordUnder;
    };
    // The product of a component, from its software keys (in stored order),
    // category records and file name.
    static CProduct buildFromKeyInfo(const QList<SSwKeyInfo> &keys,
                                     const QList<SCategoryInfo> &categories,
                                     const QString &componentFileName,
                                     const SDeviceFamilyHooks &devices);
    // Category and type text from the first English category record.
    void setCategoryFromInfo(const QList<SCategoryInfo> &categories);

    // ---- version scheme -----------------------------------------------------
    // A new version object of the class that orders this product's versions,
    // built from the version text; null when the product has no version
    // scheme. The caller owns it and deletes it through CVersionID.
    CVersionID *createVersionID(const QString &version) const;

    // ---- matching -----------------------------------------------------------
    bool operator==(const CProduct &other);
    // Negation of the equality of `other` with this product (operands trade
    // places); neither operand is changed.
    bool operator!=(const CProduct &other) const;
    // May clear comparePaths of this product (update tools known under two
    // names).
    bool isSameFamily(const CProduct &other);
    bool isSameManagementProcessorFamily(const QString &otherFamily) const;
    static void normalizeWindowsPath(QString &path, QHash<QString, QString> &environment);

    // ---- members ------------------------------------------------------------
    int type;
    int subtype;
    QString family;
    QString platform;
    QStringList pathlist;
    QStringList alternatefamilies;
    bool self_inventory;
    QString typeString;
    QString category;
    QString device_guid;
    QStringList romlist;
    bool comparePaths;

    // Expected path of a firmware software key -> device-class GUID.
    static QHash<QString, QString> m_devGUIDHash;
    // "Firmware|<subtype display name>", "firmware" or "Software" -> GUID.
    static QHash<QString, QString> m_devTypeSubtypeGUIDHash;
    // Update tools known under two names: short name directly followed by the
    // prefixed name.
    static QStringList m_multipleSwkeySupportedList;

private:
    // Keys of m_devTypeSubtypeGUIDHash in table order; the reverse lookup
    // walks them in this order so that its result never depends on hashing.
    static QStringList m_devTypeSubtypeKeyOrder;
    void classifySwKey(const QString &text);
};

#endif
