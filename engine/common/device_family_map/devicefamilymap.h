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
// A pair whose row is not committed yet is claimed by every thread that
// hands out its family: each such thread stores the row (unless the table
// has it already) in its own transaction, so a component committed with the
// family always commits the row with it, whichever of the threads commits
// first. The table test and the insert run inside the thread's write
// transaction, which the database serialises: the row is written once. The
// map forgets a pair only when every claim on it has been rolled back, so
// the map and the table agree after any rollback, and after a kill the
// table holds every row that a committed component relies on.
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
    // virtual operations keeps the lock operations first. unlock stores the
    // rows that the thread recorded under the write lock outside a deferral.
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
    // familyId, in memory and as a table row; a known key of familyId whose
    // row is not committed yet is claimed as well. The caller holds the
    // write lock; the rows are stored once it is released (unlock), or held
    // back while the thread defers them (CRowDeferral). No database work is
    // done under the lock.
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

    // While one is alive on a thread, the rows that the map learns (or
    // claims) on that thread are held back instead of each being stored in
    // a commit of its own: storeDeferredRows stores them inside the caller's
    // transaction, and what is left when the deferral ends is stored then.
    // A deferral opened while another is alive on the thread adds nothing.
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
    // the thread's claims go with it: the map forgets a pair that no other
    // thread claims and no commit has stored.
    static void storeDeferredRows();

    static std::atomic<CDeviceFamilyMap *> mp_instance;
    // The number that the next new family receives.
    static std::atomic<quint64> m_familyIndex;

private:
    CDeviceFamilyMap(const CDeviceFamilyMap &) = delete;
    CDeviceFamilyMap &operator=(const CDeviceFamilyMap &) = delete;

    // One key of the map.
    struct SFamilyEntry
    {
        QString familyId;
        int claims = 0;        // threads that are to store its row, or whose
                               // transaction holds it uncommitted
        bool stored = false;   // its row is committed (or was read from the table)
    };
    enum class Outcome { Committed, RolledBack, NotStored };

    // Raises the counter to at least value (it never goes back).
    static void raiseFamilyIndex(quint64 value);
    QString emptyListFamilyId();
    // With the write lock held: records key under familyId when the map
    // does not know it, or claims its row when the key has familyId and
    // no committed row (once per thread and deferral).
    void claimRow(const QString &key, const QString &familyId);
    // Stores rows in one transaction (a savepoint of the thread's open one).
    static void storeRows(const QList<SDeferredRow> &rows);
    // Inside that transaction: the row unless the table holds it already;
    // the claim ends with the transaction's outcome.
    void storeFamilyRow(const QString &key, const QString &familyId);
    // Ends one claim on key -> familyId. A pair rolled back by every claim
    // and never committed is forgotten; one whose row could not be written
    // stays known (another thread's claim may store it).
    void endClaim(const QString &key, const QString &familyId, Outcome outcome);

    QReadWriteLock m_lock;
    QHash<QString, SFamilyEntry> m_familyHash;   // device key (upper case) -> family
};

#endif
