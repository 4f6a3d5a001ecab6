#include "engine/common/device_family_map/devicefamilymap.h"

#include "common/hintent/conditionparser.h"
#include "common/hintent/hintent_txscope.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QMutex>
#include <QWriteLocker>
#include <QSet>

#include <algorithm>
#include <limits>

std::atomic<CDeviceFamilyMap *> CDeviceFamilyMap::mp_instance(nullptr);
std::atomic<quint64> CDeviceFamilyMap::m_familyIndex(0);

namespace {

const char kFamilyRecordClass[] = "CDeviceFamilyRecord";
// Rows read from the table per finder call.
const int kPageSize = 9999;

// The rows held back by the calling thread's deferral; null without one.
thread_local QList<CDeviceFamilyMap::SDeferredRow> *tl_deferredRows = nullptr;
// The calling thread's deferral; null without one.
thread_local CDeviceFamilyMap::CRowDeferral *tl_deferral = nullptr;
// Rows the calling thread inserted in its open transaction: until it ends,
// rows read from the table may be its own and are not taken as another
// process's.
thread_local int tl_uncommittedRows = 0;
// The rows the thread recorded under the write lock outside a deferral;
// stored when it releases the lock.
thread_local QList<CDeviceFamilyMap::SDeferredRow> tl_rowsToStore;

void logRowNotSaved()
{
    FWR_LOG(CGlobal::g_gLogFilepath, 2,
            QStringLiteral("An error ocurred saving family record to the database"));
}

QString stringMember(const CHIntent &record, const char *name)
{
    bool ok = false;
    const QString value = record.getString(QLatin1String(name), &ok);
    return ok ? value : QString();
}

// Whether the table has a row whose column compares with the value (one of
// the texts "=" and ">").
bool hasRowWhere(const char *column, const char *comparison, const QString &value, bool *ok)
{
    *ok = false;
    const QString className = QLatin1String(kFamilyRecordClass);
    const HSharedPtr prototype = CHIntent::prototype(className);
    if (!prototype)
        return false;
    SIdQuery query;
    query.sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 %3 ? LIMIT 1")
                    .arg(CHIntent::sqlTableName(className),
                         prototype->columnName(QLatin1String(column)), QLatin1String(comparison));
    query.values = QStringList{value};
    return CHIntent::scalarQuery(query, ok);
}

// Whether the table has a row for the key, whatever family it names (the
// empty key of lists without devices too, which the finders leave out).
bool keyHasRow(const QString &key, bool *ok) { return hasRowWhere("device_id", "=", key, ok); }

// Whether the table has a row with an id above the given one.
bool rowsAfter(qlonglong rowId, bool *ok)
{
    return hasRowWhere("h_id", ">", QString::number(rowId), ok);
}

// The value of a family id that is an unsigned decimal number.
bool familyNumber(const QString &familyId, quint64 &number)
{
    if (familyId.isEmpty())
        return false;
    for (const QChar c : familyId) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    number = familyId.toULongLong(&ok, 10);
    return ok;
}

} // namespace

CDeviceFamilyMap *CDeviceFamilyMap::getInstance()
{
    CDeviceFamilyMap *instance = mp_instance.load(std::memory_order_acquire);
    if (instance)
        return instance;
    static QBasicMutex creation;
    QMutexLocker locker(&creation);
    instance = mp_instance.load(std::memory_order_relaxed);
    if (!instance) {
        instance = new CDeviceFamilyMap();
        mp_instance.store(instance, std::memory_order_release);
    }
    return instance;
}

CDeviceFamilyMap::CDeviceFamilyMap() : m_lock(QReadWriteLock::NonRecursive)
{
    m_familyIndex.store(0);
    loadFamilyRecords();
}

CDeviceFamilyMap::~CDeviceFamilyMap() {}

void CDeviceFamilyMap::lockForRead()
{
    m_lock.lockForRead();
}

void CDeviceFamilyMap::lockForWrite()
{
    m_lock.lockForWrite();
}

void CDeviceFamilyMap::unlock()
{
    m_lock.unlock();
    if (tl_rowsToStore.isEmpty())
        return;
    QList<SDeferredRow> rows;
    rows.swap(tl_rowsToStore);
    storeRows(rows);
}

