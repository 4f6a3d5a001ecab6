#include <gtest/gtest.h>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "common/hintent/hintent_txscope.h"
#include "engine/common/device_family_map/devicefamilymap.h"
#include "support/refusedcommit.h"
#include "support/templogger.h"
#include "tables/device.h"

#include <QMap>
#include <QSemaphore>
#include <QSet>

#include <sqlite3.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

HSharedPtr device(const QString &type, const QString &vendor = QString(),
                  const QString &dev = QString(), const QString &subVendor = QString(),
                  const QString &subDevice = QString())
{
    HSharedPtr d(new CDevice());
    d->setString(QStringLiteral("device_type"), type);
    d->setString(QStringLiteral("vendor"), vendor);
    d->setString(QStringLiteral("device"), dev);
    d->setString(QStringLiteral("sub_vendor"), subVendor);
    d->setString(QStringLiteral("sub_device"), subDevice);
    return d;
}

// A storage device whose key is "SAS:" followed by the name in upper case.
HSharedPtr disk(const QString &name)
{
    return device(QStringLiteral("sas"), name);
}

// Direct access to the database file beside the library's connections.
class RawDb
{
public:
    explicit RawDb(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~RawDb() { sqlite3_close(m_db); }

    // device_id -> family_id of every stored row, with the number of rows.
    QMap<QString, QString> pairs(int *count = nullptr) const
    {
        QMap<QString, QString> result;
        int rows = 0;
        sqlite3_stmt *st = nullptr;
        const QString sql = QStringLiteral("SELECT %1, %2 FROM CDeviceFamilyRecord")
                                .arg(column("device_id"), column("family_id"));
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            result.insert(text(st, 0), text(st, 1));
        }
        sqlite3_finalize(st);
        if (count)
            *count = rows;
        return result;
    }

    // Adds rows in one transaction, each a copy of the first stored row
    // with its own key and family.
    void addRows(const QList<QPair<QString, QString>> &rows)
    {
        QStringList copied;
        QStringList selected;
        sqlite3_stmt *info = nullptr;
        sqlite3_prepare_v2(m_db, "PRAGMA table_info(CDeviceFamilyRecord)", -1, &info, nullptr);
        while (sqlite3_step(info) == SQLITE_ROW) {
            const QString name = text(info, 1);
            if (name.startsWith("h_id_h_"))
                continue;
            copied << name;
            if (name.startsWith("device_id_h_"))
                selected << "?1";
            else if (name.startsWith("family_id_h_"))
                selected << "?2";
            else
                selected << name;
        }
        sqlite3_finalize(info);
        const QString sql = QStringLiteral("INSERT INTO CDeviceFamilyRecord (%1) SELECT %2 FROM "
                                           "CDeviceFamilyRecord ORDER BY rowid LIMIT 1")
                                .arg(copied.join(','), selected.join(','));
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
        for (const auto &row : rows) {
            const QByteArray key = row.first.toUtf8();
            const QByteArray family = row.second.toUtf8();
            sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, family.constData(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(m_db);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        ASSERT_EQ(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    static QString text(sqlite3_stmt *st, int col)
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)));
    }
    QString column(const char *member) const
    {
        sqlite3_stmt *info = nullptr;
        QString found;
        sqlite3_prepare_v2(m_db, "PRAGMA table_info(CDeviceFamilyRecord)", -1, &info, nullptr);
        while (sqlite3_step(info) == SQLITE_ROW) {
            const QString name = text(info, 1);
            if (name.startsWith(QLatin1String(member) + "_h_"))
                found = name;
        }
        sqlite3_finalize(info);
        return found;
    }

    sqlite3 *m_db = nullptr;
};

// A synchronous logger on a temporary main log, and a database file beside it.
class DeviceFamilyMapTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        m_dbPath = tmpPath("engine.db");
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(m_dbPath);
    }
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }
    // A map as a new run of the worker sees it.
    std::unique_ptr<CDeviceFamilyMap> newRun() const
    {
        return std::unique_ptr<CDeviceFamilyMap>(new CDeviceFamilyMap());
    }

    QString m_dbPath;
};

