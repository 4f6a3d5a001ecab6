#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "processor_testenv.h"
#include "support/packagebuild.h"

// The component.xml of real RPM and DEB packages, taken out with the real
// tools: names the shell must not read, a glob decoy, hostile archives.

namespace {

using proctest::componentXml;

const QString kOddRpm = QStringLiteral("it's a;$(x) [1] \"q\".rpm");
const QString kStarRpm = QStringLiteral("*.rpm");
const QString kOddDeb = QStringLiteral("q'b $(y); *.deb");

const char kFwControl[] = "Package: zeph-fw\nVersion: 1.0\nArchitecture: all\n"
                          "Maintainer: Test <test@example.invalid>\nDescription: test\n";

QString productId(const HSharedPtr &tree)
{
    bool ok = false;
    if (!tree)
        return QString();
    const HSharedPtr product = tree->getHSharedPtr(QStringLiteral("product"), &ok);
    return product ? product->getString(QStringLiteral("id__attr"), &ok) : QString();
}

// Runs a program in a folder; fails the test when it exits non-zero.
void run(const QString &dir, const QString &program, const QStringList &args)
{
    const fwrtest::ProcessResult r = fwrtest::runProcess(program, args, {}, dir);
    ASSERT_EQ(r.exitCode, 0) << program.toStdString() << ": " << r.err.toStdString();
}

class ComponentExtraction : public proctest::ProcessorTest
{
protected:
    static void SetUpTestSuite()
    {
        s_packages = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_packages->isValid());
        const QString root = s_packages->path();
        const proctest::TestPackages &packages = proctest::testPackages();
        s_rpm = packages.rpm;
        s_decoy = packages.decoy;
        s_deb = packages.deb;
        s_firmwareDeb = fwrtest::buildDeb(
            root, QStringLiteral("fw"), kFwControl,
            {{QStringLiteral("usr/lib/zeph/CP001234.XML"),
              "<dlx_package><id product=\"FW\" version=\"1.0\"/></dlx_package>"},
             {QStringLiteral("usr/share/fleetwright/zeph-fw/component.xml"),
              componentXml(QStringLiteral("NOT-THIS"), QStringLiteral("1"))}});
        ASSERT_FALSE(s_rpm.isEmpty() || s_decoy.isEmpty() || s_deb.isEmpty()
                     || s_firmwareDeb.isEmpty());
    }
    static void TearDownTestSuite() { s_packages.reset(); }

    // The working folder holds nothing once an extraction has returned, and
    // nothing was written into the current folder.
    void expectCleanFolders()
    {
        EXPECT_EQ(entriesBelow(m_work), QStringList());
        EXPECT_EQ(entriesBelow(m_app), QStringList());
    }

    static std::unique_ptr<QTemporaryDir> s_packages;
    static QByteArray s_rpm, s_decoy, s_deb, s_firmwareDeb;
};

std::unique_ptr<QTemporaryDir> ComponentExtraction::s_packages;
QByteArray ComponentExtraction::s_rpm, ComponentExtraction::s_decoy, ComponentExtraction::s_deb,
    ComponentExtraction::s_firmwareDeb;

// rpm would read "*.rpm" (a decoy) if the shell or rpm expanded the name.
TEST_F(ComponentExtraction, RpmWithAnOddNameBesideAGlobDecoy)
{
    addToBundle(kOddRpm, s_rpm);
    addToBundle(kStarRpm, s_decoy);
    auto p = processor();
    EXPECT_EQ(productId(p->extractRpmComponentXml(kOddRpm)), QStringLiteral("P-Zeph Driver"));
    EXPECT_EQ(productId(p->extractRpmComponentXml(kStarRpm)), QStringLiteral("P-Decoy"));
    expectCleanFolders();
    EXPECT_TRUE(logged("INFO", QStringLiteral("excecuted successfully")));
}

TEST_F(ComponentExtraction, DebWithAnOddNameAndDefaultCompression)
{
    addToBundle(kOddDeb, s_deb);
    addToBundle(QStringLiteral("*.deb"), s_firmwareDeb);
    auto p = processor();
    EXPECT_EQ(productId(p->extractDebComponentXml(kOddDeb)), QStringLiteral("P-Zeph Deb"));
    EXPECT_TRUE(logged("INFO", QStringLiteral("Component XML file is found in the DEB package %1.")
                                   .arg(kOddDeb)));
    expectCleanFolders();
}

