/*
 * Checks CXmlParse by reading fixture files and small documents written on the spot, then
 * comparing the result as text. parseAll calls nextComponent until the parser reports its end and
 * keeps each key with its DependencyInfo; dump and dumpNode flatten such an object into one
 * string, so a whole component is compared at once. What the parser complains about is read back
 * from MasterDependency.log through mdtest::Env, which each test creates before it parses. The log
 * grows within a test, so tests that parse several times compare only the part added since the
 * last look. CGlobal::boffline_mode is shared state that changes which prerequisites are kept, so
 * it has to be set before parsing.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <sys/stat.h>

#include "engine/baseline/xmlparse/xmlparse.h"
#include "engine/global/global.h"
#include "../masterdependencies/md_testenv.h"

namespace {

// Writes a node, then its items, then its children one level deeper. The items are reached through
// their base type and cast without a check, so device must match the tree the node comes from:
// true for devicePrerequisiteTree, false for prerequisiteTree.
QString dumpNode(const SPrerequisiteNode *node, bool device, int depth = 0)
{
    // The dash has no line break after it. Two trees without a root therefore end a dump in "--",
    // and a missing component tree before a device tree gives "-node 0"; the expected texts below
    // depend on this.
    if (!node)
        return QStringLiteral("-");
    // Two blanks for each level, and item lines add one more: at depth 1 a node line starts with
    // two blanks and its items with three.
    const QString pad(depth * 2, QLatin1Char(' '));
    QString out = pad + QStringLiteral("node %1\n").arg(node->relation);
    for (const SPrerequisiteItem *i : node->items) {
        if (device) {
            auto *d = static_cast<const SDevicePrerequisite *>(i);
            out += pad + QStringLiteral(" dev[%1|%2|%3|%4|%5|%6]\n")
                             .arg(d->associatedType, d->associatedId, d->associatedVersion,
                                  d->compareType, d->level, d->secureBoot);
        } else {
            auto *p = static_cast<const SPrerequisite *>(i);
            QStringList msgs;
            for (const SDependencyMessage *m : p->messages)
                msgs << m->lang + QLatin1Char('=') + m->text;
            // Thirteen fields are split over two strings because one multi-argument call of arg
            // takes at most nine texts. The bracket opened here is closed by the second string.
            // Empty fields keep their bar, so a value that lands in the wrong field shows up as a
            // difference.
            out += pad + QStringLiteral(" pre[%1|%2|%3|%4|%5|%6|%7|%8|%9")
                             .arg(p->productType, p->productId, p->path, p->version, p->condition,
                                  p->compareType, p->compareTime, p->type, p->os)
                   + QStringLiteral("|%1|%2|%3|%4]\n")
                         .arg(p->osVersion, p->requiredPci.join(','), p->secureBoot, msgs.join(','));
        }
    }
    // Children come after all items whatever their order in the document, so an item written
    // behind a nested list is still printed before that list's node.
    for (const SPrerequisiteNode *c : node->children)
        out += dumpNode(c, device, depth + 1);
    return out;
}

// Everything a DependencyInfo holds, as text.
QString dump(const DependencyInfo *info)
{
    if (!info)
        return QStringLiteral("null");
    const CPrerequisiteTree &t = info->prerequisiteTree;
    // Each arg call fills the lowest markers still left, so the calls must keep the order of the
    // markers: the first takes %1 and %2, the blade class %3 and the last six texts %4 to %9. The
    // two numbers after "open=" are the nodes left on the stacks of the component tree and the
    // device tree; 0/0 means that every node opened was closed again.
    QString out = QStringLiteral("mode=%1 reboot=%2 blade=%3 enforce=%4 staged=%5 down=%6 rewrite=%7 "
                                 "health=%8 power=%9")
                      .arg(info->installationMode, info->rebootRequired)
                      .arg(info->bladeClass)
                      .arg(info->enforceSupportedOperatingSystems, t.isStagedUpdated,
                           t.allowDowngrade, t.allowRewrite, t.allowOverrideOfBadHealth,
                           t.powerCycleRequired)
                  + QStringLiteral(" min=%1 open=%2/%3\n")
                        .arg(t.minimumTime)
                        .arg(t.nodeStack.size())
                        .arg(info->devicePrerequisiteTree.nodeStack.size());
    for (const SArchitecture *a : t.architectures)
        out += QStringLiteral("arch %1 %2\n").arg(a->procType).arg(a->supported);
    out += dumpNode(t.getRoot(), false);
    out += dumpNode(info->devicePrerequisiteTree.getRoot(), true);
    // Joining with a bar keeps empty parts visible: four parts of which the last two are empty
    // print as "1|2||".
    for (const SSupportedDevice *d : info->supportedDevicesAdd)
        out += QStringLiteral("add %1 %2\n").arg(d->type, d->idParts.join('|'));
    for (const SSupportedDevice *d : info->supportedDevicesRemove)
        out += QStringLiteral("remove %1 %2\n").arg(d->type, d->idParts.join('|'));
    return out;
}

// The two lists run in parallel: keys[i] belongs to infos[i], and parseAll appends to both
// together. The objects are held by shared_ptr because QList needs elements that can be copied.
struct Parsed {
    QStringList keys;
    QList<std::shared_ptr<DependencyInfo>> infos;
    QString dumpAll() const
    {
        QString out;
        for (int i = 0; i < keys.size(); ++i)
            out += keys[i] + QLatin1Char('\n') + dump(infos[i].get());
        return out;
    }
};

// Reads every component of a file as the store does.
Parsed parseAll(const QString &path)
{
    Parsed result;
    CXmlParse parser(path);
    // This expectation does not stop the function. With an invalid parser the loop is skipped and
    // the caller gets an empty result, so callers check the size before they index.
    EXPECT_TRUE(parser.isParserValid());
    int guard = 0;
    // The guard allows at most 999 calls, so a parser that never reports its end makes a test fail
    // on its result instead of hanging.
    while (parser.isParserValid() && !parser.isEndReached() && ++guard < 1000) {
        QString key;
        DependencyInfo *info = parser.nextComponent(key);
        // A null result does not mean the end, which only isEndReached tells. The key is dropped
        // along with it, so that the two lists stay in step.
        if (!info)
            continue;
        result.keys << key;
        // The caller owns what nextComponent returns; the shared_ptr takes it over here.
        result.infos << std::shared_ptr<DependencyInfo>(info);
    }
    return result;
}

} // namespace

TEST(XmlParse, PrettyPrintedAndMinifiedDocumentsReadTheSame)
{
    mdtest::Env env;
    const QByteArray minified = fwrtest::readFile(mdtest::fixture("rules_minified.xml"));
    ASSERT_FALSE(minified.isEmpty());
    // Makes sure the fixture really has no white space between its tags. Otherwise both files
    // could take the same path through the reader and their agreement would prove nothing.
    ASSERT_FALSE(QString::fromUtf8(minified).contains(QRegularExpression(">\\s+<")));

    const Parsed pretty = parseAll(mdtest::fixture("rules_pretty.xml"));
    const Parsed mini = parseAll(mdtest::fixture("rules_minified.xml"));

    // cp003 is abandoned for its version mark; nothing after the end tag of
    // master_dependencies is read; cp004 is found inside another element.
    const QStringList keys{"CP045123.scexe:firmware:system", "cp002.rpm:software:linux",
                           "cp004:driver:storage:array"};
    EXPECT_EQ(pretty.keys, keys);
    EXPECT_EQ(mini.keys, keys);
    EXPECT_EQ(pretty.dumpAll(), mini.dumpAll());
    // Both parses write to the same log, so the refusal of cp003 is expected twice, once for each
    // file.
    EXPECT_EQ(env.messages("MasterDependency.log").count("Expect verion 2, got version [1]"), 2);
}

TEST(XmlParse, ReadsEveryPartOfAComponent)
{
    mdtest::Env env;
    const Parsed parsed = parseAll(mdtest::fixture("rules_minified.xml"));
    ASSERT_EQ(parsed.infos.size(), 3);

    const DependencyInfo *first = parsed.infos[0].get();
    const QString expectedFirst =
        "mode=BOTH reboot=yes blade=1 enforce=yes staged=yes down=no rewrite=yes health=no power=yes"
        " min=30 open=0/0\n"
        "arch 2 yes\n"
        "arch 4 no\n"
        "node 0\n"
        " pre[firmware:system|P1|/opt/p1|1.2.3|present|GTE|now|firmware|linux|8|8086:1572,ABCD|enabled|"
        "en=Needs P1,ja=P1 ga hitsuyou]\n"
        " pre[software:depot|P4|||||||both||||]\n"
        "  node 1\n"
        "   pre[software:depot|P2|||||||Quenix||||]\n"
        "node 1\n"
        " dev[pci|8086:1572|3.0|EQ|2|off]\n"
        "  node 2\n"
        "   dev[|10df:e200||||]\n"
        "add pci 8086|1572|103c|22fc\n"
        "add pci 1|2||\n"
        "remove pci a|b|c|d\n";
    // "both" in the ninth field is the os of a prerequisite that names none, as with P4. Node 1
    // shows only P2 here; its offline counterpart P3 appears only when boffline_mode is set.
    EXPECT_EQ(dump(first), expectedFirst);

    // Self-closing version mark, blade with blanks, a minimum time that is
    // no number, an enforce text, an empty device list and a top-level list
    // without relation (its item has no node to join).
    const QString expectedSecond =
        "mode=online reboot=no blade=3 enforce=no staged= down= rewrite= health= power=no min=0 open=0/0\n"
        "arch 0 yes\n"
        "-"
        "node 0\n";
    // The dash stands for the missing component tree and runs into the device tree's line. The
    // empty device list still made a node, which is printed without items.
    EXPECT_EQ(dump(parsed.infos[1].get()), expectedSecond);

    EXPECT_EQ(dump(parsed.infos[2].get()),
              "mode=OFFLINE reboot= blade=3 enforce= staged= down= rewrite= health= power= min=0 open=0/0\n--");

    const QStringList log = env.messages("MasterDependency.log");
    // The blanks around M are part of the logged value: the text is not trimmed before it is
    // compared, so it does not count as "M".
    EXPECT_TRUE(log.contains("Warning: Unrecognized blade class value  M  . The Blade values will be set to any."))
        << log.join('\n').toStdString();
}

TEST(XmlParse, OfflineModeKeepsOfflinePrerequisites)
{
    mdtest::Env env;
    // Must be set before parseAll, because prerequisites of the other mode are left out while
    // reading and cannot be recovered from the finished tree.
    CGlobal::boffline_mode = true;
    const Parsed parsed = parseAll(mdtest::fixture("rules_pretty.xml"));
    ASSERT_FALSE(parsed.infos.isEmpty());
    // value(0) gives a null pointer when there is no child, so the assertion below reports the
    // failure instead of the test reading past the list.
    const SPrerequisiteNode *orNode = parsed.infos[0]->prerequisiteTree.getRoot()->children.value(0);
    ASSERT_NE(orNode, nullptr);
    ASSERT_EQ(orNode->items.size(), 1);
    EXPECT_EQ(static_cast<const SPrerequisite *>(orNode->items[0])->productId, "P3");
}

TEST(XmlParse, ModeAndBladeRules)
{
    mdtest::Env env;
    // Case does not matter for the mode. "both" is supported in either state of the flag, while an
    // empty text or an unknown word such as "any" is supported in neither.
    const struct {
        const char *mode;
        bool online;
        bool offline;
    } modes[] = {{"ONLINE", true, false}, {"online", true, false}, {"Offline", false, true},
                 {"both", true, true},    {"", false, false},      {"any", false, false}};
    for (const auto &m : modes) {
        CGlobal::boffline_mode = false;
        EXPECT_EQ(CXmlParse::isModeSupported(m.mode), m.online) << m.mode;
        CGlobal::boffline_mode = true;
        EXPECT_EQ(CXmlParse::isModeSupported(m.mode), m.offline) << m.mode;
    }

    // Short names are matched exactly, the tier names without regard to case: "m" is unknown but
    // "m-tier" is class 1. "N/A" and "n/a" are two accepted spellings, so the mixed "N/a" is not.
    // "Any" and "any" both give 3 and differ only in the recognised flag, which is why the flag is
    // checked as well.
    const struct {
        const char *text;
        int blade;
        bool recognised;
    } blades[] = {{"", 0, true},       {"N/A", 0, true},    {"n/a", 0, true},   {"N/a", 3, false},
                  {"M", 1, true},      {"m", 3, false},     {"M-TIER", 1, true}, {"m-tier", 1, true},
                  {"R", 2, true},      {"r-Tier", 2, true}, {"Any", 3, true},   {"any", 3, false},
                  {" M ", 3, false},   {"blade", 3, false}};
    for (const auto &b : blades) {
        // Starts as the opposite of what is expected, so a call that leaves the flag untouched
        // fails.
        bool recognised = !b.recognised;
        EXPECT_EQ(CXmlParse::bladeClassFromText(b.text, &recognised), b.blade) << b.text;
        EXPECT_EQ(recognised, b.recognised) << b.text;
    }
}

TEST(XmlParse, UnreadableFilesLeaveTheParserInvalid)
{
    mdtest::Env env;
    ASSERT_TRUE(env.write("empty.xml", QByteArray()));
    QDir(env.workDir()).mkdir("dir.xml");
    const QString fifo = env.workDir() + "/fifo.xml";
    // A plain open of a FIFO for reading waits until something opens it for writing, and nothing
    // here does. The parser has to turn the path down without such an open, or the test would
    // hang.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    // The empty file can be opened and fails on its content, so it logs a single format message.
    // The other three fail at opening and log two entries each.
    const struct {
        QString path;
        QStringList entries;
    } cases[] = {
        {"empty.xml", {"Not a valid xml format as specified by [Premature end of document.] [1], [0]."}},
        {"missing.xml", {"Could not open the xml file : [missing.xml]", "isValid for parsexml object is set."}},
        {"dir.xml", {"Could not open the xml file : [dir.xml]", "isValid for parsexml object is set."}},
        {fifo, {"Could not open the xml file : [" + fifo + "]", "isValid for parsexml object is set."}},
    };
    // Number of log entries already accounted for. It goes from 0 to 1 after the empty file and
    // then to 3, so each case compares only its own entries.
    int seen = 0;
    for (const auto &c : cases) {
        CXmlParse parser(c.path);
        EXPECT_FALSE(parser.isParserValid()) << c.path.toStdString();
        QString key;
        // Asked before the log is read, so the comparison also shows that calling nextComponent on
        // an invalid parser adds no entry.
        EXPECT_EQ(parser.nextComponent(key), nullptr);
        const QStringList log = env.messages("MasterDependency.log");
        EXPECT_EQ(log.mid(seen), c.entries) << c.path.toStdString();
        seen = log.size();
    }
}

TEST(XmlParse, MalformedComponentThrowsAfterTheSubReadersLog)
{
    mdtest::Env env;
    const QString path = mdtest::fixture("malformed_component.xml");
    CXmlParse parser(path);
    ASSERT_TRUE(parser.isParserValid());
    QString key;
    // The component before the broken one is returned normally, since the document is read piece
    // by piece and the error is met only when the reader gets there.
    std::unique_ptr<DependencyInfo> good(parser.nextComponent(key));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(key, "good:firmware:system");
    // The exception is a QString, not a std::exception, and its text matters, so it is caught by
    // hand; EXPECT_THROW would check only the type.
    try {
        std::unique_ptr<DependencyInfo> broken(parser.nextComponent(key));
        FAIL() << "no exception";
    } catch (const QString &text) {
        EXPECT_EQ(text, "The xml file [ " + path
                            + "] has error. The error message is = Opening and ending tag mismatch.");
    }
    // The key is filled in before the body of the component is read, so it names the broken
    // component even though the call threw.
    EXPECT_EQ(key, "broken:firmware:system");
    // The innermost reader logs first and each one around it adds its own line: prerequisite,
    // list, architecture, component.
    EXPECT_EQ(env.messages("MasterDependency.log"),
              QStringList({"Error: Invalid Token found in the prerequsites Master dependencies",
                           "Error: Invalid Token found in prerequisites_list the Master dependencies",
                           "Error: Invalid Token found in arch the Master dependencies",
                           "Error: Invalid Token found while parsing in the Master dependencies"}));
}

TEST(XmlParse, TextElementHoldingAnElementThrows)
{
    mdtest::Env env;
    // The document is well formed. What must throw is an element inside installation_mode, where
    // only text is allowed.
    ASSERT_TRUE(env.write("child.xml", "<r><master_dependencies><component name=\"c\" type=\"t\">"
                                       "<installation_mode>BOTH<b/></installation_mode>"
                                       "</component></master_dependencies></r>"));
    CXmlParse parser("child.xml");
    QString key;
    EXPECT_THROW(parser.nextComponent(key), QString);
}

// Unlike an error inside a component, an error between two components does not throw. It is logged
// with an empty component name, the scan ends, and the components read so far are kept.
TEST(XmlParse, ReaderErrorBetweenComponentsEndsTheScanQuietly)
{
    mdtest::Env env;
    const Parsed parsed = parseAll(mdtest::fixture("truncated.xml"));
    EXPECT_EQ(parsed.keys, QStringList{"kept:firmware:system"});
    EXPECT_EQ(env.messages("MasterDependency.log"),
              QStringList{"Error: Invalid Token found in the prerequsites Master dependencies for comp []"});

    // A document without the end tag of master_dependencies ends the same
    // way, whether it breaks off or closes every element it opened.
    const char *const documents[] = {
        "<r><master_dependencies><component name=\"a\" type=\"b\"/>",
        "<r><component name=\"a\" type=\"b\"/></r>",
    };
    // The second document has no master_dependencies at all, yet its component is found: the
    // search does not depend on that element, only the regular end of the scan does.
    for (const char *document : documents) {
        const int before = env.messages("MasterDependency.log").size();
        ASSERT_TRUE(env.write("open.xml", document));
        const Parsed open = parseAll("open.xml");
        EXPECT_EQ(open.keys, QStringList{"a:b"}) << document;
        EXPECT_EQ(env.messages("MasterDependency.log").mid(before),
                  QStringList{"Error: Invalid Token found in the prerequsites Master dependencies for comp []"})
            << document;
    }
}

TEST(XmlParse, SecondArchitectureWithARelationIsRefused)
{
    mdtest::Env env;
    CXmlParse parser(mdtest::fixture("second_architecture.xml"));
    QString key;
    try {
        std::unique_ptr<DependencyInfo> info(parser.nextComponent(key));
        FAIL() << "no exception";
    } catch (const QString &text) {
        EXPECT_EQ(text, "ERROR in reading prerequisite_list xml tag(proc_type) from MasterDepedency File\n");
    }
}

TEST(XmlParse, NestedListsCloseNodesAsWritten)
{
    mdtest::Env env;
    // A nested component list without relation adds to the enclosing node
    // and closes it at its end tag, so "b" goes to the top node and "c",
    // after the top node was closed, is dropped. Device lists nest one node
    // per list at any depth.
    ASSERT_TRUE(env.write("nested.xml",
                          "<r><master_dependencies><component name=\"n\" type=\"t\">"
                          "<architecture><prerequisite_list relation=\"AND\">"
                          "<prerequisite_list relation=\"OR\">"
                          "<prerequisite_list><prerequisite><product id=\"a\"/></prerequisite></prerequisite_list>"
                          "<prerequisite><product id=\"b\"/></prerequisite>"
                          "</prerequisite_list>"
                          "<prerequisite><product id=\"c\"/></prerequisite>"
                          "</prerequisite_list></architecture>"
                          "<device_prerequisite_list><prerequisite_list relation=\"AND\">"
                          "<prerequisite_list relation=\"OR\"><prerequisite><associated_id>x</associated_id></prerequisite></prerequisite_list>"
                          "<prerequisite><associated_id>y</associated_id></prerequisite>"
                          "</prerequisite_list><prerequisite><associated_id>z</associated_id></prerequisite>"
                          "</device_prerequisite_list>"
                          "</component></master_dependencies></r>"));
    const Parsed parsed = parseAll("nested.xml");
    ASSERT_EQ(parsed.infos.size(), 1);
    // With AND as 0 and OR as 1: "a" joins node 1, and the end of its list, which opened no node,
    // closes node 1. So "b" joins node 0, and the end of the OR list closes node 0. No node is
    // open for "c".
    EXPECT_EQ(dumpNode(parsed.infos[0]->prerequisiteTree.getRoot(), false),
              "node 0\n"
              " pre[|b|||||||both||||]\n"
              "  node 1\n"
              "   pre[|a|||||||both||||]\n");
    // In the device tree the outer device_prerequisite_list is a node itself, with relation 2
    // because it names none. Each end tag closes its own node, so "y" joins the AND node and "z"
    // the outer one.
    EXPECT_EQ(dumpNode(parsed.infos[0]->devicePrerequisiteTree.getRoot(), true),
              "node 2\n"
              " dev[|z||||]\n"
              "  node 0\n"
              "   dev[|y||||]\n"
              "    node 1\n"
              "     dev[|x||||]\n");
    EXPECT_TRUE(parsed.infos[0]->devicePrerequisiteTree.nodeStack.isEmpty());
}

TEST(XmlParse, CountModeAndPlatformDependencies)
{
    mdtest::Env env;
    ASSERT_TRUE(env.write(
        "counts.xml",
        "<r>\n<components><component><x/></component><component/></components>\n"
        "<bundles><bundle/></bundles>\n"
        "<matrix_configuration_type><matrix_configuration/><matrix_configuration/>"
        "<matrix_configuration/></matrix_configuration_type>\n"
        "<platform_dependencies>\n"
        " <platform rom=\"U30\" productID=\"P100\">\n"
        "  <override_supported_products><product type=\"fw\" id=\"1\"/><product type=\"sw\" id=\"2\"/>"
        "</override_supported_products>\n"
        " </platform>\n"
        "</platform_dependencies>\n</r>\n"));
    // The second argument turns on counting. Counting does not use up the document, as the same
    // parser reads its platforms afterwards.
    CXmlParse parser("counts.xml", true);
    ASSERT_TRUE(parser.isParserValid());
    EXPECT_EQ(parser.getComponentCount(), 2);
    EXPECT_EQ(parser.getBundleCount(), 1);
    EXPECT_EQ(parser.getMatrixConfigurationCount(), 3);

    QString rom, product;
    QList<SOverrideProduct *> overrides;
    parser.readPlatformDependency(rom, product, overrides);
    EXPECT_EQ(rom, "U30");
    EXPECT_EQ(product, "P100");
    ASSERT_EQ(overrides.size(), 2);
    EXPECT_EQ(overrides[1]->type, "sw");
    EXPECT_EQ(overrides[1]->id, "2");
    // The objects added to the list belong to the caller. qDeleteAll leaves the dangling pointers
    // in the list, so it has to be cleared before the next call and the check that it stays empty.
    qDeleteAll(overrides);
    overrides.clear();
    // There is no second platform, so this call runs into the end tag, which sets the end flag and
    // adds no override.
    parser.readPlatformDependency(rom, product, overrides);
    EXPECT_TRUE(parser.isPlatformEndReached());
    EXPECT_TRUE(overrides.isEmpty());

    // A document that ends without the end tag of platform_dependencies.
    ASSERT_TRUE(env.write("noplatforms.xml", "<r><bundles/></r>"));
    CXmlParse unclosed("noplatforms.xml");
    // The error message names the ROM ID passed in, as this document has none to offer; a value
    // not used before ties the message to this call.
    rom = "U31";
    unclosed.readPlatformDependency(rom, product, overrides);
    EXPECT_TRUE(unclosed.isPlatformEndReached());
    EXPECT_TRUE(overrides.isEmpty());
    // The raw log is read here because the severity at the start of the line is checked too, and
    // env.messages returns the text without it.
    const QStringList lines = env.log("MasterDependency.log").split('\n');
    const QStringList errors =
        lines.filter("Error: Invalid Token found in the platform dependency for ROM ID U31.");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("[ERROR]")) << errors[0].toStdString();

    CXmlParse missing("nothing.xml", true);
    EXPECT_FALSE(missing.isParserValid());
}

TEST(XmlParse, ListsNestUpToTheLimit)
{
    mdtest::Env env;
    const int limit = CXmlParse::kMaxListDepth;
    const QByteArray list = "<prerequisite_list relation=\"OR\">";
    const QByteArray device = "<device_prerequisite_list relation=\"OR\">";
    // Every list has a relation, because a component list without one opens no node and would not
    // add to the depth measured below. Both kinds are nested to the full limit in one component,
    // so the limit itself is still accepted.
    ASSERT_TRUE(env.write("limit.xml",
                          "<r><master_dependencies><component name=\"n\" type=\"t\"><architecture>"
                          + list.repeated(limit) + QByteArray("</prerequisite_list>").repeated(limit)
                          + "</architecture>" + device.repeated(limit)
                          + QByteArray("</device_prerequisite_list>").repeated(limit)
                          + "</component></master_dependencies></r>"));
    const Parsed parsed = parseAll("limit.xml");
    ASSERT_EQ(parsed.infos.size(), 1);
    for (const SPrerequisiteNode *node : {parsed.infos[0]->prerequisiteTree.getRoot(),
                                          parsed.infos[0]->devicePrerequisiteTree.getRoot()}) {
        // Each node has at most one child here, so following the first child visits the whole
        // tree. The root counts as 1, and value(0) ends the walk with a null pointer at the
        // innermost node.
        int depth = 0;
        for (; node; node = node->children.value(0))
            ++depth;
        EXPECT_EQ(depth, limit);
    }
}