TEST(DeviceFamilyKey, KeysByDeviceType)
{
    struct Case {
        const char *type, *vendor, *dev, *subVendor, *subDevice;
        const char *key;
    };
    const Case cases[] = {
        {"pci", "ven", "dev", "sven", "sdev", "PCI:vendev:svensdev"},
        {"Vexa", "a", "b", "c", "d", "VEXA:ab:cd"},
        {"vexa2", "a", "b", "c", "d", "VEXA2:ab:cd"},
        {"management", "a", "b", "c", "d", "MANAGEMENT:ab:cd"},
        {"sas:sd:ab", "Xy", "d", "", "", "SAS:AB:Xy"},
        {"pnp", "v", "Dev1", "", "", "PNP:Dev1"},
        {"usb", "v", "d", "", "", "USB:"},
        {"PCI:SD:X", "v", "d", "", "", "PCI:X:"},
        {"pcie", "v", "d", "", "", "PCIE:"},
        {"nvme", "Vnd", "d", "", "", "NVME:Vnd"},
        {"storage:firmware", "Vnd", "d", "", "", "STORAGE:FIRMWARE:Vnd"},
        {"sata", "", "", "", "", "SATA:"},
        {"", "v", "d", "", "", ":"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CDeviceFamilyMap::getDeviceKey(
                      device(c.type, c.vendor, c.dev, c.subVendor, c.subDevice)),
                  c.key)
            << c.type;
    }
    // Missing members read as empty.
    HSharedPtr bare(new CHIntent(QStringLiteral("CDevice")));
    EXPECT_EQ(CDeviceFamilyMap::getDeviceKey(bare), ":");
    bare->setString(QStringLiteral("device_type"), QStringLiteral("pci"));
    EXPECT_EQ(CDeviceFamilyMap::getDeviceKey(bare), "PCI::");
    EXPECT_EQ(CDeviceFamilyMap::getDeviceKey(HSharedPtr()), "");
}

TEST_F(DeviceFamilyMapTest, NewFamiliesAreNumberedAndStored)
{
    ASSERT_TRUE(CHIntent::createTables());
    auto map = newRun();
    EXPECT_TRUE(log().contains("No records found from CDeviceFamilyRecord the database table"));

    EXPECT_EQ(map->getFamilyId({device("pci", "ven", "dev", "sven", "sdev"), disk("a")}), "0");
    EXPECT_EQ(map->getFamilyId({disk("b"), HSharedPtr(), disk("c")}), "1");
    // Known in any case: keys are compared in upper case.
    EXPECT_EQ(map->getFamilyId({disk("x"), device("PCI", "VEN", "DEV", "SVEN", "SDEV")}), "0");
    // Lists without devices share one family, stored under the empty key.
    EXPECT_EQ(map->getFamilyId({}), "2");
    EXPECT_EQ(map->getFamilyId({HSharedPtr()}), "2");
    EXPECT_EQ(map->getFamilyId({disk("d")}), "3");

    const QMap<QString, QString> expected{{"PCI:VENDEV:SVENSDEV", "0"}, {"SAS:A", "0"},
                                          {"SAS:B", "1"},               {"SAS:C", "1"},
                                          {"SAS:X", "0"},               {"SAS:D", "3"},
                                          {"", "2"}};
    int rows = 0;
    EXPECT_EQ(RawDb(m_dbPath).pairs(&rows), expected);
    EXPECT_EQ(rows, expected.size());
}

TEST_F(DeviceFamilyMapTest, FirstKnownDeviceDecidesAndKnownKeysKeepTheirFamily)
{
    ASSERT_TRUE(CHIntent::createTables());
    auto map = newRun();
    map->lockForWrite();
    map->saveFamilyRecords({disk("three")}, "3");
    map->saveFamilyRecords({disk("seven")}, "7");
    // Recorded twice under different ids: the first one stays.
    map->saveFamilyRecords({disk("three"), disk("named")}, "BOARD");
    map->saveFamilyRecords({disk("named")}, "OTHER");
    map->unlock();

    EXPECT_EQ(map->getFamilyId({disk("new1"), disk("three"), disk("seven"), disk("new2")}), "3");
    EXPECT_EQ(map->getFamilyId({disk("named"), disk("new3")}), "BOARD");

    const QMap<QString, QString> expected{{"SAS:THREE", "3"}, {"SAS:SEVEN", "7"},
                                          {"SAS:NAMED", "BOARD"}, {"SAS:NEW1", "3"},
                                          {"SAS:NEW2", "3"},  {"SAS:NEW3", "BOARD"}};
    int rows = 0;
    EXPECT_EQ(RawDb(m_dbPath).pairs(&rows), expected);
    EXPECT_EQ(rows, expected.size());

    // Numbers recorded by a caller's choice are never handed out again.
    EXPECT_EQ(map->getFamilyId({disk("fresh")}), "8");
}