// Bundle and working folders whose paths hold a blank, quotes, glob
// characters, markers and a "*": both kinds are read, and nothing lands
// beside the folders.
TEST_F(ComponentExtraction, FoldersWithOddPaths)
{
    const QString parent = tmpPath(QStringLiteral("odd"));
    m_bundle = parent + QStringLiteral("/bundle 'q' [1] * %1%2");
    m_work = parent + QStringLiteral("/work 'q' [1] *");
    ASSERT_TRUE(QDir().mkpath(m_bundle));
    addToBundle(QStringLiteral("d.deb"), s_deb);
    addToBundle(QStringLiteral("r.rpm"), s_rpm);
    auto p = processor();
    EXPECT_EQ(productId(p->extractDebComponentXml(QStringLiteral("d.deb"))),
              QStringLiteral("P-Zeph Deb"));
    EXPECT_EQ(productId(p->extractRpmComponentXml(QStringLiteral("r.rpm"))),
              QStringLiteral("P-Zeph Driver"));
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"bundle 'q' [1] * %1%2", "work 'q' [1] *"}));
    EXPECT_TRUE(logged("INFO", QStringLiteral("DEB package extraction successful = [")
                                   + QStringLiteral("DPKG_DEB_THREADS_MAX=1 dpkg-deb "
                                                    "--fsys-tarfile -- ")
                                   + CGlobal::shellQuote(m_bundle + QStringLiteral("/d.deb"))
                                   + QStringLiteral("] with 0 and output - ")));
    expectCleanFolders();
}

// A name starting with "firmware" (any case) takes the CP*.xml description.
TEST_F(ComponentExtraction, FirmwareDebTakesTheCpFile)
{
    addToBundle(QStringLiteral("FIRMWARE-zeph.deb"), s_firmwareDeb);
    addToBundle(QStringLiteral("zeph-firmware.deb"), s_firmwareDeb);
    auto p = processor();
    bool ok = false;
    const HSharedPtr cp = p->extractDebComponentXml(QStringLiteral("FIRMWARE-zeph.deb"));
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->className(), QStringLiteral("dlx_package"));
    EXPECT_EQ(cp->getHSharedPtr(QStringLiteral("id"), &ok)->getString(QStringLiteral("product__attr"), &ok),
              QStringLiteral("FW"));
    EXPECT_EQ(productId(p->extractDebComponentXml(QStringLiteral("zeph-firmware.deb"))),
              QStringLiteral("P-NOT-THIS"));
    expectCleanFolders();
}

// A data.tar assembled by hand: entries climbing out with "../", a link to a
// folder outside and entries written through links; refused, nothing
// written outside.
TEST_F(ComponentExtraction, HostileDebWritesNothingOutsideItsFolder)
{
    const QString build = tmpPath(QStringLiteral("hostile"));
    const QString outside = tmpPath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/usr/share/fleetwright/h"))
                && QDir().mkpath(build + QStringLiteral("/e")) && QDir().mkpath(outside));
    ASSERT_TRUE(fwrtest::writeFile(build + QStringLiteral("/usr/share/fleetwright/h/component.xml"),
                                   componentXml(QStringLiteral("H"), QStringLiteral("1"))));
    ASSERT_TRUE(fwrtest::writeFile(build + QStringLiteral("/e/escape.txt"), "evil\n"));
    ASSERT_TRUE(fwrtest::writeFile(build + QStringLiteral("/debian-binary"), "2.0\n"));
    ASSERT_TRUE(QFile::link(outside, build + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../../../.."), build + QStringLiteral("/up")));
    run(build, QStringLiteral("tar"), {"-cf", "data.tar", "./usr"});
    run(build, QStringLiteral("tar"),
        {"-rPf", "data.tar", "--transform", "s,^e/,../../../../,", "e/escape.txt"});
    run(build, QStringLiteral("tar"),
        {"-rPf", "data.tar", "--transform", "s,^e/,../../../../../../,", "e/escape.txt"});
    run(build, QStringLiteral("tar"), {"-rf", "data.tar", "out", "up"});
    run(build, QStringLiteral("tar"),
        {"-rf", "data.tar", "--transform", "s,^e/,out/,", "e/escape.txt"});
    run(build, QStringLiteral("tar"),
        {"-rf", "data.tar", "--transform", "s,^e/,up/,", "e/escape.txt"});
    run(build, QStringLiteral("tar"), {"-czf", "control.tar.gz", "debian-binary"});
    run(build, QStringLiteral("ar"), {"rc", "hostile.deb", "debian-binary", "control.tar.gz", "data.tar"});
    addToBundle(QStringLiteral("hostile.deb"), fwrtest::readFile(build + QStringLiteral("/hostile.deb")));

    const QStringList before = entriesBelow(m_log.dir());
    auto p = processor();
    // Names climbing out with "../" are of no writer's form: the package is
    // refused (GNU tar skips them; the reader reads only the writers'
    // spellings).
    const HSharedPtr tree = p->extractDebComponentXml(QStringLiteral("hostile.deb"));
    EXPECT_FALSE(tree);
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Package hostile.deb is refused: its data archive "
                                               "cannot be read as tar reads it (a name of no "
                                               "writer's form")))
        << utilLog().toStdString();
    EXPECT_EQ(entriesBelow(outside), QStringList());
    // Nothing new anywhere in the test's folder but the (empty) working
    // folder, the logs and the database files.
    QStringList added;
    for (const QString &entry : entriesBelow(m_log.dir()))
        if (!before.contains(entry) && entry != QLatin1String("work")
            && !entry.endsWith(QLatin1String(".log")) && !entry.startsWith(QLatin1String("engine.db")))
            added << entry;
    EXPECT_EQ(added, QStringList());
    expectCleanFolders();
}

