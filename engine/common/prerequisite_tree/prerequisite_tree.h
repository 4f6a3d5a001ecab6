#ifndef FWR_ENGINE_COMMON_PREREQUISITE_TREE_PREREQUISITE_TREE_H
#define FWR_ENGINE_COMMON_PREREQUISITE_TREE_PREREQUISITE_TREE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

// How the members of a prerequisite node combine.
enum ePrerequisiteRelation : qint32 {
    ePrerequisiteAnd = 0,
    ePrerequisiteOr = 1,
    ePrerequisiteNot = 2
};

// Processor architecture of a cpu_type entry.
enum eProcessorType : qint32 {
    eProcIA64 = 0,
    eProcX86 = 1,
    eProcX64 = 2,
    eProcX64X86 = 3,
    eProcOther = 4 // any other processor text, "ALL" among them
};

class QDomDocument;
class QDomElement;
struct SPrerequisiteNode;

// One localized message of a prerequisite (dependency_msg/description).
struct SDependencyMessage {
    QString lang;
    QString text;
};

// Common base of the items held by a prerequisite node, so that one node
// type serves both trees.
struct SPrerequisiteItem {
    virtual ~SPrerequisiteItem() = default;
    // A member-by-member copy; `owner` is the node that will hold the copy.
    virtual SPrerequisiteItem *clone(SPrerequisiteNode *owner) const = 0;
};

// One node of a prerequisite tree. Nodes, their items and the architecture
// entries belong to the pool of the tree that made them (see
// CPrerequisitePool); a node frees nothing itself.
struct SPrerequisiteNode {
    explicit SPrerequisiteNode(qint32 rel = ePrerequisiteAnd) : relation(rel) {}

    qint32 relation = ePrerequisiteAnd;
    QList<SPrerequisiteItem *> items;      // in document order
    QList<SPrerequisiteNode *> children;   // nested lists, in document order
    SPrerequisiteNode *parent = nullptr;   // none for the root
};

// One component prerequisite.
struct SPrerequisite : SPrerequisiteItem {
    SPrerequisite() = default;
    SPrerequisite(const SPrerequisite &) = delete;
    SPrerequisite &operator=(const SPrerequisite &) = delete;
    ~SPrerequisite() override;
    SPrerequisiteItem *clone(SPrerequisiteNode *owner) const override;

    QString productType;
    QString productId;
    QString path;
    QString version;
    QString condition;
    QString compareType;
    QString compareTime;
    QList<SDependencyMessage *> messages; // owned
    SPrerequisiteNode *ownerNode = nullptr;
    QString type;
    QString os;
    QString osVersion;
    QStringList requiredPci;
    QString secureBoot;
};

// One device prerequisite.
struct SDevicePrerequisite : SPrerequisiteItem {
    SPrerequisiteItem *clone(SPrerequisiteNode *owner) const override;

    QString associatedType;
    QString associatedId;
    QString associatedVersion;
    QString compareType;
    QString level;
    QString secureBoot;
};

// One cpu_type entry.
struct SArchitecture {
    qint32 procType = eProcOther;
    QString supported;
};

// Owner of every node, item and architecture entry made by one tree and the
// trees copied from it. The copies share the pool, so it lives until the last
// of them is destroyed; it then frees its records without walking the tree
// (the depth of a tree costs no stack).
class CPrerequisitePool
{
public:
    CPrerequisitePool() = default;
    CPrerequisitePool(const CPrerequisitePool &) = delete;
    CPrerequisitePool &operator=(const CPrerequisitePool &) = delete;

    SPrerequisiteNode *newNode(qint32 relation);
    void adoptItem(SPrerequisiteItem *item);
    void adoptArchitecture(SArchitecture *arch);

private:
    std::vector<std::unique_ptr<SPrerequisiteNode>> m_nodes;
    std::vector<std::unique_ptr<SPrerequisiteItem>> m_items;
    std::vector<std::unique_ptr<SArchitecture>> m_architectures;
};

// Prerequisites of a component together with its deployment flags and its
// processor architectures. A copy shares the nodes, items and architecture
// entries (and the pool that owns them) and has its own stack of open nodes.
class CPrerequisiteTree
{
public:
    CPrerequisiteTree() = default;
    CPrerequisiteTree(const CPrerequisiteTree &) = default;
    CPrerequisiteTree &operator=(const CPrerequisiteTree &) = default;
    virtual ~CPrerequisiteTree() = default;

    // Opens a node under the innermost open node (or as the root). Throws a
    // QString when the tree has a root and every node has been closed.
    void beginNode(qint32 relation);
    void beginAndNode() { beginNode(ePrerequisiteAnd); }
    void beginOrNode() { beginNode(ePrerequisiteOr); }
    void beginNotNode() { beginNode(ePrerequisiteNot); }
    // Adds the item to the innermost open node, which then owns it; false
    // (item not taken) when no node is open.
    bool addItem(SPrerequisite *item);
    // Appends a processor entry, which the tree then owns. Entries go into
    // `architectures` through here only.
    void addArchitecture(SArchitecture *arch);
    void endNode();
    SPrerequisiteNode *getRoot() const { return root; }

    void merge(const CPrerequisiteTree &other);
    void appendTree(const CPrerequisiteTree &other);

    SPrerequisiteNode *root = nullptr;
    QVector<SPrerequisiteNode *> nodeStack; // innermost open node last
    QString isStagedUpdated;
    QList<SArchitecture *> architectures;
    QString allowDowngrade;
    QString allowRewrite;
    QString allowOverrideOfBadHealth;
    QString powerCycleRequired;
    qint32 minimumTime = 0;

private:
    CPrerequisitePool &ownPool();
    std::shared_ptr<CPrerequisitePool> pool;
};

// Device prerequisites of a component.
class CDevicePrerequisiteTree
{
public:
    CDevicePrerequisiteTree() = default;
    CDevicePrerequisiteTree(const CDevicePrerequisiteTree &) = default;
    CDevicePrerequisiteTree &operator=(const CDevicePrerequisiteTree &) = default;
    virtual ~CDevicePrerequisiteTree() = default;

    // Opens a node under the innermost open node (or as the root). When the
    // tree has a root and every node has been closed (a second device list
    // in one component), the node is added under the root.
    void beginNode(qint32 relation);
    void beginAndNode() { beginNode(ePrerequisiteAnd); }
    void beginOrNode() { beginNode(ePrerequisiteOr); }
    void beginNotNode() { beginNode(ePrerequisiteNot); }
    // Adds the item to the innermost open node, which then owns it; false
    // (item not taken) when no node is open.
    bool addItem(SDevicePrerequisite *item);
    void endNode();
    SPrerequisiteNode *getRoot() const { return root; }

    void appendTree(const CDevicePrerequisiteTree &other);
    void merge(const CDevicePrerequisiteTree &other) { appendTree(other); }

    // Writes the node and its subtree under parent in the form the master
    // dependency files use: the node as "device_prerequisite_list", nested
    // nodes as "prerequisite_list", items as "prerequisite" (defined in
    // prerequisite_tree_xml.cpp). No node: nothing is written.
    void serializeNode(const SPrerequisiteNode *node, QDomDocument &document,
                       QDomElement &parent) const;

    SPrerequisiteNode *root = nullptr;
    QVector<SPrerequisiteNode *> nodeStack;

private:
    CPrerequisitePool &ownPool();
    std::shared_ptr<CPrerequisitePool> pool;
};

// The text thrown by CPrerequisiteTree::beginNode.
extern const char *const kPrerequisiteTreeError;

eProcessorType procTypeFromString(const QString &text);
QString procTypeToString(int type);

#endif
