// Writing a device prerequisite tree as XML.
#include "engine/common/prerequisite_tree/prerequisite_tree.h"

#include <QDomDocument>
#include <QDomElement>

#include "engine/common/serialize_xml/serialize_xml.h"

namespace {

// Any value other than the AND and OR constants is written as NOT, including one outside the enum.
QString relationText(qint32 relation)
{
    if (relation == ePrerequisiteAnd)
        return QStringLiteral("AND");
    if (relation == ePrerequisiteOr)
        return QStringLiteral("OR");
    return QStringLiteral("NOT");
}

// The element names are those the master dependency parser reads, so a
// written tree reads back as it was.
void writeNode(const SPrerequisiteNode *node, QDomDocument &document, QDomElement &parent,
               const QString &listName)
{
    if (!node)
        return;
    QDomElement list = SerializeXMLAddNode(document, parent, listName);
    SerializeXMLSetAttribute(list, QStringLiteral("relation"), relationText(node->relation));
    for (const SPrerequisiteItem *entry : node->items) {
        // Nodes hold the common item base, so the cast picks out device items. An item of another
        // kind is left out without a message.
        const auto *item = dynamic_cast<const SDevicePrerequisite *>(entry);
        if (!item)
            continue;
        QDomElement element = SerializeXMLAddNode(document, list, QStringLiteral("prerequisite"));
        SerializeXMLAddData(document, element, QStringLiteral("associated_type"), item->associatedType);
        SerializeXMLAddData(document, element, QStringLiteral("associated_id"), item->associatedId);
        SerializeXMLAddData(document, element, QStringLiteral("associated_version"),
                            item->associatedVersion);
        SerializeXMLAddData(document, element, QStringLiteral("compare_type"), item->compareType);
        SerializeXMLAddData(document, element, QStringLiteral("level"), item->level);
        SerializeXMLAddData(document, element, QStringLiteral("secure_boot"), item->secureBoot);
    }
    // Items and nested lists are stored separately, so all items come first: a source order of
    // item, list, item is written as item, item, list. The order within each group is kept. The
    // recursion goes as deep as the tree.
    for (const SPrerequisiteNode *child : node->children)
        writeNode(child, document, list, QStringLiteral("prerequisite_list"));
}

} // namespace

// Works from the given node alone and does not consult the tree's root or open nodes. A nested
// node can be passed too, and is then written as the outer "device_prerequisite_list".
void CDevicePrerequisiteTree::serializeNode(const SPrerequisiteNode *node, QDomDocument &document,
                                            QDomElement &parent) const
{
    writeNode(node, document, parent, QStringLiteral("device_prerequisite_list"));
}