TEST_F(DeviceFamilyMapTest, KnownKeyWithEmptyFamilyGivesANewFamily)
{
    ASSERT_TRUE(CHIntent::createTables());
    auto map = newRun();
    map->lockForWrite();
    map->saveFamilyRecords({disk("blank")}, QString());
    map->unlock();
    EXPECT_EQ(map->getFamilyId({disk("blank"), disk("other")}), "0");
    EXPECT_EQ(map->getFamilyId({disk("blank")}), "1");
    EXPECT_EQ(map->findFamilyId("SAS:OTHER"), "0");
    const QMap<QString, QString> stored = RawDb(m_dbPath).pairs();
    EXPECT_EQ(stored.value("SAS:BLANK", "<missing>"), "");
    EXPECT_EQ(stored.value("SAS:OTHER"), "0");
}

TEST_F(DeviceFamilyMapTest, SecondRunKeepsFamiliesAndContinuesAfterTheLargestNumber)
{
    ASSERT_TRUE(CHIntent::createTables());
    {
        auto first = newRun();
        EXPECT_EQ(first->getFamilyId({disk("a"), disk("b")}), "0");
        EXPECT_EQ(first->getFamilyId({disk("c")}), "1");
    }
    // Families stored by other runs: numbers up to 10 and a named one.
    RawDb raw(m_dbPath);
    QList<QPair<QString, QString>> rows;
    for (int i = 2; i <= 10; ++i)
        rows.append({QStringLiteral("SAS:N%1").arg(i), QString::number(i)});
    rows.append({QStringLiteral("SAS:NAMED"), QStringLiteral("zz-board")});
    raw.addRows(rows);

    auto second = newRun();
    EXPECT_EQ(second->getFamilyId({disk("new"), disk("B")}), "0");
    EXPECT_EQ(second->getFamilyId({disk("c")}), "1");
    EXPECT_EQ(second->getFamilyId({disk("n10")}), "10");
    EXPECT_EQ(second->getFamilyId({disk("named")}), "zz-board");
    EXPECT_EQ(second->getFamilyId({disk("unknown")}), "11");
    EXPECT_EQ(raw.pairs().value("SAS:NEW"), "0");
}

TEST_F(DeviceFamilyMapTest, EmptyListKeepsItsNumberInEveryRun)
{
    ASSERT_TRUE(CHIntent::createTables());
    {
        auto first = newRun();
        EXPECT_EQ(first->getFamilyId({disk("a")}), "0");
        EXPECT_EQ(first->getFamilyId({}), "1");
    }
    // The next run neither hands the number to a new family nor gives the
    // empty list another one.
    auto second = newRun();
    EXPECT_EQ(second->getFamilyId({disk("b")}), "2");
    EXPECT_EQ(second->getFamilyId({}), "1");
    EXPECT_EQ(second->findDeviceKey("1"), "");
    int rows = 0;
    const QMap<QString, QString> expected{{"SAS:A", "0"}, {"", "1"}, {"SAS:B", "2"}};
    EXPECT_EQ(RawDb(m_dbPath).pairs(&rows), expected);
    EXPECT_EQ(rows, 3);
}

TEST_F(DeviceFamilyMapTest, EveryStoredRowIsLoadedBeyondOneFinderPage)
{
    ASSERT_TRUE(CHIntent::createTables());
    {
        auto first = newRun();
        EXPECT_EQ(first->getFamilyId({disk("seed")}), "0");
    }
    // 10,050 families; in text order "9999" and "99999" come last, and
    // 99999 is the greatest number.
    QList<QPair<QString, QString>> rows;
    for (int i = 1; i < 10050; ++i)
        rows.append({QStringLiteral("SAS:D%1").arg(i), QString::number(i)});
    rows.append({QStringLiteral("SAS:BIG"), QStringLiteral("99999")});
    RawDb(m_dbPath).addRows(rows);

    auto second = newRun();
    EXPECT_EQ(second->getFamilyId({disk("d9999")}), "9999");
    EXPECT_EQ(second->getFamilyId({disk("d9998")}), "9998");
    EXPECT_EQ(second->getFamilyId({disk("d1")}), "1");
    EXPECT_EQ(second->getFamilyId({disk("big")}), "99999");
    EXPECT_EQ(second->getFamilyId({disk("never-seen")}), "100000");
    EXPECT_EQ(second->findDeviceKey("99999"), "SAS:BIG");
}

