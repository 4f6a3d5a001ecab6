/*
 * Builds prerequisite trees from begin, add and end calls and joins trees by deep copy. Both tree
 * classes pass their root and stack of open nodes to the same helpers: a new node hangs under the
 * last stack entry and items go into that entry, so an item needs an open node first. The pool
 * owns the records, while the trees hold plain pointers into it. Copies of a tree share these
 * nodes, so an item added through one copy shows in the others, whereas grafting from another tree
 * duplicates everything.
 */
#include "engine/common/prerequisite_tree/prerequisite_tree.h"

const char *const kPrerequisiteTreeError =
    "ERROR in reading prerequisite_list xml tag(proc_type) from MasterDepedency File\n";

// ---------------------------------------------------------------------------
// Items
// ---------------------------------------------------------------------------

SPrerequisite::~SPrerequisite()
{
    qDeleteAll(messages);
}

// The copy constructor is deleted because two objects holding the same message pointers would both
// free them. Each message is therefore duplicated here, and a field added to the struct must be
// added here by hand.
SPrerequisiteItem *SPrerequisite::clone(SPrerequisiteNode *owner) const
{
    auto *copy = new SPrerequisite;
    copy->productType = productType;
    copy->productId = productId;
    copy->path = path;
    copy->version = version;
    copy->condition = condition;
    copy->compareType = compareType;
    copy->compareTime = compareTime;
    for (const SDependencyMessage *m : messages)
        copy->messages.append(new SDependencyMessage(*m));
    // Points to the node receiving the copy, not to the source's owner, which may belong to
    // another pool.
    copy->ownerNode = owner;
    copy->type = type;
    copy->os = os;
    copy->osVersion = osVersion;
    copy->requiredPci = requiredPci;
    copy->secureBoot = secureBoot;
    return copy;
}

SPrerequisiteItem *SDevicePrerequisite::clone(SPrerequisiteNode *) const
{
    // The implicit copy is enough, as the fields are all values and no owner is recorded.
    return new SDevicePrerequisite(*this);
}

// ---------------------------------------------------------------------------
// Pool
// ---------------------------------------------------------------------------

SPrerequisiteNode *CPrerequisitePool::newNode(qint32 relation)
{
    // Each node is allocated separately, so growth of the vector does not move it and the plain
    // pointers held by trees stay valid.
    m_nodes.push_back(std::make_unique<SPrerequisiteNode>(relation));
    return m_nodes.back().get();
}

void CPrerequisitePool::adoptItem(SPrerequisiteItem *item)
{
    // Takes over the pointer, so an item must come from new and be adopted only once; a second
    // adoption would free it twice.
    m_items.emplace_back(item);
}

void CPrerequisitePool::adoptArchitecture(SArchitecture *arch)
{
    m_architectures.emplace_back(arch);
}

// ---------------------------------------------------------------------------
// Shared node operations
// ---------------------------------------------------------------------------

namespace {

// Copies are registered in the receiving pool, so the result does not depend on the lifetime of
// the source tree. The returned top node has no parent; the caller links it.
SPrerequisiteNode *deepCopy(CPrerequisitePool &pool, const SPrerequisiteNode *source)
{
    SPrerequisiteNode *node = pool.newNode(source->relation);
    for (const SPrerequisiteItem *item : source->items) {
        SPrerequisiteItem *copy = item->clone(node);
        pool.adoptItem(copy);
        node->items.append(copy);
    }
    for (const SPrerequisiteNode *child : source->children) {
        SPrerequisiteNode *copy = deepCopy(pool, child);
        copy->parent = node;
        node->children.append(copy);
    }
    return node;
}

// Leaves every node of the subtree open, the last one visited being innermost. For A with children
// B and D, where B has child C, the stack gains A, B, C, D: the next item goes into D, and four
// endNode calls are needed to close them.
void pushPreOrder(QVector<SPrerequisiteNode *> &stack, SPrerequisiteNode *node)
{
    stack.push_back(node);
    for (SPrerequisiteNode *child : node->children)
        pushPreOrder(stack, child);
}

// Grafts a deep copy of `source` into the tree given by `root` and `stack`.
// Into a tree that has a root already, the graft goes under the innermost
// open node, or under the root when no node is open.
void graft(CPrerequisitePool &pool, SPrerequisiteNode *&root, QVector<SPrerequisiteNode *> &stack,
           const SPrerequisiteNode *source)
{
    // The copy is complete before it is linked, so the walk does not meet its own result when
    // source belongs to the same tree.
    SPrerequisiteNode *copy = deepCopy(pool, source);
    if (!root) {
        root = copy;
    } else {
        SPrerequisiteNode *host = stack.isEmpty() ? root : stack.last();
        copy->parent = host;
        host->children.append(copy);
    }
    pushPreOrder(stack, copy);
}

void attach(SPrerequisiteNode *&root, QVector<SPrerequisiteNode *> &stack, SPrerequisiteNode *node)
{
    if (!root) {
        root = node;
    } else {
        SPrerequisiteNode *host = stack.isEmpty() ? root : stack.last();
        node->parent = host;
        host->children.append(node);
    }
    stack.push_back(node);
}

// Adds the item to the innermost open node; false when no node is open.
bool addToOpenNode(CPrerequisitePool &pool, QVector<SPrerequisiteNode *> &stack,
                   SPrerequisiteItem *item)
{
    // This test comes before the adoption, so a refused item still belongs to the caller. A null
    // item is refused too.
    if (!item || stack.isEmpty())
        return false;
    pool.adoptItem(item);
    stack.last()->items.append(item);
    return true;
}

CPrerequisitePool &poolOf(std::shared_ptr<CPrerequisitePool> &pool)
{
    // The pool is created on first use. A tree copied before that point gets a pool of its own
    // later, while one copied afterwards shares it.
    if (!pool)
        pool = std::make_shared<CPrerequisitePool>();
    return *pool;
}

void closeOpenNode(QVector<SPrerequisiteNode *> &stack)
{
    // A surplus end call is ignored.
    if (!stack.isEmpty())
        stack.pop_back();
}

} // namespace