// A broken DEB fails in dpkg-deb; an encrypted 7-Zip archive named .deb (its
// signature and a header that says so; no tool reads further) is refused
// before any tool reads it.
TEST_F(ComponentExtraction, BrokenAndEncryptedArchivesAreSkipped)
{
    addToBundle(QStringLiteral("truncated.deb"), s_deb.left(s_deb.size() * 2 / 3));
    addToBundle(QStringLiteral("encrypted.deb"),
                QByteArray("7z\xbc\xaf\x27\x1c\x00\x04", 8) + QByteArray(120, '\x5a'));
    auto p = processor();
    EXPECT_FALSE(p->extractDebComponentXml(QStringLiteral("truncated.deb")));
    EXPECT_TRUE(logged("WARN", QStringLiteral("DEB package extraction failed = "
                                              "[DPKG_DEB_THREADS_MAX=1 dpkg-deb --fsys-tarfile -- ")
                                   + CGlobal::shellQuote(m_bundle + QStringLiteral("/truncated.deb"))));
    EXPECT_FALSE(p->extractDebComponentXml(QStringLiteral("encrypted.deb")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Package encrypted.deb is not a DEB package (it is "
                                               "no ar archive); it is not extracted.")));
    EXPECT_FALSE(logged("INFO", QStringLiteral("DEB package extraction successful")));
    expectCleanFolders();
}