TEST_F(DeviceFamilyMapTest, ReloadRefreshesTheMapAndNeverLowersTheCounter)
{
    ASSERT_TRUE(CHIntent::createTables());
    auto map = newRun();
    EXPECT_EQ(map->getFamilyId({disk("a")}), "0");
    EXPECT_EQ(map->getFamilyId({}), "1");   // handed out, nothing stored
    RawDb(m_dbPath).addRows({{"SAS:CHILD", "0"}, {"SAS:A", "5"}});

    map->lockForWrite();
    map->loadFamilyRecords();
    map->unlock();
    EXPECT_EQ(map->getFamilyId({disk("child")}), "0");
    // Of two rows for one key, the greater family id (as text) stays.
    EXPECT_EQ(map->getFamilyId({disk("a")}), "5");
    EXPECT_EQ(map->getFamilyId({disk("b")}), "6");

    // Emptied by someone else: the ids already handed out stay in use.
    RawDb(m_dbPath).exec("DELETE FROM CDeviceFamilyRecord");
    map->lockForWrite();
    map->loadFamilyRecords();
    map->unlock();
    EXPECT_EQ(map->getFamilyId({disk("c")}), "7");
}

TEST_F(DeviceFamilyMapTest, UnreadableOrUnwritableTableIsLoggedAndTheMapStillWorks)
{
    // No tables in this database.
    auto map = newRun();
    EXPECT_TRUE(log().contains("Unable to read record from CDeviceFamilyRecord the database table"));
    EXPECT_EQ(map->getFamilyId({disk("a"), disk("b")}), "0");
    EXPECT_EQ(log().count("An error ocurred saving family record to the database"), 2);
    // The devices stay known for the rest of the process.
    EXPECT_EQ(map->getFamilyId({disk("b")}), "0");
    EXPECT_EQ(map->getFamilyId({disk("c")}), "1");
}

TEST_F(DeviceFamilyMapTest, FindByKeyOrFamilyText)
{
    ASSERT_TRUE(CHIntent::createTables());
    auto map = newRun();
    EXPECT_TRUE(map->findFamilyId("SAS").isNull());
    EXPECT_EQ(map->getFamilyId({device("pci", "8086", "10D3", "8086", "A01F")}), "0");
    map->lockForWrite();
    map->saveFamilyRecords({disk("ctrl")}, "VEXA5");
    map->unlock();

    EXPECT_EQ(map->findFamilyId("10D3"), "0");
    EXPECT_EQ(map->findFamilyId("SAS:CT"), "VEXA5");
    EXPECT_TRUE(map->findFamilyId("sas:ct").isNull());
    EXPECT_TRUE(map->findFamilyId("").isNull());
    EXPECT_EQ(map->findDeviceKey("EXA"), "SAS:CTRL");
    EXPECT_EQ(map->findDeviceKey("vexa"), "");
    EXPECT_FALSE(map->findDeviceKey("vexa").isNull());
    EXPECT_EQ(map->findDeviceKey(""), "");
    EXPECT_TRUE(map->tryLockForRead());
    EXPECT_FALSE(map->tryLockForWrite());
    map->unlock();
    EXPECT_TRUE(map->tryLockForWrite());
    EXPECT_FALSE(map->tryLockForRead());
    map->unlock();
}

TEST_F(DeviceFamilyMapTest, ThreadsGetOneInstanceAndDistinctFamilies)
{
    ASSERT_TRUE(CHIntent::createTables());
    const int threads = 4;
    const int perThread = 25;
    std::vector<CDeviceFamilyMap *> instances(threads, nullptr);
    std::vector<QStringList> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &instances, &ids] {
            instances[t] = CDeviceFamilyMap::getInstance();
            for (int i = 0; i < perThread; ++i)
                ids[t] << instances[t]->getFamilyId({disk(QStringLiteral("t%1-%2").arg(t).arg(i))});
        });
    }
    for (std::thread &w : workers)
        w.join();

    QSet<QString> all;
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(instances[t], instances[0]);
        for (const QString &id : ids[t])
            all.insert(id);
    }
    EXPECT_EQ(all.size(), threads * perThread);
    EXPECT_EQ(CDeviceFamilyMap::mp_instance.load(), instances[0]);
    int rows = 0;
    RawDb(m_dbPath).pairs(&rows);
    EXPECT_EQ(rows, threads * perThread);
}