bool CDeviceFamilyMap::tryLockForWrite()
{
    return m_lock.tryLockForWrite();
}

bool CDeviceFamilyMap::tryLockForRead()
{
    return m_lock.tryLockForRead();
}

QString CDeviceFamilyMap::getDeviceKey(const HSharedPtr &device)
{
    if (!device)
        return QString();
    QString type = stringMember(*device, "device_type").toUpper();
    type.replace(QLatin1String(":SD:"), QLatin1String(":"));

    QString key = type + QLatin1Char(':');
    if (type == QLatin1String("PCI") || type == QLatin1String("VEXA")
        || type == QLatin1String("VEXA2") || type == QLatin1String("MANAGEMENT")) {
        key += stringMember(*device, "vendor") + stringMember(*device, "device")
            + QLatin1Char(':') + stringMember(*device, "sub_vendor")
            + stringMember(*device, "sub_device");
    } else if (type == QLatin1String("PNP")) {
        key += stringMember(*device, "device");
    } else if (type.contains(QLatin1String("SCSI")) || type.contains(QLatin1String("SAS"))
               || type.contains(QLatin1String("SATA"))
               || type.contains(QLatin1String("FIRMWARE"))
               || type.contains(QLatin1String("NVME"))) {
        key += stringMember(*device, "vendor");
    }
    return key;
}

QString CDeviceFamilyMap::getFamilyId(const HIntentList &devices)
{
    if (std::none_of(devices.begin(), devices.end(), [](const HSharedPtr &d) { return bool(d); }))
        return emptyListFamilyId();

    // Looked up and recorded under one write lock: a pair found here cannot
    // be forgotten (its claims rolled back) before this thread claims it.
    QString familyId;
    lockForWrite();
    for (const HSharedPtr &device : devices) {
        if (!device)
            continue;
        const auto found = m_familyHash.constFind(getDeviceKey(device).toUpper());
        if (found != m_familyHash.constEnd()) {
            familyId = found->familyId;
            break;
        }
    }
    if (familyId.isEmpty())
        familyId = QString::number(takeFamilyNumber());
    saveFamilyRecords(HIntentList(devices), familyId);
    unlock();
    return familyId;
}

QString CDeviceFamilyMap::emptyListFamilyId()
{
    // Every list without devices belongs to one family, stored under the
    // empty key (no device has that key: it always holds a ':'), so that its
    // number is the same in every run and never goes to another family.
    const QString key;
    lockForWrite();
    noteResolution();
    const auto found = m_familyHash.find(key);
    QString familyId = found != m_familyHash.end() ? found->familyId : QString();
    if (familyId.isEmpty()) {
        familyId = QString::number(takeFamilyNumber());
        if (found != m_familyHash.end()) {
            found->familyId = familyId;   // a stored empty family: not stored again
            // Nothing claims the number: it is never given back.
            if (tl_deferral)
                tl_deferral->m_numbersTaken = std::numeric_limits<quint64>::max();
        }
    }
    claimRow(key, familyId);
    unlock();
    return familyId;
}

void CDeviceFamilyMap::claimRow(const QString &key, const QString &familyId)
{
    auto found = m_familyHash.find(key);
    if (found == m_familyHash.end()) {
        found = m_familyHash.insert(key, SFamilyEntry{familyId, 0, false});
    } else if (found->stored || found->familyId != familyId) {
        return;   // a known key keeps its family; a committed row needs no claim
    }
    QList<SDeferredRow> &rows = tl_deferredRows ? *tl_deferredRows : tl_rowsToStore;
    for (const SDeferredRow &row : qAsConst(rows)) {
        if (row.map == this && row.key == key)
            return;   // claimed by this thread already
    }
    ++found->claims;
    rows.append(SDeferredRow{this, key, familyId});
}

void CDeviceFamilyMap::storeRows(const QList<SDeferredRow> &rows)
{
    if (rows.isEmpty())
        return;
    CHIntentTxScope transaction;
    if (!transaction.isOpen()) {
        for (const SDeferredRow &row : rows) {
            logRowNotSaved();
            row.map->endClaim(row.key, row.familyId, Outcome::NotStored);
        }
        return;
    }
    for (const SDeferredRow &row : rows)
        row.map->storeFamilyRow(row.key, row.familyId);
    // A refused commit rolls the rows back: their claims end as rolled back.
    if (!transaction.commit())
        logRowNotSaved();
}