// A working location that is a link, or lies below a linked folder, works
// like a real folder for both kinds.
TEST_F(ComponentExtraction, LinkedWorkingLocations)
{
    addToBundle(QStringLiteral("r.rpm"), s_rpm);
    addToBundle(QStringLiteral("d.deb"), s_deb);
    const QString real = tmpPath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/below/work")));
    ASSERT_TRUE(QFile::link(real, tmpPath(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/below/work"), tmpPath(QStringLiteral("worklink"))));
    for (const QString &work : {tmpPath(QStringLiteral("worklink")),
                                tmpPath(QStringLiteral("linked/below/work"))}) {
        SCOPED_TRACE(work.toStdString());
        m_work = work;
        auto p = processor();
        EXPECT_EQ(productId(p->extractRpmComponentXml(QStringLiteral("r.rpm"))),
                  QStringLiteral("P-Zeph Driver"));
        EXPECT_EQ(productId(p->extractDebComponentXml(QStringLiteral("d.deb"))),
                  QStringLiteral("P-Zeph Deb"));
        EXPECT_EQ(entriesBelow(real), QStringList({"below", "below/work"}));
    }
    EXPECT_FALSE(logged("WARN", QStringLiteral("it is not read")));
    EXPECT_EQ(entriesBelow(m_app), QStringList());
}

// A package whose content is the other kind is refused before any tool
// reads it, with an ERROR naming it.
TEST_F(ComponentExtraction, RenamedPackagesAreRefused)
{
    addToBundle(QStringLiteral("rpm-as.deb"), s_rpm);
    addToBundle(QStringLiteral("deb-as.rpm"), s_deb);
    // An ar archive whose first member is not debian-binary.
    addToBundle(QStringLiteral("plain-ar.deb"),
                "!<arch>\ncontrol.tar/    0           0     0     100644  4         `\nabcd");
    auto p = processor();
    EXPECT_FALSE(p->extractDebComponentXml(QStringLiteral("rpm-as.deb")));
    EXPECT_FALSE(p->extractRpmComponentXml(QStringLiteral("deb-as.rpm")));
    EXPECT_FALSE(p->extractDebComponentXml(QStringLiteral("plain-ar.deb")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Package rpm-as.deb is not a DEB package (it is no ar "
                                               "archive); it is not extracted.")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Package deb-as.rpm is not an RPM package (it has no "
                                               "RPM lead); it is not extracted.")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Package plain-ar.deb is not a DEB package (its first "
                                               "member is not debian-binary); it is not extracted.")));
    EXPECT_FALSE(utilLog().contains(QStringLiteral("Command [")));
    EXPECT_FALSE(utilLog().contains(QStringLiteral("DEB package extraction")));
    expectCleanFolders();
}

// An RPM whose component.xml is a link (to a file outside, or to one of its
// own) is refused with a WARN naming the package.
TEST_F(ComponentExtraction, DescriptionThatIsALinkIsRefused)
{
    const QString outside = tmpPath(QStringLiteral("outside.xml"));
    ASSERT_TRUE(fwrtest::writeFile(outside, componentXml(QStringLiteral("Outside"), QStringLiteral("1"))));
    const QString src = tmpPath(QStringLiteral("linksrc/usr/share/fleetwright/zlink"));
    ASSERT_TRUE(QDir().mkpath(src));
    ASSERT_TRUE(QFile::link(outside, src + QStringLiteral("/component.xml")));
    // buildRpm writes plain files; the link goes in through a spec of its own.
    const QString top = s_packages->path() + QStringLiteral("/rpmbuild-zlinkown");
    ASSERT_TRUE(fwrtest::writeFile(
        top + QStringLiteral("/p.spec"),
        "Name: zlink\nVersion: 1\nRelease: 1\nSummary: t\nLicense: MIT\nBuildArch: noarch\n"
        "%description\nt\n%install\nmkdir -p %{buildroot}\ncp -a '"
            + tmpPath(QStringLiteral("linksrc")).toUtf8()
            + "/.' %{buildroot}/\n%files\n/usr/share/fleetwright/zlink/component.xml\n"));
    const fwrtest::ProcessResult r = fwrtest::runProcess(
        QStringLiteral("rpmbuild"), {QStringLiteral("--quiet"), QStringLiteral("--define"),
                                     QStringLiteral("_topdir ") + top, QStringLiteral("-bb"),
                                     top + QStringLiteral("/p.spec")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    addToBundle(QStringLiteral("zlink.rpm"),
                fwrtest::readFile(top + QStringLiteral("/RPMS/noarch/zlink-1-1.noarch.rpm")));
    auto p = processor();
    EXPECT_FALSE(p->extractRpmComponentXml(QStringLiteral("zlink.rpm")));
    EXPECT_TRUE(logged("WARN", QStringLiteral("The ./usr/share/fleetwright/zlink/component.xml "
                                              "extracted from package zlink.rpm is not a regular "
                                              "file of its extraction folder; it is not read.")));
    expectCleanFolders();
}

// The DEB's data member is read as a stream: entries before the description
// (a large file, a link named like it) are skipped unwritten, long names in
// the GNU and the pax form are understood, and a description whose header
// gives more than the XML input limit is refused before a byte is written.
TEST_F(ComponentExtraction, DebDataStreamEntries)
{
    const QString build = tmpPath(QStringLiteral("stream"));
    const QString deep = QStringLiteral("usr/share/") + QString(60, QLatin1Char('d'))
                         + QLatin1Char('/') + QString(60, QLatin1Char('e'));
    ASSERT_TRUE(QDir().mkpath(build + QLatin1Char('/') + deep));
    ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/a")));
    ASSERT_TRUE(fwrtest::writeFile(build + QStringLiteral("/a/big.bin"), QByteArray(1 << 20, 'b')));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), build + QStringLiteral("/a/component.xml")));
    ASSERT_TRUE(fwrtest::writeFile(build + QLatin1Char('/') + deep + QStringLiteral("/Component.XML"),
                                   componentXml(QStringLiteral("Deep"), QStringLiteral("1"))));
    ASSERT_TRUE(fwrtest::writeFile(build + QStringLiteral("/debian-binary"), "2.0\n"));
    run(build, QStringLiteral("tar"), {"-czf", "control.tar.gz", "debian-binary"});
    const auto makeDeb = [&](const QString &name) {
        run(build, QStringLiteral("ar"), {"rc", name, "debian-binary", "control.tar.gz", "data.tar"});
        addToBundle(name, fwrtest::readFile(build + QLatin1Char('/') + name));
        QFile::remove(build + QStringLiteral("/data.tar"));
    };
    for (const char *format : {"gnu", "pax"}) {
        run(build, QStringLiteral("tar"),
            {QStringLiteral("--format=") + QLatin1String(format), "-cf", "data.tar", "./a", "./usr"});
        makeDeb(QStringLiteral("%1.deb").arg(QLatin1String(format)));
    }
    // 100 MiB of description, of which the package carries the header and
    // the first bytes only.
    const QString huge = build + QStringLiteral("/h/usr/share/fleetwright/zh/component.xml");
    ASSERT_TRUE(fwrtest::writeFile(huge, QByteArray()));
    ASSERT_TRUE(QFile(huge).resize(100 * 1024 * 1024));
    const fwrtest::ProcessResult cut = fwrtest::runProcess(
        QStringLiteral("sh"), {"-c", "tar -C h -cf - ./usr | head -c 65536 > data.tar"}, {}, build);
    ASSERT_EQ(QFileInfo(build + QStringLiteral("/data.tar")).size(), 65536) << cut.err.toStdString();
    makeDeb(QStringLiteral("huge.deb"));

    auto p = processor();
    EXPECT_EQ(productId(p->extractDebComponentXml(QStringLiteral("gnu.deb"))), QStringLiteral("P-Deep"));
    EXPECT_EQ(productId(p->extractDebComponentXml(QStringLiteral("pax.deb"))), QStringLiteral("P-Deep"));
    EXPECT_TRUE(logged("INFO", QStringLiteral("DEB package extraction successful = "
                                              "[DPKG_DEB_THREADS_MAX=1 dpkg-deb --fsys-tarfile -- ")));
    EXPECT_FALSE(p->extractDebComponentXml(QStringLiteral("huge.deb")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Package huge.deb is refused: its "
                                               "./usr/share/fleetwright/zh/component.xml has "
                                               "104857600 bytes, more than the XML input limit of "
                                               "67108864 bytes.")));
    expectCleanFolders();
}

TEST_F(ComponentExtraction, UnreadablePackagesGiveNothing)
{
    addToBundle(QStringLiteral("text.rpm"), "not a package\n");
    addToBundle(QStringLiteral("text.deb"), "not a package\n");
    auto p = processor();
    EXPECT_FALSE(p->extractRpmComponentXml(QStringLiteral("text.rpm")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Package text.rpm is not an RPM package (it has no "
                                               "RPM lead); it is not extracted.")));
    EXPECT_FALSE(p->extractDebComponentXml(QStringLiteral("text.deb")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Package text.deb is not a DEB package (it is no ar "
                                               "archive); it is not extracted.")));
    // Names that would leave the bundle folder are not used at all.
    EXPECT_FALSE(p->extractRpmComponentXml(QStringLiteral("../bundle/text.rpm")));
    EXPECT_FALSE(p->extractDebComponentXml(QStringLiteral("..")));
    EXPECT_TRUE(logged("WARN", QStringLiteral("Component name [..] is not a plain file name")));
    expectCleanFolders();
}

// A description that is there but is no XML the reader takes: the log line
// keeps its words and gives the member and the reader's reason, for both
// kinds.
TEST_F(ComponentExtraction, UnreadableDescriptionsAreToldWithTheReadersReason)
{
    const struct {
        const char *package;
        QByteArray xml;
        const char *reason;
    } cases[] = {
        {"cut", "<?xml version=\"1.0\"?>\n<meta version=\"1.0\"><product id=\"P\">\n",
         "Premature end of document. (line 3)"},
        {"ver", "<?xml version=\"2.0\"?>\n<meta/>\n", "Unsupported XML version. (line 1)"},
    };
    const QString root = tmpPath(QStringLiteral("built"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.package);
        const QString name = QString::fromLatin1(c.package);
        const QString member = QStringLiteral("usr/share/fleetwright/zeph-%1/component.xml").arg(name);
        const QByteArray head = "Name: zeph-" + QByteArray(c.package) + "\nVersion: 1.0\nRelease: 1\n";
        const QByteArray control = "Package: zeph-" + QByteArray(c.package)
                                   + "\nVersion: 1.0\nArchitecture: all\n"
                                     "Maintainer: Test <test@example.invalid>\nDescription: test\n";
        addToBundle(name + QStringLiteral(".rpm"),
                    fwrtest::buildRpm(root, name, head.constData(), {{member, c.xml}}));
        addToBundle(name + QStringLiteral(".deb"),
                    fwrtest::buildDeb(root, name, control.constData(), {{member, c.xml}}));
        auto p = processor();
        EXPECT_FALSE(p->extractRpmComponentXml(name + QStringLiteral(".rpm")));
        EXPECT_TRUE(logged("ERROR", QStringLiteral("Component XML file of the RPM package %1.rpm cannot "
                                                   "be read. ./%2: %3")
                                        .arg(name, member, QLatin1String(c.reason))))
            << utilLog().toStdString();
        EXPECT_FALSE(p->extractDebComponentXml(name + QStringLiteral(".deb")));
        EXPECT_TRUE(logged("ERROR", QStringLiteral("Component XML file is not found in the DEB package "
                                                   "%1.deb. ./%2 cannot be read: %3")
                                        .arg(name, member, QLatin1String(c.reason))))
            << utilLog().toStdString();
    }
    expectCleanFolders();
}

TEST_F(ComponentExtraction, PackageNamesThatMaySelectAMember)
{
    const struct {
        const char *name;
        bool plain;
    } cases[] = {{"zephdrv", true}, {"zeph-kmp_2.0+git~1", true}, {"a.b", true},
                 {"", false}, {".", false}, {"..", false}, {"../x", false}, {"a/b", false},
                 {"a b", false}, {"a*", false}, {"x\ny", false}, {"$(x)", false}};
    for (const auto &c : cases)
        EXPECT_EQ(CBaseLineObjectProcessor::isPlainPackageName(QString::fromUtf8(c.name)), c.plain)
            << c.name;
}

// The walk meta -> product -> product_version starts at a meta root, or at a
// meta member of another root.
TEST_F(ComponentExtraction, WalkToTheProductVersion)
{
    const struct {
        const char *xml;
        bool found;
        const char *missing;
    } cases[] = {
        {"<meta><product><product_version><x>1</x></product_version></product></meta>", true, ""},
        {"<doc><meta><product><product_version><x>1</x></product_version></product></meta></doc>",
         true, ""},
        {"<doc><product><product_version/></product></doc>", false, "<meta>"},
        {"<meta><other>1</other></meta>", false, "<product>"},
        {"<meta><product><id>1</id></product></meta>", false, "<product_version>"},
    };
    auto p = processor();
    int n = 0;
    for (const auto &c : cases) {
        const QString file = QStringLiteral("f%1.rpm").arg(++n);
        const HSharedPtr pv = p->productVersionOf(CHIntent::fromXml(QLatin1String(c.xml)), file);
        EXPECT_EQ(bool(pv), c.found) << c.xml;
        if (!c.found) {
            EXPECT_TRUE(logged("ERROR", QStringLiteral("%1 element is missing from component.xml "
                                                       "for the component %2.")
                                            .arg(QLatin1String(c.missing), file)))
                << c.xml;
        }
    }
}

} // namespace

