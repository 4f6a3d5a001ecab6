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
// has a row for the key already) in its own transaction, so a component
// committed with the family always commits the row with it, whichever of
// the threads commits first. The table test and the insert run inside the
// thread's write transaction, which the database serialises: a key gets
// one row, also when other processes write the table. The map forgets a
// pair only when every claim on it has been rolled back, so the map and the
// table agree after any rollback, and after a kill the table holds every
// row that a committed component relies on.
//
// Other processes (the engine runs a worker per baseline) add rows while
// this one runs. Inside the write transaction of a component, before its
// rows are stored, the map reads the rows added since it last looked
// (catchUpWithTable); when they change what its families were resolved
// from, the component drops what it resolved and resolves it again, so
// that it gets the families that a run after the other process would give
// it, and no key or number gets a second family.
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
        friend class CDeviceFamilyMap;
        CRowDeferral(const CRowDeferral &) = delete;
        CRowDeferral &operator=(const CRowDeferral &) = delete;

        // What the thread resolved while the deferral was alive.
        void forgetResolutions();

        QList<SDeferredRow> m_rows;
        bool m_active = false;
        CDeviceFamilyMap *mp_resolvedBy = nullptr;   // the map of the first resolution
        quint64 m_generation = 0;     // that map's generation at the first resolution
        quint64 m_numbersFrom = 0;    // the counter before the first number taken
        quint64 m_numbersTo = 0;      // the counter after the last number taken
        quint64 m_numbersTaken = 0;   // family numbers taken (or skipped) by the thread
    };
    // Stores the rows held back on the calling thread, inside its open
    // transaction if it has one. Should that transaction be rolled back,
    // the thread's claims go with it: the map forgets a pair that no other
    // thread claims and no commit has stored.
    static void storeDeferredRows();

    // Called inside the calling thread's write transaction, before the
    // rows held back are stored: when the thread's deferral has resolved
    // families, the map that resolved them reads the rows that other
    // processes have committed to the table since it last read it. True
    // when the families may have come out otherwise with them (the map has
    // changed since the deferral's first resolution); the caller then drops
    // them (dropDeferredRows) and resolves its devices again. A failed read
    // is logged and returns false.
    static bool catchUpWithTable();
    // Drops what the calling thread's deferral resolved: its claims end as
    // rolled back, and the family numbers it took are given back when no
    // other thread has taken one since.
    static void dropDeferredRows();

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

    // Raises the counter to at least value; the value it had when it was
    // raised, value itself when it was already there.
    static quint64 raiseFamilyIndex(quint64 value);
    // A new family number (the counter, advanced); the thread's deferral
    // notes it.
    static quint64 takeFamilyNumber();
    // The thread's deferral notes that the counter went from from to to
    // by this thread's hand.
    static void noteNumbers(quint64 from, quint64 to);
    // With the write lock held: the thread's deferral notes that it
    // resolves a family on this map.
    void noteResolution();
    // Merges the rows added to the table since m_lastRowId into the map.
    void catchUp();
    // Called after the commit of a row this process inserted.
    void rowCommitted(qlonglong rowId);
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
    // Under m_lock: every table row up to this id has been read (or written
    // and committed by this process).
    qlonglong m_lastRowId = 0;
    // Advanced whenever rows of other processes change the map.
    std::atomic<quint64> m_generation{0};
};

#endif