// ---------------------------------------------------------------------------
// CPrerequisiteTree
// ---------------------------------------------------------------------------

CPrerequisitePool &CPrerequisiteTree::ownPool()
{
    return poolOf(pool);
}

void CPrerequisiteTree::beginNode(qint32 relation)
{
    // Keeps the tree to a single root: begin, end, begin throws on the second begin. The test
    // precedes newNode, so the tree is unchanged after the throw.
    if (root && nodeStack.isEmpty())
        throw QString::fromLatin1(kPrerequisiteTreeError);
    attach(root, nodeStack, ownPool().newNode(relation));
}

bool CPrerequisiteTree::addItem(SPrerequisite *item)
{
    return addToOpenNode(ownPool(), nodeStack, item);
}

void CPrerequisiteTree::endNode()
{
    closeOpenNode(nodeStack);
}

// Flags and minimumTime are overwritten even where the other tree holds empty values, whereas
// architectures and nodes are added to those already present.
void CPrerequisiteTree::merge(const CPrerequisiteTree &other)
{
    isStagedUpdated = other.isStagedUpdated;
    allowDowngrade = other.allowDowngrade;
    allowRewrite = other.allowRewrite;
    allowOverrideOfBadHealth = other.allowOverrideOfBadHealth;
    powerCycleRequired = other.powerCycleRequired;
    minimumTime = other.minimumTime;
    // Entries are duplicated because the originals belong to the other tree's pool, which may be
    // destroyed first.
    for (const SArchitecture *arch : other.architectures)
        addArchitecture(new SArchitecture(*arch));
    appendTree(other);
}

void CPrerequisiteTree::addArchitecture(SArchitecture *arch)
{
    ownPool().adoptArchitecture(arch);
    architectures.append(arch);
}

// Does not go through beginNode, so a tree whose nodes are all closed accepts the graft instead of
// throwing.
void CPrerequisiteTree::appendTree(const CPrerequisiteTree &other)
{
    if (other.root)
        graft(ownPool(), root, nodeStack, other.root);
}

// ---------------------------------------------------------------------------
// CDevicePrerequisiteTree
// ---------------------------------------------------------------------------

CPrerequisitePool &CDevicePrerequisiteTree::ownPool()
{
    return poolOf(pool);
}

void CDevicePrerequisiteTree::beginNode(qint32 relation)
{
    attach(root, nodeStack, ownPool().newNode(relation));
}

bool CDevicePrerequisiteTree::addItem(SDevicePrerequisite *item)
{
    return addToOpenNode(ownPool(), nodeStack, item);
}

void CDevicePrerequisiteTree::endNode()
{
    closeOpenNode(nodeStack);
}

void CDevicePrerequisiteTree::appendTree(const CDevicePrerequisiteTree &other)
{
    if (other.root)
        graft(ownPool(), root, nodeStack, other.root);
}

// ---------------------------------------------------------------------------
// Processor types
// ---------------------------------------------------------------------------

eProcessorType procTypeFromString(const QString &text)
{
    // Case is ignored but the whole text must match, without trimming: "x64-x86" gives
    // eProcX64X86, while " x64" with a leading blank gives eProcOther.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("X64-X86"))
        return eProcX64X86;
    if (upper == QLatin1String("X86"))
        return eProcX86;
    if (upper == QLatin1String("X64"))
        return eProcX64;
    if (upper == QLatin1String("IA64"))
        return eProcIA64;
    return eProcOther;
}

QString procTypeToString(int type)
{
    // Long-standing texts, kept as they are: 1 reads "x64" and 2 "x86".
    switch (type) {
    case 0:
        return QStringLiteral("IA64");
    case 1:
        return QStringLiteral("x64");
    case 2:
        return QStringLiteral("x86");
    case 3:
        return QStringLiteral("x64-x86");
    case 4:
        return QStringLiteral("ALL");
    // A number outside 0 to 4 gives a null string. Text unknown to procTypeFromString does not end
    // here: it becomes 4 and reads "ALL".
    default:
        return QString();
    }
}