// The size query's answer is read as it comes: file lines far longer than a
// read (a 64 KiB folder name listed again and again) are passed over, the
// member's lines are found among them, even split across reads, and the
// largest size they give counts; a name line too long to be a name stops
// the query. rpm is a fake on PATH that prints the answer; the package is
// the real zephdrv RPM.
TEST_F(ComponentExtraction, SizeQueryAnswerIsReadAsItComes)
{
    const QString member = QStringLiteral("/usr/share/fleetwright/zephdrv/component.xml");
    const QByteArray longLine = "33188 0 /" + QByteArray(200000, 'd') + "/f\n";
    // Places `line` so that it starts a few bytes before a multiple of 64 KiB.
    const auto straddling = [](QByteArray head, const QByteArray &line) {
        const int boundary = (head.size() / 65536 + 2) * 65536;
        head += "33188 0 /" + QByteArray(boundary - 7 - head.size() - 10, 'p') + "\n";
        return head + line;
    };
    const qint64 tooLarge = CHIntent::xmlInputLimit() + 1;
    const struct
    {
        const char *what;
        QByteArray answer;
        bool found;
        QString logLine;
    } cases[] = {
        {"between long lines",
         straddling("zephdrv\n" + longLine, "33188 120 " + member.toUtf8() + "\n") + longLine, true,
         QStringLiteral("excecuted successfully")},
        {"largest of two sizes, the last line without its end",
         straddling("zephdrv\n33188 120 " + member.toUtf8() + "\n" + longLine,
                    "33188 " + QByteArray::number(tooLarge) + ' ' + member.toUtf8()),
         false,
         QStringLiteral("is refused: its ./usr/share/fleetwright/zephdrv/component.xml has %1 "
                        "bytes, more than the XML input limit")
             .arg(tooLarge)},
        {"a path that only starts like the member",
         "zephdrv\n" + longLine + "33188 120 " + member.toUtf8() + ".bak\n", false,
         QStringLiteral("lists no ./usr/share/fleetwright/zephdrv/component.xml")},
        {"name line too long", QByteArray(5000, 'a') + "\n" + longLine, false,
         QStringLiteral("Package name")},
        {"a member the header gives as a link",
         "zephdrv\n" + longLine + "41471 13 " + member.toUtf8() + "\n", false,
         QStringLiteral("is not a regular file of its extraction folder; it is not read.")},
    };
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString answer = tools.filePath(QStringLiteral("answer"));
    ASSERT_TRUE(fwrtest::writeFile(tools.filePath(QStringLiteral("rpm")),
                                   "#!/bin/sh\ncat " + CGlobal::shellQuote(answer).toUtf8() + "\n"));
    ASSERT_TRUE(QFile::setPermissions(tools.filePath(QStringLiteral("rpm")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fwrtest::writeFile(answer, c.answer));
        const QString file = QStringLiteral("q%1.rpm").arg(++n);
        addToBundle(file, s_rpm);
        auto p = processor();
        EXPECT_EQ(productId(p->extractRpmComponentXml(file)),
                  c.found ? QStringLiteral("P-Zeph Driver") : QString());
        EXPECT_TRUE(logged(c.found ? "INFO" : (c.logLine.contains("refused") ? "ERROR" : "WARN"),
                           c.logLine));
    }
    qputenv("PATH", path);
    expectCleanFolders();
    if (HasFailure())
        std::cerr << utilLog().toStdString();
}

// cpio is a fake on PATH. What it prints on its standard output past the
// XML input limit (a payload whose member is larger than its header says)
// refuses the package; its error output past the runners' bound is stopped
// there, with the runner's ERROR naming the command and the bound. Neither
// is called a time-out, and neither fails the run.
TEST_F(ComponentExtraction, OutputPastTheBoundIsNoTimeout)
{
    const struct
    {
        const char *script;
        const char *level;
        QString text;
        bool inUtilLog;
    } cases[] = {
        {"#!/bin/sh\nexec yes\n", "ERROR",
         QStringLiteral("Package flood.rpm is refused: its "
                        "./usr/share/fleetwright/zephdrv/component.xml is larger than the XML "
                        "input limit of %1 bytes, although its header gives ")
             .arg(CHIntent::xmlInputLimit()),
         true},
        {"#!/bin/sh\nexec yes >&2\n", "",
         QStringLiteral("| cpio -i --to-stdout --no-absolute-filenames -- "
                        "'./usr/share/fleetwright/zephdrv/component.xml'] was "
                        "stopped: its output passed the limit of %1 bytes.")
             .arg(CGlobal::kCommandOutputLimit),
         false},
    };
    addToBundle(QStringLiteral("flood.rpm"), s_rpm);
    const int unstored = CRunOutcome::unstoredCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        QTemporaryDir tools;
        ASSERT_TRUE(tools.isValid());
        ASSERT_TRUE(fwrtest::writeFile(tools.filePath(QStringLiteral("cpio")), c.script));
        ASSERT_TRUE(QFile::setPermissions(tools.filePath(QStringLiteral("cpio")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
        auto p = processor();
        EXPECT_FALSE(p->extractRpmComponentXml(QStringLiteral("flood.rpm")));
        qputenv("PATH", path);
        if (c.inUtilLog)
            EXPECT_TRUE(logged(c.level, c.text)) << utilLog().toStdString();
        else
            EXPECT_TRUE(log().contains(c.text)) << log().toStdString();
        EXPECT_FALSE(utilLog().contains(QStringLiteral("timeout"), Qt::CaseInsensitive))
            << utilLog().toStdString();
        expectCleanFolders();
    }
    EXPECT_EQ(CRunOutcome::unstoredCount(), unstored);
}

// An extraction tool that cannot be started (no descriptor left for its
// pipes; its working folder gone, here removed by a fake rpm that answers
// the header query) is the worker's failure: an ERROR saying that it could
// not be started and why, never a time-out, and the component is noted as
// not stored, so that the run cannot end as complete.
TEST_F(ComponentExtraction, ToolsThatCannotBeStartedFailTheRun)
{
    const struct
    {
        const char *what;
        bool rpm;
        bool folderGone;
        const char *problem;
        const char *command;
    } cases[] = {
        {"RPM header query, no descriptor", true, false,
         "no pipe could be made for its output: Too many open files", "rpm -qp --qf "},
        {"DEB extraction, no descriptor", false, false,
         "no pipe could be made for its output: Too many open files",
         "DPKG_DEB_THREADS_MAX=1 dpkg-deb --fsys-tarfile -- "},
        {"RPM extraction, working folder gone", true, true,
         "its working folder \\S+/extract-\\w+ is gone: No such file or directory",
         "rpm2cpio - < "},
    };
    addToBundle(QStringLiteral("warm.rpm"), s_rpm);
    addToBundle(QStringLiteral("r.rpm"), s_rpm);
    addToBundle(QStringLiteral("d.deb"), s_deb);
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    ASSERT_TRUE(fwrtest::writeFile(
        tools.filePath(QStringLiteral("rpm")),
        "#!/bin/sh\nprintf 'zephdrv\\n33188 120 /usr/share/fleetwright/zephdrv/component.xml\\n'\n"
        "rm -rf -- \"$PWD\"\n"));
    ASSERT_TRUE(QFile::setPermissions(tools.filePath(QStringLiteral("rpm")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto p = processor();
        // The run folder and the logs are made by a first extraction.
        ASSERT_TRUE(p->extractRpmComponentXml(QStringLiteral("warm.rpm")));
        const int unstored = CRunOutcome::unstoredCount();
        const QString name = c.rpm ? QStringLiteral("r.rpm") : QStringLiteral("d.deb");
        HSharedPtr tree;
        if (c.folderGone) {
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
            tree = p->extractRpmComponentXml(name);
            qputenv("PATH", path);
        } else {
            // A file can be opened, a pipe cannot be made.
            ASSERT_TRUE(fwrtest::withDescriptorsLeft(1, [&] {
                tree = c.rpm ? p->extractRpmComponentXml(name) : p->extractDebComponentXml(name);
            }));
        }
        EXPECT_FALSE(tree);
        const QRegularExpression line(
            QStringLiteral("\\[ERROR\\].*Package %1 is not extracted: its command could not be "
                           "started: %2: %3")
                .arg(QRegularExpression::escape(name), QLatin1String(c.problem),
                     QRegularExpression::escape(QLatin1String(c.command))));
        EXPECT_TRUE(line.match(utilLog()).hasMatch()) << utilLog().toStdString();
        EXPECT_FALSE(utilLog().contains(QStringLiteral("timeout"), Qt::CaseInsensitive));
        EXPECT_FALSE(utilLog().contains(QStringLiteral("extraction command [")));
        EXPECT_EQ(CRunOutcome::unstoredCount(), unstored + 1);
        expectCleanFolders();
    }
}

// The description's write fails for a limit on the worker itself (a file
// size limit below the member, SIGXFSZ ignored as the worker does): told by
// the error number, an ERROR naming the member, the package and the file
// with the system's text, the component not stored. cpio wrote nothing.
TEST_F(ComponentExtraction, DescriptionThatCannotBeWrittenIsNotStored)
{
    const QByteArray big = componentXml(QStringLiteral("Big"), QStringLiteral("1"))
                           + "<!--" + QByteArray(2 * 1024 * 1024, 'x') + "-->\n";
    const QByteArray rpm = fwrtest::buildRpm(
        s_packages->path(), QStringLiteral("zbig"), "Name: zbig\nVersion: 1\nRelease: 1\n",
        {{QStringLiteral("usr/share/fleetwright/zbig/component.xml"), big}});
    ASSERT_FALSE(rpm.isEmpty());
    addToBundle(QStringLiteral("zbig.rpm"), rpm);
    auto p = processor();
    ASSERT_EQ(productId(p->extractRpmComponentXml(QStringLiteral("zbig.rpm"))),
              QStringLiteral("P-Big"));
    const int unstored = CRunOutcome::unstoredCount();
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 1024 * 1024;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    const HSharedPtr tree = p->extractRpmComponentXml(QStringLiteral("zbig.rpm"));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(tree);
    const QRegularExpression line(QStringLiteral(
        "\\[ERROR\\].*The \\./usr/share/fleetwright/zbig/component\\.xml of package zbig\\.rpm "
        "could not be written to \\S+/extract-\\w+/usr/share/fleetwright/zbig/component\\.xml: "
        "File too large"));
    EXPECT_TRUE(line.match(utilLog()).hasMatch()) << utilLog().toStdString();
    EXPECT_EQ(CRunOutcome::unstoredCount(), unstored + 1);
    expectCleanFolders();
}