void CDeviceFamilyMap::storeFamilyRow(const QString &key, const QString &familyId)
{
    // Inside the write transaction no other thread or process can commit a
    // row for the key between this test and the insert. A key that has a
    // row keeps it, whatever family it names.
    bool ok = false;
    const bool present = keyHasRow(key, &ok);
    qlonglong rowId = 0;
    if (ok && !present) {
        CHIntent *created = CHIntent::createObject(QLatin1String(kFamilyRecordClass), false);
        if (!created) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("An error ocurred while creating family record"));
            endClaim(key, familyId, Outcome::NotStored);
            return;
        }
        HSharedPtr record(created);
        record->setString(QStringLiteral("device_id"), key);
        record->setString(QStringLiteral("family_id"), familyId);
        rowId = record->save(-1, QString());
        ok = rowId > 0;
    }
    if (!ok) {
        logRowNotSaved();
        endClaim(key, familyId, Outcome::NotStored);
        return;
    }
    if (rowId > 0)
        ++tl_uncommittedRows;
    CHIntentTxScope::onUndo([this, key, familyId, rowId] {
        if (rowId > 0)
            --tl_uncommittedRows;
        endClaim(key, familyId, Outcome::RolledBack);
    });
    CHIntentTxScope::onCommit([this, key, familyId, rowId] {
        if (rowId > 0) {
            --tl_uncommittedRows;
            rowCommitted(rowId);
        }
        endClaim(key, familyId, Outcome::Committed);
    });
}

void CDeviceFamilyMap::rowCommitted(qlonglong rowId)
{
    // Rows of other processes below it may not have been read yet.
    QWriteLocker locker(&m_lock);
    if (rowId == m_lastRowId + 1)
        m_lastRowId = rowId;
}

void CDeviceFamilyMap::endClaim(const QString &key, const QString &familyId, Outcome outcome)
{
    QWriteLocker locker(&m_lock);
    const auto found = m_familyHash.find(key);
    if (found == m_familyHash.end() || found->familyId != familyId)
        return;
    if (found->claims > 0)
        --found->claims;
    if (outcome == Outcome::Committed)
        found->stored = true;
    else if (outcome == Outcome::RolledBack && found->claims == 0 && !found->stored)
        m_familyHash.erase(found);
}

CDeviceFamilyMap::CRowDeferral::CRowDeferral()
{
    if (tl_deferredRows)
        return;
    tl_deferredRows = &m_rows;
    tl_deferral = this;
    m_active = true;
}

CDeviceFamilyMap::CRowDeferral::~CRowDeferral()
{
    if (!m_active)
        return;
    storeDeferredRows();
    tl_deferredRows = nullptr;
    tl_deferral = nullptr;
}

void CDeviceFamilyMap::CRowDeferral::forgetResolutions()
{
    mp_resolvedBy = nullptr;
    m_generation = 0;
    m_numbersFrom = 0;
    m_numbersTo = 0;
    m_numbersTaken = 0;
}

void CDeviceFamilyMap::storeDeferredRows()
{
    if (!tl_deferredRows || tl_deferredRows->isEmpty())
        return;
    QList<SDeferredRow> rows;
    rows.swap(*tl_deferredRows);
    storeRows(rows);
}

void CDeviceFamilyMap::saveFamilyRecords(const HIntentList &devices, const QString &familyId)
{
    noteResolution();
    // A number recorded here by a caller's choice is taken as well, so that
    // no new family is ever numbered like it.
    quint64 number = 0;
    if (familyNumber(familyId, number) && number < std::numeric_limits<quint64>::max()) {
        const quint64 before = raiseFamilyIndex(number + 1);
        if (before < number + 1)
            noteNumbers(before, number + 1);
    }

    for (const HSharedPtr &device : devices) {
        if (device)
            claimRow(getDeviceKey(device).toUpper(), familyId);
    }
}

