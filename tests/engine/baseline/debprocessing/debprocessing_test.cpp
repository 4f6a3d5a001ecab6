#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "engine/baseline/debprocessing/debprocessing.h"
#include "support/packagebuild.h"
#include "support/packageworkerfixture.h"
#include "support/testutil.h"
#include "support/workerrun.h"

// The DEB batch worker over packages built with dpkg-deb and read with the
// real dpkg-deb, run on a thread of its own.

namespace {

const int kPackages = 12;
const QString kOdd = QStringLiteral("q'b $(y) [1].deb");

class DebProcessing : public fwrtest::PackageWorkerTest
{
protected:
    static void SetUpTestSuite()
    {
        s_packages = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < kPackages; ++i) {
            const QByteArray n = QByteArray::number(i);
            QByteArray control = "Package: zd" + n + "\nVersion: 1." + n +
                                 "\nArchitecture: all\nMaintainer: Test <test@example.invalid>\n"
                                 "Description: test\n";
            if (i != 4)   // a package that declares no relations
                control += "Depends: dep" + n + " (>= 2." + n + "), alt" + n + "a | alt" + n +
                           "b (<< 3)\nProvides: cap" + n + " (= " + n + ")\n";
            s_debs << fwrtest::buildDeb(s_packages->path(), QStringLiteral("zd") + n,
                                        control.constData());
        }
    }
    static void TearDownTestSuite() { s_packages.reset(); }

    void SetUp() override
    {
        PackageWorkerTest::SetUp();
        for (const QByteArray &deb : s_debs)
            ASSERT_FALSE(deb.isEmpty());
    }

    QStringList run()
    {
        auto *worker = new CDebProcessing(workerParams(), workerLog());
        return fwrtest::runWorker(worker, &CDebProcessing::processDebs,
                                  &CDebProcessing::DEB_Processing_done,
                                  &CDebProcessing::DEB_Processing_failed);
    }

    static std::unique_ptr<QTemporaryDir> s_packages;
    static QList<QByteArray> s_debs;
};

std::unique_ptr<QTemporaryDir> DebProcessing::s_packages;
QList<QByteArray> DebProcessing::s_debs;

TEST_F(DebProcessing, EachFileGetsTheRelationsOfItsOwnPackage)
{
    QStringList compList;
    QStringList expectedProvides;
    QStringList expectedPrerequisites;
    for (int i = 0; i < kPackages; ++i) {
        const QString file = i == 7 ? kOdd : QStringLiteral("deb%1.deb").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + file, s_debs.at(i)));
        compList << file;
        if (i == 2)
            compList << QStringLiteral("missing.deb") << QStringLiteral("corrupt.deb");
        if (i == 4)
            continue;
        const QString n = QString::number(i);
        expectedProvides << file + "|cap" + n + "|package|" + n + "|EQ";
        expectedPrerequisites << file + "|dep" + n + "|package|2." + n + "|GTE"
                              << file + "|alt" + n + "a|package|*|NA"
                              << file + "|alt" + n + "b|package|3|LT";
    }
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/corrupt.deb"), "!<arch>\nbroken"));
    addBaseline(compList << QStringLiteral("deb1.deb") << QStringLiteral("x.rpm"));
    expectedProvides.sort();
    expectedPrerequisites.sort();

    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")), expectedProvides);
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBPrereq")), expectedPrerequisites);
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMProvides")).isEmpty());

    // One read gives both fields: its errors go to the provides error file.
    EXPECT_EQ(workFiles(), QStringList({"3_12_deberrmsgprov.log"}));
    const QString log = caseLog();
    EXPECT_TRUE(log.contains(QStringLiteral("DEBPROCESSING---processDebs:ended")));
    EXPECT_TRUE(log.contains(QStringLiteral("missing.deb could not be read")));
    EXPECT_TRUE(log.contains(QStringLiteral("corrupt.deb could not be read")));

    // A second run finds every readable file done and queries nothing.
    const int before = caseLog().size();
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")).size(), expectedProvides.size());
    EXPECT_EQ(caseLog().mid(before).count(QStringLiteral("dpkg-deb -f")), 3)
        << "deb4 (no relations), missing and corrupt, each read once for both fields";
}

TEST_F(DebProcessing, AToolThatRefusesTheQueryIsAFailure)
{
    struct Case
    {
        const char *what;
        QByteArray fakeTool;
    };
    const Case cases[] = {
        {"option refused", "echo 'dpkg-deb: error: unknown option -f' >&2\nexit 2\n"},
        {"tool missing", "exit 127\n"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        freshCase(QLatin1String(t.what));
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/a.deb"), s_debs.at(0)));
        addBaseline({QStringLiteral("a.deb")});
        fakeTool(QStringLiteral("dpkg-deb"), t.fakeTool);
        EXPECT_EQ(run(), QStringList({"failed", "finished"}));
        EXPECT_TRUE(rowsOf(QStringLiteral("CDEBProvides")).isEmpty());
        EXPECT_TRUE(caseLog().contains(
            QStringLiteral("DEBPROCESSING---- error  while processing provides command")));
    }
}

} // namespace