TEST_F(DeviceFamilyMapTest, DeferredRowsGoIntoTheCallersTransactionAndARollbackForgetsThem)
{
    ASSERT_TRUE(CHIntent::createTables());
    auto map = newRun();
    RawDb raw(m_dbPath);
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        {
            CDeviceFamilyMap::CRowDeferral deferral;
            const QString family = map->getFamilyId({disk("a"), disk("b")});
            EXPECT_EQ(family, commit ? "1" : "0");
            // Held back: the map knows the devices, the table does not yet.
            EXPECT_TRUE(raw.pairs().isEmpty());
            EXPECT_EQ(map->getFamilyId({disk("b")}), family);

            CHIntentTxScope transaction;
            ASSERT_TRUE(transaction.isOpen());
            CDeviceFamilyMap::storeDeferredRows();
            if (commit)
                EXPECT_TRUE(transaction.commit());
            else
                transaction.rollback();
        }
        if (!commit) {
            // The table has no row of the rolled-back family, and the map
            // has forgotten it: the devices get a new family.
            EXPECT_TRUE(raw.pairs().isEmpty());
            EXPECT_EQ(map->findFamilyId("SAS:A"), QString());
        }
    }
    const QMap<QString, QString> expected{{"SAS:A", "1"}, {"SAS:B", "1"}};
    EXPECT_EQ(raw.pairs(), expected);
    // A later run reads what the table holds.
    EXPECT_EQ(newRun()->getFamilyId({disk("b")}), "1");

    // Rows left when the deferral ends are stored then; without one they
    // are stored at once.
    {
        CDeviceFamilyMap::CRowDeferral deferral;
        EXPECT_EQ(map->getFamilyId({disk("c")}), "2");
        EXPECT_FALSE(raw.pairs().contains("SAS:C"));
    }
    EXPECT_EQ(raw.pairs().value("SAS:C"), "2");
    EXPECT_EQ(map->getFamilyId({disk("d")}), "3");
    EXPECT_EQ(raw.pairs().value("SAS:D"), "3");
}

// Another worker (the engine runs one per baseline) stores families while
// this one reads a component. Inside the component's transaction the map
// reads them: when they change what the component's families came from, the
// component drops them and resolves them again, and gets what a run after
// the other would give it; this process's own commits never count as
// another's. A key gets one row.
TEST_F(DeviceFamilyMapTest, FamiliesAnotherProcessStoredMeanwhileAreResolvedAgain)
{
    ASSERT_TRUE(CHIntent::createTables());
    auto map = newRun();
    RawDb raw(m_dbPath);
    const auto storeAndCommit = [] {
        CHIntentTxScope transaction;
        ASSERT_TRUE(transaction.isOpen());
        CDeviceFamilyMap::storeDeferredRows();
        EXPECT_TRUE(transaction.commit());
    };
    {
        CDeviceFamilyMap::CRowDeferral deferral;
        EXPECT_EQ(map->getFamilyId({disk("a")}), "0");
        EXPECT_FALSE(CDeviceFamilyMap::catchUpWithTable());
        storeAndCommit();
    }
    {
        // Numbered families of the other run, one of the devices among them.
        CDeviceFamilyMap::CRowDeferral deferral;
        EXPECT_EQ(map->getFamilyId({disk("b"), disk("c")}), "1");
        EXPECT_FALSE(CDeviceFamilyMap::catchUpWithTable());
        raw.addRows({{"SAS:X", "1"}, {"SAS:C", "2"}});
        EXPECT_TRUE(CDeviceFamilyMap::catchUpWithTable());
        CDeviceFamilyMap::dropDeferredRows();
        EXPECT_EQ(map->getFamilyId({disk("b"), disk("c")}), "2");
        EXPECT_FALSE(CDeviceFamilyMap::catchUpWithTable());
        storeAndCommit();
    }
    {
        // A named family of the other run takes no number: the one the
        // component took goes back.
        CDeviceFamilyMap::CRowDeferral deferral;
        EXPECT_EQ(map->getFamilyId({disk("d")}), "3");
        raw.addRows({{"SAS:D", "board"}});
        EXPECT_TRUE(CDeviceFamilyMap::catchUpWithTable());
        CDeviceFamilyMap::dropDeferredRows();
        EXPECT_EQ(map->getFamilyId({disk("d")}), "board");
        storeAndCommit();
    }
    EXPECT_EQ(map->getFamilyId({disk("e")}), "3");

    const QMap<QString, QString> expected{{"SAS:A", "0"}, {"SAS:X", "1"},     {"SAS:C", "2"},
                                          {"SAS:B", "2"}, {"SAS:D", "board"}, {"SAS:E", "3"}};
    int rows = 0;
    EXPECT_EQ(raw.pairs(&rows), expected);
    EXPECT_EQ(rows, expected.size());
    EXPECT_EQ(newRun()->getFamilyId({disk("new")}), "4");
}