void CDeviceFamilyMap::loadFamilyRecords()
{
    // Every row is read, page by page in the order of their ids.
    HIntentList rows;
    QSet<qlonglong> seenIds;
    qlonglong lastId = 0;
    for (int offset = 0;; offset += kPageSize) {
        bool ok = false;
        const HIntentList page = CHIntent::findAll(QLatin1String(kFamilyRecordClass), &ok,
                                                   offset, kPageSize, QStringLiteral("h_id"),
                                                   true);
        if (!ok) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral(
                        "Unable to read record from CDeviceFamilyRecord the database table"));
            return;
        }
        int fresh = 0;
        for (const HSharedPtr &row : page) {
            if (!row)
                continue;
            bool idOk = false;
            const qlonglong id = row->getLongLong(QStringLiteral("h_id"), &idOk);
            if (idOk && seenIds.contains(id))
                continue;
            if (idOk) {
                seenIds.insert(id);
                lastId = std::max(lastId, id);
            }
            rows.append(row);
            ++fresh;
        }
        // A short page is the last; a page with nothing new ends the walk too,
        // so that it always comes to an end.
        if (page.size() < kPageSize || fresh == 0)
            break;
    }

    m_lastRowId = std::max(m_lastRowId, lastId);
    ++m_generation;
    if (rows.isEmpty()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 0,
                QStringLiteral("No records found from CDeviceFamilyRecord the database table"));
        return;
    }

    // Applied in family order, so that of two rows for one key the one with
    // the greater family id (as text) stays.
    std::stable_sort(rows.begin(), rows.end(), [](const HSharedPtr &a, const HSharedPtr &b) {
        return stringMember(*a, "family_id") < stringMember(*b, "family_id");
    });

    bool anyNumber = false;
    quint64 greatest = 0;
    for (const HSharedPtr &row : qAsConst(rows)) {
        quint64 number = 0;
        if (familyNumber(stringMember(*row, "family_id"), number)) {
            greatest = anyNumber ? std::max(greatest, number) : number;
            anyNumber = true;
        }
    }
    if (anyNumber && greatest < std::numeric_limits<quint64>::max())
        raiseFamilyIndex(greatest + 1);

    for (const HSharedPtr &row : qAsConst(rows)) {
        SFamilyEntry &entry = m_familyHash[stringMember(*row, "device_id")];
        const QString familyId = stringMember(*row, "family_id");
        if (entry.familyId != familyId)
            entry.claims = 0;   // claims on another family end without effect
        entry.familyId = familyId;
        entry.stored = true;
    }
}

QString CDeviceFamilyMap::findFamilyId(const QString &text)
{
    if (text.isEmpty())
        return QString();
    QString familyId;
    lockForRead();
    for (auto it = m_familyHash.constBegin(); it != m_familyHash.constEnd(); ++it) {
        if (it.key().contains(text)) {
            familyId = it->familyId;
            break;
        }
    }
    unlock();
    return familyId;
}

QString CDeviceFamilyMap::findDeviceKey(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    QString key = QStringLiteral("");
    lockForRead();
    for (auto it = m_familyHash.constBegin(); it != m_familyHash.constEnd(); ++it) {
        if (it->familyId.contains(text)) {
            key = it.key();
            break;
        }
    }
    unlock();
    return key;
}

quint64 CDeviceFamilyMap::raiseFamilyIndex(quint64 value)
{
    quint64 current = m_familyIndex.load();
    while (current < value && !m_familyIndex.compare_exchange_weak(current, value)) {
    }
    return std::min(current, value);
}

quint64 CDeviceFamilyMap::takeFamilyNumber()
{
    const quint64 number = m_familyIndex.fetch_add(1);
    noteNumbers(number, number + 1);
    return number;
}

void CDeviceFamilyMap::noteNumbers(quint64 from, quint64 to)
{
    CRowDeferral *deferral = tl_deferral;
    if (!deferral || deferral->m_numbersTaken == std::numeric_limits<quint64>::max())
        return;
    if (deferral->m_numbersTaken == 0)
        deferral->m_numbersFrom = from;
    deferral->m_numbersTo = to;
    deferral->m_numbersTaken += to - from;
}

void CDeviceFamilyMap::noteResolution()
{
    CRowDeferral *deferral = tl_deferral;
    if (deferral && !deferral->mp_resolvedBy) {
        deferral->mp_resolvedBy = this;
        deferral->m_generation = m_generation.load();
    }
}

