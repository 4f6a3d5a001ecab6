// A test base for the repository-metadata workers: the utility fixture with a
// bundle folder whose "manifest" holds the meta file and primary.xml, a
// working location, a utility with a metadata map, a runner that runs a
// worker on a thread of its own as the processor does, and readers of the
// rows the workers write.

#ifndef FWR_TESTS_SUPPORT_METAWORKERFIXTURE_H
#define FWR_TESTS_SUPPORT_METAWORKERFIXTURE_H

#include <QDir>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "support/testutil.h"
#include "support/utilfixture.h"

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace fwrtest {

// Runs a worker moved to a thread of its own, its information slot started by
// the thread. Its reports are answered like the processor does: a done or a
// skip report queues the clean-up slot. Answers "done", "skip", "failed" and
// "finished" in the order they came ("timeout" when finished() did not come
// within timeoutMs). inspect sees the worker after its thread ended, before
// it is deleted.
template <class Worker>
QStringList runMetaWorker(Worker *worker, void (Worker::*run)(), void (Worker::*done)(),
                          void (Worker::*skipped)(), void (Worker::*failed)(),
                          const std::function<void(Worker &)> &inspect = {},
                          int timeoutMs = 120000)
{
    ensureApp();
    QStringList seen;
    QEventLoop loop;
    QObject receiver;   // lives on this thread: the worker's signals arrive queued
    QThread thread;
    const auto cleanup = [worker] {
        QMetaObject::invokeMethod(worker, "slot_cleanupMetaObject", Qt::QueuedConnection);
    };
    QObject::connect(&thread, &QThread::started, worker, run);
    QObject::connect(worker, done, &receiver, [&] {
        seen << QStringLiteral("done");
        cleanup();
    });
    QObject::connect(worker, skipped, &receiver, [&] {
        seen << QStringLiteral("skip");
        cleanup();
    });
    QObject::connect(worker, failed, &receiver, [&] { seen << QStringLiteral("failed"); });
    QObject::connect(worker, &Worker::finished, &receiver, [&] {
        seen << QStringLiteral("finished");
        loop.quit();
    });
    QObject::connect(worker, &Worker::finished, &thread, &QThread::quit);
    worker->moveToThread(&thread);
    QTimer::singleShot(timeoutMs, &loop, [&] {
        seen << QStringLiteral("timeout");
        loop.quit();
    });
    thread.start(QThread::InheritPriority);
    loop.exec();
    thread.quit();
    thread.wait();
    if (inspect)
        inspect(*worker);
    delete worker;
    return seen;
}

class MetaWorkerTest : public UtilTest
{
protected:
    void SetUp() override
    {
        UtilTest::SetUp();
        m_bundle = tmpPath(QStringLiteral("bundle"));
        m_work = tmpPath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(m_bundle + QStringLiteral("/manifest")));
        ASSERT_TRUE(QDir().mkpath(m_work));
        // The manifest's meta file: under the bundle for most location
        // types, in the working location for "remote_only".
        for (const QString &dir : {m_bundle + QStringLiteral("/manifest"), m_work})
            ASSERT_TRUE(writeFile(dir + QStringLiteral("/meta-ja.xml"), "<meta/>"));
    }

    // primary.xml of the manifest, with this text; its path.
    QString writePrimary(const QByteArray &text) const
    {
        const QString path = m_bundle + QStringLiteral("/manifest/primary.xml");
        EXPECT_TRUE(writeFile(path, text));
        return path;
    }
    QString fixturePrimary() const
    {
        return writePrimary(readFile(QStringLiteral(FWR_TEST_DATA_DIR "/metaprocessing/primary.xml")));
    }

    SBaseLineParams workerParams(const QString &locationType, const QStringList &components) const
    {
        SBaseLineParams p = params(locationType);
        p.bundleLocation = m_bundle;
        p.workingLocation = m_work;
        p.componentList = components;
        return p;
    }

    // A utility as the processor holds it when the workers start: manifest
    // located, server state settled, the metadata map filled.
    std::unique_ptr<CBaseLineObjectProcessorUtil>
    makeUtil(const SBaseLineParams &p, const QList<QPair<QString, QString>> &metaMap)
    {
        auto util = std::make_unique<CBaseLineObjectProcessorUtil>(p);
        EXPECT_TRUE(util->locateManifestFiles(false));
        util->loadFirmwareIdSystemMap();
        for (const auto &entry : metaMap) {
            const HSharedPtr meta = CHIntent::fromXml(entry.second);
            EXPECT_TRUE(meta) << entry.first.toStdString();
            util->m_componentMetaHash.insert(entry.first, SManifestRecord{entry.second.toUtf8(), {}});
        }
        return util;
    }

    // Product metadata of a software package (its key makes it software).
    static QString softwareMeta(const QString &keyName)
    {
        return QStringLiteral("<product><sw_keys><sw_keys_and><sw_key name=\"%1\">"
                              "<sw_key_expectedpath>software:rpm</sw_key_expectedpath>"
                              "</sw_key></sw_keys_and></sw_keys></product>")
            .arg(keyName);
    }

    // The baseline's row, with a status.
    void addBaselineRow(const QString &status) const
    {
        std::unique_ptr<CHIntent> row(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        row->setString(QStringLiteral("bundle_id"), QStringLiteral("BL1"));
        row->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        row->setString(QStringLiteral("status"), status);
        ASSERT_GT(row->save(-1, QString()), 0);
    }

    // "file|name|type|version|operator" of every stand-alone row of a
    // capability table, with "|supplement" for a supplement row; sorted.
    static QStringList rowsOf(const QString &className)
    {
        bool ok = false;
        QStringList out;
        for (const HSharedPtr &row : CHIntent::findAll(className, &ok)) {
            if (row->getInt(QStringLiteral("attachable_id"), &ok) != -1)
                continue;
            QStringList values;
            for (const char *member : {"component_file_name", "szDepName", "szType", "szVersion",
                                       "szCompareType"})
                values << row->getString(QLatin1String(member), &ok);
            if (row->hasMember(QStringLiteral("isSupplement"))
                && row->getBool(QStringLiteral("isSupplement"), &ok))
                values << QStringLiteral("supplement");
            out << values.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }

    // "file|vendor|device|sub_vendor|sub_device" of every stand-alone CDevice row; sorted.
    static QStringList deviceRows()
    {
        bool ok = false;
        QStringList out;
        for (const HSharedPtr &row : CHIntent::findAll(QStringLiteral("CDevice"), &ok)) {
            if (row->getInt(QStringLiteral("attachable_id"), &ok) != -1)
                continue;
            QStringList values;
            for (const char *member :
                 {"component_file_name", "vendor", "device", "sub_vendor", "sub_device"})
                values << row->getString(QLatin1String(member), &ok);
            out << values.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }

    static HSharedPtr storedComponent(const QString &fileName)
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                 QStringLiteral("component_file_name"), fileName);
    }
    static QString member(const HSharedPtr &record, const char *name)
    {
        bool ok = false;
        return record ? record->getString(QLatin1String(name), &ok) : QString();
    }
    // "value|language|code" of each reboot_details child of a stored component.
    static QStringList rebootDetails(const QString &fileName)
    {
        bool ok = false;
        QStringList out;
        const HSharedPtr c = storedComponent(fileName);
        if (!c)
            return out;
        for (const HSharedPtr &d : c->getHIntentList(QStringLiteral("reboot_details"), &ok))
            out << QStringLiteral("%1|%2|%3")
                       .arg(member(d, "value"), member(d, "language"))
                       .arg(d->getLongLong(QStringLiteral("text_hcode"), &ok));
        return out;
    }

    QString m_bundle;
    QString m_work;
};

} // namespace fwrtest

#endif
