#include <gtest/gtest.h>

#include "engine/global/global.h"
#include "engine/localizer/localizer.h"
#include "support/templogger.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <vector>

namespace {

const char *const kFailure = "Failed to load translation file for";

void put32(QByteArray &out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xff));
}

// The hash with which compiled catalogues index their messages.
quint32 elfHash(const QByteArray &name)
{
    quint32 h = 0;
    for (const char c : name) {
        h = (h << 4) + quint8(c);
        const quint32 g = h & 0xf0000000;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h ? h : 1;
}

// Writes dir/tesk_<code>.qm, a compiled catalogue with one message of the
// context "QObject" (the layout lrelease writes: magic, hash table, messages).
bool makeCatalogue(const QString &dir, const QString &code, const QByteArray &source,
                   const QString &translation)
{
    QByteArray message;
    message.append(char(3)); // translation, UTF-16 big-endian
    put32(message, quint32(translation.size() * 2));
    for (const QChar ch : translation) {
        message.append(char(ch.unicode() >> 8));
        message.append(char(ch.unicode() & 0xff));
    }
    message.append(char(6)); // source text
    put32(message, quint32(source.size()));
    message.append(source);
    message.append(char(7)); // context
    put32(message, 7);
    message.append("QObject");
    message.append(char(1)); // end

    QByteArray hashes;
    put32(hashes, elfHash(source));
    put32(hashes, 0);

    static const unsigned char magic[] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                          0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
    QByteArray qm(reinterpret_cast<const char *>(magic), sizeof(magic));
    qm.append(char(0x42));
    put32(qm, quint32(hashes.size()));
    qm.append(hashes);
    qm.append(char(0x69));
    put32(qm, quint32(message.size()));
    qm.append(message);
    return fwrtest::writeFile(dir + "/tesk_" + code + ".qm", qm);
}

// A synchronous logger on a temporary main log.
using Localizer = fwrtest::LoggedTest;

} // namespace

// One test: the translator is a process-wide object built once.
TEST_F(Localizer, LoadsCataloguesLogsOnceAndLocalizesUnchanged)
{
    const QString appDir = tmpPath("app");
    QDir().mkpath(appDir);
    CGlobal::g_engineAppDir = QDir(appDir);

    // First use from several threads at once: one instance, one entry.
    std::vector<CLocalizer *> seen(4, nullptr);
    std::vector<QThread *> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.push_back(QThread::create([&seen, i] { seen[i] = &CLocalizer::getInstance(); }));
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    CLocalizer &localizer = CLocalizer::getInstance();
    for (CLocalizer *p : seen)
        EXPECT_EQ(p, &localizer);
    QString text = log();
    EXPECT_EQ(text.count(kFailure), 1);
    EXPECT_TRUE(text.contains("[ERROR]"));
    EXPECT_TRUE(text.contains(QString(kFailure) + " ja"));

    const QString status = QString::fromUtf8("Inventory started. 100% «ok»");
    for (const char *code : {"ja", "cn", "en", ""}) {
        EXPECT_EQ(localizer.localize(QString(code), status), status) << code;
        EXPECT_EQ(localizer.translate(status, code), status) << code;
    }
    EXPECT_EQ(localizer.localize(qint64(42), status), status);
    EXPECT_EQ(log().count(kFailure), 1);

    // Only the Chinese catalogue: the missing Japanese one stops the load, so
    // the Chinese one is not registered either.
    const QString chinese = QString::fromUtf8("库存已开始。");
    ASSERT_TRUE(makeCatalogue(appDir, "cn", "Inventory started.", chinese));
    EXPECT_FALSE(localizer.loadTranslations());
    EXPECT_EQ(log().count(QString(kFailure) + " ja"), 2);
    EXPECT_FALSE(log().contains(QString(kFailure) + " cn"));
    EXPECT_EQ(localizer.translate("Inventory started.", "cn"), QString("Inventory started."));
    ASSERT_TRUE(QFile::remove(appDir + "/tesk_cn.qm"));

    // Only the Japanese catalogue: it loads, the missing Chinese one is named.
    const QString japanese = QString::fromUtf8("インベントリを開始しました。");
    ASSERT_TRUE(makeCatalogue(appDir, "ja", "Inventory started.", japanese));
    EXPECT_FALSE(localizer.loadTranslations());
    EXPECT_TRUE(log().contains(QString(kFailure) + " cn"));
    EXPECT_EQ(log().count(kFailure), 3);
    EXPECT_EQ(localizer.translate("Inventory started.", "ja"), japanese);
    EXPECT_EQ(localizer.translate("Not in the catalogue.", "ja"), QString("Not in the catalogue."));
    EXPECT_EQ(localizer.translate("Inventory started.", "cn"), QString("Inventory started."));
    EXPECT_EQ(localizer.localize("ja", "Inventory started."), QString("Inventory started."));

    // Both present: true and no further entry.
    ASSERT_TRUE(makeCatalogue(appDir, "cn", "Inventory started.", chinese));
    EXPECT_TRUE(localizer.loadTranslations());
    EXPECT_EQ(log().count(kFailure), 3);
    EXPECT_EQ(localizer.translate("Inventory started.", "cn"), chinese);
    EXPECT_EQ(localizer.localize("cn", "Inventory started."), QString("Inventory started."));
}