void CDeviceFamilyMap::catchUp()
{
    qlonglong after = 0;
    {
        QReadLocker locker(&m_lock);
        after = m_lastRowId;
    }
    // Mostly there is nothing new: asked first with one prepared statement.
    bool ok = false;
    if (!rowsAfter(after, &ok) && ok)
        return;
    const QString table = QLatin1String(kFamilyRecordClass);
    QStringList items{table + QStringLiteral(".h_id"), table + QStringLiteral(".device_id"),
                      table + QStringLiteral(".family_id")};
    QString groupBy;
    QString orderBy;
    const HIntentList rows = CHIntent::select(
        items, &ok,
        table + QStringLiteral(".h_id > ") + CConditionParser::quoteValue(QString::number(after)),
        groupBy, orderBy, false, 0, -1);
    if (!ok) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Unable to read record from CDeviceFamilyRecord the database table"));
        return;
    }
    if (rows.isEmpty())
        return;

    struct SRow
    {
        qlonglong id;
        QString key;
        QString familyId;
    };
    QList<SRow> fresh;
    for (const HSharedPtr &row : rows) {
        bool idOk = false;
        const qlonglong id = row ? row->getLongLong(QStringLiteral("h_id"), &idOk) : 0;
        if (idOk)
            fresh.append(SRow{id, stringMember(*row, "device_id"), stringMember(*row, "family_id")});
    }
    std::sort(fresh.begin(), fresh.end(), [](const SRow &a, const SRow &b) { return a.id < b.id; });

    QWriteLocker locker(&m_lock);
    bool changed = false;
    bool anyNumber = false;
    quint64 greatest = 0;
    for (const SRow &row : qAsConst(fresh)) {
        if (row.id <= m_lastRowId)
            continue;
        m_lastRowId = row.id;
        const auto found = m_familyHash.find(row.key);
        if (found == m_familyHash.end()) {
            m_familyHash.insert(row.key, SFamilyEntry{row.familyId, 0, true});
            changed = true;
        } else if (found->familyId == row.familyId) {
            found->stored = true;
        } else if (!found->stored) {
            // Only claimed here: the committed row decides, and the claims
            // on the family given up end without effect.
            found->familyId = row.familyId;
            found->claims = 0;
            found->stored = true;
            changed = true;
        }   // a key with a committed family keeps it
        quint64 number = 0;
        if (familyNumber(row.familyId, number)) {
            greatest = anyNumber ? std::max(greatest, number) : number;
            anyNumber = true;
        }
    }
    if (anyNumber && greatest < std::numeric_limits<quint64>::max()
        && raiseFamilyIndex(greatest + 1) < greatest + 1)
        changed = true;
    if (changed)
        ++m_generation;
}

bool CDeviceFamilyMap::catchUpWithTable()
{
    // Without a resolution there is nothing to resolve again (the map reads
    // what it missed at the next one). Rows the thread's own transaction
    // holds would be read as another's.
    const CRowDeferral *deferral = tl_deferral;
    CDeviceFamilyMap *map = deferral ? deferral->mp_resolvedBy : nullptr;
    if (!map || tl_uncommittedRows > 0)
        return false;
    map->catchUp();
    return deferral->m_generation != map->m_generation.load();
}

void CDeviceFamilyMap::dropDeferredRows()
{
    CRowDeferral *deferral = tl_deferral;
    if (!deferral)
        return;
    QList<SDeferredRow> rows;
    rows.swap(deferral->m_rows);
    for (const SDeferredRow &row : qAsConst(rows))
        row.map->endClaim(row.key, row.familyId, Outcome::RolledBack);

    // The numbers go back only when they were taken by this thread alone,
    // in one run, and no family of the map holds one of them any more.
    CDeviceFamilyMap *map = deferral->mp_resolvedBy;
    const quint64 from = deferral->m_numbersFrom;
    quint64 to = deferral->m_numbersTo;
    if (map && deferral->m_numbersTaken > 0 && to - from == deferral->m_numbersTaken) {
        QWriteLocker locker(&map->m_lock);
        bool held = false;
        for (auto it = map->m_familyHash.constBegin(); it != map->m_familyHash.constEnd(); ++it) {
            quint64 number = 0;
            if (familyNumber(it->familyId, number) && number >= from && number < to) {
                held = true;
                break;
            }
        }
        if (!held)
            m_familyIndex.compare_exchange_strong(to, from);
    }
    deferral->forgetResolutions();
}
