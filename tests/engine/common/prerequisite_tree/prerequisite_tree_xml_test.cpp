/*
 * Writes a CDevicePrerequisiteTree as XML with serializeNode and reads it back through CXmlParse.
 * buildTree supplies the same nested tree to both tests. The first test compares the written text
 * with an expected string put together by fields, which pins the exact form. The second saves the
 * document, parses it and compares the dumpNode text of both trees, so it shows that writer and
 * parser agree with each other.
 */
#include <gtest/gtest.h>

#include <QDomDocument>

#include <memory>

#include "../../baseline/masterdependencies/md_testenv.h"
#include "engine/baseline/xmlparse/xmlparse.h"
#include "engine/common/prerequisite_tree/prerequisite_tree.h"

// Writing a device prerequisite tree as XML, and reading it back with the
// master dependency parser.

namespace {

// Ownership passes to the tree with addItem. The parameters follow the order of the written
// elements, which fields and dumpNode keep as well.
SDevicePrerequisite *device(const QString &type, const QString &id, const QString &version,
                            const QString &compare, const QString &level, const QString &secure)
{
    auto *d = new SDevicePrerequisite;
    d->associatedType = type;
    d->associatedId = id;
    d->associatedVersion = version;
    d->compareType = compare;
    d->level = level;
    d->secureBoot = secure;
    return d;
}

// AND(d1, empty item, OR(d3, NOT(d4, AND(d5)))): items before nested lists,
// lists nested three deep.
void buildTree(CDevicePrerequisiteTree &tree, qint32 notRelation = ePrerequisiteNot)
{
    tree.beginAndNode();
    tree.addItem(device("pci", "8086:1572", "1.2.3", "GTE", "1", "enabled"));
    tree.addItem(device("", "", "", "", "", ""));
    tree.beginOrNode();
    tree.addItem(device("pci", "14e4:1657", "2.0", "EQ", "", ""));
    // Goes in as a plain number, so a test can pass a relation that has no begin function of its
    // own.
    tree.beginNode(notRelation);
    tree.addItem(device("usb", "a&b<c", "", "LT", "2", "disabled"));
    tree.beginAndNode();
    tree.addItem(device("pci", "10df:e200", "9", "GT", "", ""));
    tree.endNode();
    tree.endNode();
    tree.endNode();
    tree.endNode();
}

// Gives the tree as text in pre-order: the node's relation, its items, then its child nodes two
// spaces further in. Two trees with different pointers can thus be compared as strings, and a
// mismatch shows where they differ. A missing node gives "-".
QString dumpNode(const SPrerequisiteNode *node, int depth = 0)
{
    if (!node)
        return QStringLiteral("-");
    const QString pad(depth * 2, QLatin1Char(' '));
    QString out = pad + QStringLiteral("node %1\n").arg(node->relation);
    for (const SPrerequisiteItem *i : node->items) {
        // The cast is unchecked, so this may be used only on trees of device items.
        auto *d = static_cast<const SDevicePrerequisite *>(i);
        out += pad + QStringLiteral(" dev[%1|%2|%3|%4|%5|%6]\n")
                         .arg(d->associatedType, d->associatedId, d->associatedVersion, d->compareType,
                              d->level, d->secureBoot);
    }
    for (const SPrerequisiteNode *c : node->children)
        out += dumpNode(c, depth + 1);
    return out;
}

// The expected XML of one item: all six elements in fixed order, the empty ones included. Values
// go in unchanged, so the caller has to pass them already escaped, as with a&amp;b&lt;c.
QString fields(const char *type, const char *id, const char *version, const char *compare,
               const char *level, const char *secure)
{
    // %1 stands twice in the pattern, and arg() fills both places with the element name. An empty
    // value is expected as an opening and a closing tag, not as one self-closing tag.
    auto field = [](const char *name, const char *value) {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), QString::fromUtf8(value));
    };
    return QStringLiteral("<prerequisite>") + field("associated_type", type)
           + field("associated_id", id) + field("associated_version", version)
           + field("compare_type", compare) + field("level", level) + field("secure_boot", secure)
           + QStringLiteral("</prerequisite>");
}

} // namespace

TEST(DevicePrerequisiteTreeWriter, WritesTheMasterDependencyForm)
{
    CDevicePrerequisiteTree tree;
    // The 7 reaches the node that otherwise gets ePrerequisiteNot.
    buildTree(tree, 7);   // any relation above 2 is written as NOT
    QDomDocument doc;
    QDomElement parent = doc.createElement(QStringLiteral("component"));
    doc.appendChild(parent);
    tree.serializeNode(tree.getRoot(), doc, parent);

    const QString expected =
        QStringLiteral("<component><device_prerequisite_list relation=\"AND\">")
        + fields("pci", "8086:1572", "1.2.3", "GTE", "1", "enabled") + fields("", "", "", "", "", "")
        + QStringLiteral("<prerequisite_list relation=\"OR\">") + fields("pci", "14e4:1657", "2.0", "EQ", "", "")
        + QStringLiteral("<prerequisite_list relation=\"NOT\">") + fields("usb", "a&amp;b&lt;c", "", "LT", "2", "disabled")
        + QStringLiteral("<prerequisite_list relation=\"AND\">") + fields("pci", "10df:e200", "9", "GT", "", "")
        + QStringLiteral("</prerequisite_list></prerequisite_list></prerequisite_list>"
                         "</device_prerequisite_list></component>");
    // An indent of -1 writes no whitespace or line breaks between elements, so one unbroken string
    // can be compared. Only the outermost list is called device_prerequisite_list; nested ones are
    // prerequisite_list.
    EXPECT_EQ(doc.toString(-1), expected);

    // No node: the parent stays as it was.
    QDomElement empty = doc.createElement(QStringLiteral("empty"));
    tree.serializeNode(nullptr, doc, empty);
    EXPECT_FALSE(empty.hasChildNodes());
}

TEST(DevicePrerequisiteTreeWriter, AWrittenTreeReadsBackEqual)
{
    mdtest::Env env;
    CDevicePrerequisiteTree tree;
    buildTree(tree);

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("master_dependencies"));
    doc.appendChild(root);
    QDomElement component = doc.createElement(QStringLiteral("component"));
    component.setAttribute(QStringLiteral("name"), QStringLiteral("cp1.rpm"));
    component.setAttribute(QStringLiteral("type"), QStringLiteral("software"));
    root.appendChild(component);
    tree.serializeNode(tree.getRoot(), doc, component);
    // Once compact and once indented: the whitespace between elements must not change what the
    // parser builds.
    for (int indent : {-1, 2}) {
        SCOPED_TRACE(indent);
        ASSERT_TRUE(env.write(QStringLiteral("written.xml"), doc.toByteArray(indent)));

        CXmlParse parser(env.workDir() + QStringLiteral("/written.xml"));
        ASSERT_TRUE(parser.isParserValid());
        QString key;
        // The caller owns the returned component. The key joins its name and type attributes with
        // a colon.
        std::unique_ptr<DependencyInfo> info(parser.nextComponent(key));
        ASSERT_TRUE(info);
        EXPECT_EQ(key, QStringLiteral("cp1.rpm:software"));
        EXPECT_EQ(dumpNode(info->devicePrerequisiteTree.getRoot()), dumpNode(tree.getRoot()));
        // An empty stack shows that the parser has closed every list it opened.
        EXPECT_TRUE(info->devicePrerequisiteTree.nodeStack.isEmpty());
    }
}
