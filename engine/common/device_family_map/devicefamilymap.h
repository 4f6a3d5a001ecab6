#ifndef FWR_ENGINE_COMMON_DEVICE_FAMILY_MAP_DEVICEFAMILYMAP_H
#define FWR_ENGINE_COMMON_DEVICE_FAMILY_MAP_DEVICEFAMILYMAP_H

#include <QHash>
#include <QList>
#include <QReadWriteLock>
#include <QString>

#include <atomic>

#include "common/hintent/hintent.h"

// Groups the devices that components support into families.
//
// Every device record (CDevice) has a key built from its type and identifiers;
// every key belongs to one family, named by a text id. A device list resolves
// to the family of its first known device, or to a new numbered family; the
// list's other devices then join that family. The pairs live in memory and in
// the table CDeviceFamilyRecord, so family ids stay the same across runs.
//
// One process-wide instance (getInstance); it reads the table on first use.
class CDeviceFamilyMap
{
public:
    static CDeviceFamilyMap *getInstance();

    // Sets up an empty map, resets the family counter and reads the table.
    // Normally reached through getInstance only.
    CDeviceFamilyMap();

    // Declared in this order, the destructor last, so that the table of
    // virtual operations keeps the lock operations first.
    virtual void lockForRead();
    virtual void lockForWrite();
    virtual void unlock();
    virtual bool tryLockForWrite();
    virtual bool tryLockForRead();
    virtual ~CDeviceFamilyMap();

    // The key of one device in its stored case, e.g. "PCI:vendev:svensdev";
    // the map itself keeps keys in upper case. Takes no lock.
    static QString getDeviceKey(const HSharedPtr &device);

    // The family of a device list (never empty); the list's devices that the
    // map does not know yet are recorded under it. Every list without a
    // device gets one family, stored under the empty key.
    QString getFamilyId(const HIntentList &devices);

    // Records every device of the list whose key is not known yet under
    // familyId, in memory and as a table row. The caller holds the write lock.
    void saveFamilyRecords(const HIntentList &devices, const QString &familyId);

    // Reads every stored pair into the map and moves the family counter past
    // the greatest numeric family id stored. A refresh of a map that other
    // threads use is done under the write lock.
    void loadFamilyRecords();

    // Family id of the first entry whose key contains text (case-sensitive);
    // a null string when text is empty or nothing matches.
    QString findFamilyId(const QString &text);
    // Key of the first entry whose family id contains text (case-sensitive);
    // an empty string when text is empty or nothing matches.
    QString findDeviceKey(const QString &text);

    // While one is alive on a thread, the rows that the map learns on that
    // thread are held back instead of each being stored in a commit of its
    // own: storeDeferredRows stores them inside the caller's transaction,
    // and what is left when the deferral ends is stored then. A deferral
    // opened while another is alive on the thread adds nothing.
    struct SDeferredRow
    {
        CDeviceFamilyMap *map;
        QString key;
        QString familyId;
    };
    class CRowDeferral
    {
    public:
        CRowDeferral();
        ~CRowDeferral();

    private:
        CRowDeferral(const CRowDeferral &) = delete;
        CRowDeferral &operator=(const CRowDeferral &) = delete;

        QList<SDeferredRow> m_rows;
        bool m_active = false;
    };
    // Stores the rows held back on the calling thread, inside its open
    // transaction if it has one. Should that transaction be rolled back,
    // the map forgets the keys again, so that it never holds a pair that the
    // table does not.
    static void storeDeferredRows();

    static std::atomic<CDeviceFamilyMap *> mp_instance;
    // The number that the next new family receives.
    static std::atomic<quint64> m_familyIndex;

private:
    CDeviceFamilyMap(const CDeviceFamilyMap &) = delete;
    CDeviceFamilyMap &operator=(const CDeviceFamilyMap &) = delete;

    // Raises the counter to at least value (it never goes back).
    static void raiseFamilyIndex(quint64 value);
    QString emptyListFamilyId();
    // Stores one key -> family pair as a table row (or holds it back while
    // the thread defers its rows); failures are logged.
    void saveFamilyRow(const QString &key, const QString &familyId);
    void storeFamilyRow(const QString &key, const QString &familyId);
    // Drops key from the map when it still maps to familyId.
    void forgetFamilyRow(const QString &key, const QString &familyId);

    QReadWriteLock m_lock;
    QHash<QString, QString> m_familyHash;   // device key (upper case) -> family id
};

#endif
