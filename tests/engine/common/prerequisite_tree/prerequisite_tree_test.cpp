/*
 * Checks how CPrerequisiteTree and CDevicePrerequisiteTree are built, copied, merged and freed,
 * and how processor types convert to and from text. A begin call opens an AND, OR or NOT node
 * under the innermost open one, addItem fills that node and endNode closes it, with nodeStack
 * holding the nodes still open. A copied tree shares its nodes with the source but has a stack of
 * its own, whereas merge and appendTree clone nodes and items. An accepted item belongs to the
 * tree and is freed with the last copy that shares it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/common/prerequisite_tree/prerequisite_tree.h"

namespace {

// The caller owns the result until addItem returns true; after a refusal it has to delete the item
// itself.
SPrerequisite *item(const QString &id)
{
    auto *p = new SPrerequisite;
    p->productId = id;
    return p;
}

// The cast is unchecked and valid only for trees filled with SPrerequisite items.
QString idOf(const SPrerequisiteItem *i)
{
    return static_cast<const SPrerequisite *>(i)->productId;
}

} // namespace

TEST(PrerequisiteTree, FreshTreeIsEmptyAndTolerant)
{
    CPrerequisiteTree tree;
    EXPECT_EQ(tree.getRoot(), nullptr);
    EXPECT_TRUE(tree.architectures.isEmpty());
    EXPECT_EQ(tree.minimumTime, 0);
    tree.endNode(); // nothing open: no effect
    SPrerequisite *orphan = item("x");
    EXPECT_FALSE(tree.addItem(orphan)); // no open node: not taken
    delete orphan;
    EXPECT_EQ(tree.getRoot(), nullptr);
    EXPECT_TRUE(tree.nodeStack.isEmpty());
}

TEST(PrerequisiteTree, NodesNestInDocumentOrderAndRefuseASecondRoot)
{
    CPrerequisiteTree tree;
    tree.beginAndNode();
    tree.beginOrNode();
    // The OR node is innermost here, so "a" goes there. After one endNode the AND node is
    // innermost again and receives "b".
    ASSERT_TRUE(tree.addItem(item("a")));
    tree.endNode();
    ASSERT_TRUE(tree.addItem(item("b")));
    tree.endNode();

    SPrerequisiteNode *root = tree.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->relation, ePrerequisiteAnd);
    EXPECT_EQ(root->parent, nullptr);
    ASSERT_EQ(root->items.size(), 1);
    EXPECT_EQ(idOf(root->items[0]), "b");
    ASSERT_EQ(root->children.size(), 1);
    SPrerequisiteNode *child = root->children[0];
    EXPECT_EQ(child->relation, ePrerequisiteOr);
    EXPECT_EQ(child->parent, root);
    ASSERT_EQ(child->items.size(), 1);
    EXPECT_EQ(idOf(child->items[0]), "a");
    EXPECT_TRUE(tree.nodeStack.isEmpty());

    // Every node is closed: a further node is refused and nothing changes.
    try {
        // The root exists but no node is open, so there is no place for a new one. The refusal is
        // thrown as a QString by value, not as a standard exception.
        tree.beginNotNode();
        FAIL() << "no exception";
    } catch (const QString &text) {
        EXPECT_EQ(text, "ERROR in reading prerequisite_list xml tag(proc_type) from MasterDepedency File\n");
    }
    EXPECT_EQ(tree.getRoot(), root);
    EXPECT_EQ(root->children.size(), 1);
    EXPECT_TRUE(tree.nodeStack.isEmpty());
}

TEST(PrerequisiteTree, CopiesShareNodesButNotTheStack)
{
    CPrerequisiteTree tree;
    tree.beginAndNode();
    tree.beginOrNode();
    // Copied while AND and OR are both open, so the copy's stack keeps these two even after the
    // source has closed them.
    CPrerequisiteTree copy(tree);
    tree.endNode();
    tree.endNode();
    EXPECT_TRUE(tree.nodeStack.isEmpty());
    EXPECT_EQ(copy.nodeStack.size(), 2);
    EXPECT_EQ(copy.getRoot(), tree.getRoot());
    // The copy can still add to the shared node.
    ASSERT_TRUE(copy.addItem(item("late")));
    // The item added through the copy is visible in the source, since both reach the same OR node.
    EXPECT_EQ(tree.getRoot()->children[0]->items.size(), 1);
}

TEST(PrerequisiteTree, MergeTakesFlagsArchitecturesAndADeepCopy)
{
    // A tree without nodes still carries flags, a minimum time and architectures, and merging must
    // hand these over although there is nothing to graft.
    CPrerequisiteTree empty;
    empty.isStagedUpdated = "yes";
    empty.allowDowngrade = "no";
    empty.allowRewrite = "yes";
    empty.allowOverrideOfBadHealth = "no";
    empty.powerCycleRequired = "yes";
    empty.minimumTime = 30;
    empty.addArchitecture(new SArchitecture{eProcX64, "yes"});

    CPrerequisiteTree target;
    target.merge(empty);
    EXPECT_EQ(target.getRoot(), nullptr); // no nodes to graft
    EXPECT_EQ(target.isStagedUpdated, "yes");
    EXPECT_EQ(target.allowDowngrade, "no");
    EXPECT_EQ(target.allowRewrite, "yes");
    EXPECT_EQ(target.allowOverrideOfBadHealth, "no");
    EXPECT_EQ(target.powerCycleRequired, "yes");
    EXPECT_EQ(target.minimumTime, 30);
    ASSERT_EQ(target.architectures.size(), 1);
    // Different pointers with equal content: each tree holds its own SArchitecture, so neither
    // depends on the other's lifetime.
    EXPECT_NE(target.architectures[0], empty.architectures[0]);
    EXPECT_EQ(target.architectures[0]->procType, eProcX64);
    EXPECT_EQ(target.architectures[0]->supported, "yes");

    // Builds AND("m", NOT("n")), where "m" carries a message so that the depth of the copy can be
    // checked down to the messages.
    CPrerequisiteTree source;
    source.beginAndNode();
    SPrerequisite *withMessage = item("m");
    withMessage->messages.append(new SDependencyMessage{"en", "text"});
    source.addItem(withMessage);
    source.beginNotNode();
    source.addItem(item("n"));
    source.endNode();
    source.endNode();

    CPrerequisiteTree graft;
    graft.appendTree(source);
    SPrerequisiteNode *root = graft.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, source.getRoot());
    ASSERT_EQ(root->items.size(), 1);
    auto *copied = static_cast<SPrerequisite *>(root->items[0]);
    EXPECT_NE(copied, withMessage);
    EXPECT_EQ(copied->productId, "m");
    // The back pointer has to name the new node; one still naming the source's node would dangle
    // once the source is gone.
    EXPECT_EQ(copied->ownerNode, root);
    ASSERT_EQ(copied->messages.size(), 1);
    EXPECT_NE(copied->messages[0], withMessage->messages[0]);
    EXPECT_EQ(copied->messages[0]->text, "text");
    ASSERT_EQ(root->children.size(), 1);
    EXPECT_EQ(root->children[0]->parent, root);
    EXPECT_EQ(root->children[0]->relation, ePrerequisiteNot);
    // The graft counts as open, in pre-order.
    ASSERT_EQ(graft.nodeStack.size(), 2);
    EXPECT_EQ(graft.nodeStack[0], root);
    EXPECT_EQ(graft.nodeStack[1], root->children[0]);

    // Grafting into a tree with a root hangs the copy under the innermost
    // open node.
    graft.appendTree(source);
    // The innermost open node is the NOT node left on the stack by the first graft, so the second
    // copy becomes its child and not a child of the root.
    ASSERT_EQ(root->children[0]->children.size(), 1);
    EXPECT_EQ(root->children[0]->children[0]->parent, root->children[0]);
}

// Unlike CPrerequisiteTree, which throws in this situation, the device tree accepts a further node
// after all are closed and hangs it under the existing root.
TEST(DevicePrerequisiteTree, BuildsNodesAndKeepsASecondListUnderTheRoot)
{
    CDevicePrerequisiteTree tree;
    tree.beginOrNode();
    auto *a = new SDevicePrerequisite;
    a->associatedId = "a";
    ASSERT_TRUE(tree.addItem(a));
    tree.endNode();
    tree.beginNotNode(); // a second list after the first was closed
    tree.endNode();
    SPrerequisiteNode *root = tree.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->relation, ePrerequisiteOr);
    ASSERT_EQ(root->children.size(), 1);
    EXPECT_EQ(root->children[0]->relation, ePrerequisiteNot);
    EXPECT_TRUE(tree.nodeStack.isEmpty());

    CDevicePrerequisiteTree other;
    other.merge(tree);
    ASSERT_NE(other.getRoot(), nullptr);
    ASSERT_EQ(other.getRoot()->items.size(), 1);
    // merge clones device items as well, so the original a stays with the first tree.
    EXPECT_NE(other.getRoot()->items[0], a);
    EXPECT_EQ(static_cast<SDevicePrerequisite *>(other.getRoot()->items[0])->associatedId, "a");
}

TEST(ProcessorType, TextConversions)
{
    // Only the listed spellings of x64, x86, their pair and ia64 are recognised here; "ALL", an
    // empty text and an unknown name all end as eProcOther.
    const struct {
        const char *text;
        eProcessorType type;
    } from[] = {{"X64", eProcX64},    {"x64", eProcX64},     {"X64-x86", eProcX64X86},
                {"x64-x86", eProcX64X86}, {"x86", eProcX86}, {"ia64", eProcIA64},
                {"ALL", eProcOther},  {"", eProcOther},      {"ARM", eProcOther}};
    for (const auto &c : from)
        EXPECT_EQ(procTypeFromString(c.text), c.type) << c.text;

    // The number is a plain int, so values outside 0 to 4 can be passed; 5 and -1 give an empty
    // text.
    const struct {
        int type;
        const char *text;
    } to[] = {{0, "IA64"}, {1, "x64"}, {2, "x86"}, {3, "x64-x86"}, {4, "ALL"}, {5, ""}, {-1, ""}};
    for (const auto &c : to)
        EXPECT_EQ(procTypeToString(c.type), QString(c.text)) << c.type;
}

namespace {
// An item that counts its destruction.
struct SCountedItem : SPrerequisite {
    explicit SCountedItem(int &freed) : freed(freed) {}
    ~SCountedItem() override { ++freed; }
    // A reference to the test's counter, which must outlive each item. That is why the tests
    // declare the counter outside the block that holds the trees.
    int &freed;
};
} // namespace

TEST(PrerequisiteTree, LastCopyFreesTheSharedItems)
{
    int freed = 0;
    {
        // Held by pointer so that the original can be destroyed while its copy lives on.
        auto tree = std::make_unique<CPrerequisiteTree>();
        tree->beginAndNode();
        tree->addItem(new SCountedItem(freed));
        tree->beginOrNode();
        tree->addItem(new SCountedItem(freed));
        tree->endNode();
        tree->endNode();
        CPrerequisiteTree copy(*tree);
        CPrerequisiteTree grafted;
        grafted.appendTree(*tree); // clones are plain items of its own
        tree.reset();
        // A count above 0 here would mean that the copy is left with freed items.
        EXPECT_EQ(freed, 0); // the copy still reaches them
        ASSERT_NE(copy.getRoot(), nullptr);
        EXPECT_EQ(copy.getRoot()->items.size(), 1);
    }
    // One item from the AND node and one from the OR node, freed when the copy leaves the block.
    // The clones in grafted are not SCountedItem objects and do not count, otherwise the result
    // would be 4.
    EXPECT_EQ(freed, 2);

    freed = 0;
    {
        CDevicePrerequisiteTree devices;
        devices.beginNotNode();
        devices.beginAndNode();
        struct SCountedDevice : SDevicePrerequisite {
            explicit SCountedDevice(int &freed) : freed(freed) {}
            ~SCountedDevice() override { ++freed; }
            int &freed;
        };
        devices.addItem(new SCountedDevice(freed));
        // Copied with both nodes still open. Both trees end with this block, and the count of 1
        // shows that the shared item is deleted once and not once per tree.
        CDevicePrerequisiteTree copy = devices;
    }
    EXPECT_EQ(freed, 1);
}