// The commit of the calling thread's open transaction will be refused.
void refuseThisCommit()
{
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    ASSERT_FALSE(connection.isNull());
    CDBStatement *statement = connection->createStatement(QStringLiteral("SELECT fwr_refuse_commit()"));
    ASSERT_NE(statement, nullptr);
    EXPECT_TRUE(statement->execute());
    connection->releaseStatement(statement);
    pool->releaseConnection(connection, false);
}

// Thread A learns a device's family and holds its row back for its
// component's transaction; thread B gets the same family for the device and
// commits its own component. A's transaction then fails (rolled back, or its
// commit refused), either before or after A has written the row in it. The
// family that B's committed component uses has its row, stored by B's
// commit at the latest; the map still knows the pair; and a new run reads
// the same family from the table.
TEST_F(DeviceFamilyMapTest, AFamilyAnotherThreadCommittedKeepsItsRowWhenTheFirstRollsBack)
{
    fwrtest::installCommitRefusal();
    struct Case
    {
        const char *what;
        bool aWritesFirst;   // A's row is in its open transaction when B asks
        bool refused;        // A's commit refused rather than rolled back
    };
    const Case cases[] = {
        {"B commits first, A rolled back", false, false},
        {"B commits first, A's commit refused", false, true},
        {"A's row uncommitted when B asks, A rolled back", true, false},
        {"A's row uncommitted when B asks, A's commit refused", true, true},
    };
    int n = 0;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        const QString db = tmpPath(QStringLiteral("threads%1.db").arg(n++));
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(db);
        ASSERT_TRUE(CHIntent::createTables());
        auto map = newRun();
        RawDb raw(db);

        QSemaphore aAsked, bAsked, bDone;
        QString familyA, familyB;
        QMap<QString, QString> afterB;
        bool aCommitted = false;
        std::thread a([&] {
            CDeviceFamilyMap::CRowDeferral deferral;
            familyA = map->getFamilyId({disk("k")});
            CHIntentTxScope transaction(CHIntentTxScope::Start::AtFirstWrite);
            if (t.aWritesFirst)
                CDeviceFamilyMap::storeDeferredRows();
            aAsked.release();
            (t.aWritesFirst ? bAsked : bDone).acquire();
            CDeviceFamilyMap::storeDeferredRows();
            if (t.refused) {
                refuseThisCommit();
                aCommitted = transaction.commit();
            } else {
                transaction.rollback();
            }
        });
        std::thread b([&] {
            aAsked.acquire();
            CDeviceFamilyMap::CRowDeferral deferral;
            familyB = map->getFamilyId({disk("k"), disk("other")});
            bAsked.release();
            CHIntentTxScope transaction;   // waits for A's write lock, if A holds it
            CDeviceFamilyMap::storeDeferredRows();
            EXPECT_TRUE(transaction.commit());
            afterB = raw.pairs();   // as a kill of A right now would leave it
            bDone.release();
        });
        a.join();
        b.join();

        EXPECT_FALSE(aCommitted);
        EXPECT_EQ(familyA, "0");
        EXPECT_EQ(familyB, familyA);
        const QMap<QString, QString> expected{{"SAS:K", "0"}, {"SAS:OTHER", "0"}};
        EXPECT_EQ(afterB, expected);
        int rows = 0;
        EXPECT_EQ(raw.pairs(&rows), expected);
        EXPECT_EQ(rows, 2);   // each row once
        // The map and the table agree.
        EXPECT_EQ(map->findFamilyId("SAS:K"), "0");
        EXPECT_EQ(map->getFamilyId({disk("k")}), "0");
        EXPECT_EQ(newRun()->getFamilyId({disk("k")}), "0");
    }
}

} // namespace
