// ROM families, the product ROM list, the product classification and the
// minimum active version of a component.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/common/product/product.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/producttable.h"

using namespace fwrreaders;

namespace {

// A copy of the component's product record to change, or a new default one.
HSharedPtr productRecordOf(CHIntent *component)
{
    bool ok = false;
    const HSharedPtr current =
        component->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    // Working on a copy keeps the fields that other methods stored, so the ROM list and the
    // classification can be filled in either order. The component sees a change only once
    // storeProductRecord is called.
    if (current)
        return HSharedPtr(current->clone());
    return HSharedPtr(new CProductTable());
}

// Stores the product record back as the component's new child row.
void storeProductRecord(CHIntent *component, const HSharedPtr &product)
{
    component->setHSharedPtr(QStringLiteral("component_product_info"), product, true);
}

} // namespace

void CBaseLineObjectProcessorUtil::populateRomFamilies(CHIntent *component,
                                                       const HSharedPtr &tree)
{
    if (!component || !tree)
        return;
    const HSharedPtr platforms = tree->childByPath(
        {QStringLiteral("prerequisites"), QStringLiteral("supported_platforms")});
    if (!platforms)
        return;
    // A platform without the attribute still adds an empty text, so the list gets one entry for
    // each supported_platform element.
    for (const QString &rom : attributeOfEach(platforms, "supported_platform", "rom__attr"))
        component->appendToStringList(QStringLiteral("rom_families"), rom);
}

void CBaseLineObjectProcessorUtil::populateProductRomList(CHIntent *component,
                                                          const HSharedPtr &tree)
{
    if (!component || !tree)
        return;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateProductRomList for component %1")
                 .arg(text(component, "component_file_name")));
    // A tree without products gives an empty list, which is stored all the same and replaces a ROM
    // list the product record held before.
    const QStringList roms = attributeOfEach(childRecord(tree, "products"), "product", "rom__attr");
    const HSharedPtr product = productRecordOf(component);
    product->setStringList(QStringLiteral("romlist"), roms);
    storeProductRecord(component, product);
}

void CBaseLineObjectProcessorUtil::populateMinimumActiveVersion(CHIntent *component,
                                                                const HSharedPtr &tree)
{
    if (!component)
        return;
    // The options start empty and are stored at the end in every case, so a component without
    // prerequisites ends up with an empty list. MinimumActiveVersion, in contrast, is written only
    // when the attribute is there.
    QStringList options;
    const HSharedPtr prerequisites = childRecord(tree, "prerequisites");
    if (prerequisites) {
        const HSharedPtr minimum = childRecord(prerequisites, "minimum_active_version");
        // The flag tells a missing attribute from an empty one: an empty value is stored, a
        // missing one leaves the member alone.
        bool found = false;
        const QString value =
            minimum ? minimum->getString(QStringLiteral("value__attr"), &found) : QString();
        if (found)
            component->setString(QStringLiteral("MinimumActiveVersion"), value);
        const HSharedPtr optionList = childRecord(prerequisites, "fleetwright_options");
        if (optionList) {
            // One option is a text, several a list of texts.
            const QString name = QStringLiteral("fleetwright_option");
            bool ok = false;
            options = optionList->getStringList(name, &ok);
            if (!ok) {
                const QString single = optionList->getString(name, &ok);
                // The type check lets in only a member that really is a plain text, so another
                // kind of member that can be read as text does not become an option.
                if (ok && optionList->memberType(name) == QMetaType::QString)
                    options << single;
            }
        }
    }
    component->setStringList(QStringLiteral("fleetwright_options"), options);
}

namespace {

// What a product classification was made from.
struct SClassification
{
    // These are the four arguments of CProduct::buildFromComponent, held as they stood at the time
    // of the classification.
    HIntentList keys;
    HIntentList devices;
    HIntentList categories;
    QString fileName;
};

// The classifications of the component that this thread is saving, in
// order, so that they can be made again as they were made (readers after
// the classification add devices to the component).
thread_local const CHIntent *tl_classified = nullptr;
// The list belongs to the component in tl_classified, and the two change together. That pointer is
// only compared, not followed, and being per thread neither needs a lock.
thread_local QList<SClassification> tl_classifications;

CProduct classifyFrom(const SClassification &inputs)
{
    return CProduct::buildFromComponent(inputs.keys, inputs.devices, inputs.categories,
                                        inputs.fileName);
}

// The product classification of the component; false (and nothing
// classified) when it has no software keys.
bool classify(CHIntent *component, CProduct &classified)
{
    SClassification inputs;
    inputs.keys = childList(component, "component_sw_key");
    // The return comes before anything is recorded, so a component without software keys adds
    // nothing for refreshProductFamily to repeat.
    if (inputs.keys.isEmpty())
        return false;
    inputs.devices = childList(component, "supported_devices");
    // childList reads only the list form of a member, so a category that occurs once is converted
    // first. This changes the component itself.
    component->convertToList(QStringLiteral("component_category"));
    inputs.categories = childList(component, "component_category");
    inputs.fileName = text(component, "component_file_name");
    // Another component than last time starts a new list. Repeated calls for the same component
    // add to it, in call order.
    if (tl_classified != component) {
        tl_classifications.clear();
        tl_classified = component;
    }
    tl_classifications.append(inputs);
    classified = classifyFrom(inputs);
    return true;
}

QString familyOf(const CProduct &classified)
{
    // The family is the part before the first colon: "a:b:c" gives "a", and a text without a colon
    // is kept whole.
    return classified.family.section(QLatin1Char(':'), 0, 0);
}

} // namespace

void CBaseLineObjectProcessorUtil::refreshProductFamily(CHIntent *component)
{
    // Acts only for the component this thread classified last; for another one there are no
    // recorded inputs to work from.
    if (!component || component != tl_classified || tl_classifications.isEmpty())
        return;
    CProduct classified;
    // All recorded classifications are run again in their order, but each result overwrites the
    // one before, so the family stored is that of the last.
    for (const SClassification &inputs : qAsConst(tl_classifications))
        classified = classifyFrom(inputs);
    const HSharedPtr product = productRecordOf(component);
    // Just the family is replaced; type, platform and the other fields stay as populateProductInfo
    // stored them.
    product->setString(QStringLiteral("family"), familyOf(classified));
    storeProductRecord(component, product);
}

// The recorded component is known by its address alone, so a later component created at the same
// address would pass for it. Clearing both values rules that out and also releases the recorded
// lists.
void CBaseLineObjectProcessorUtil::forgetProductClassifications()
{
    tl_classified = nullptr;
    tl_classifications.clear();
}

void CBaseLineObjectProcessorUtil::populateProductInfo(CHIntent *component)
{
    CProduct classified;
    // Without software keys the method ends here, and the product record stays as it was.
    if (!component || !classify(component, classified))
        return;

    const HSharedPtr product = productRecordOf(component);
    product->setLongLong(QStringLiteral("type"), classified.type);
    product->setLongLong(QStringLiteral("subtype"), classified.subtype);
    product->setString(QStringLiteral("product_typeInString"), classified.getTypeString());
    product->setString(QStringLiteral("product_subtypeInString"),
                       classified.getSubtypeString(0));
    product->setString(QStringLiteral("family"), familyOf(classified));
    product->setString(QStringLiteral("platform"), classified.platform);
    product->setStringList(QStringLiteral("alternatefamilies"), classified.alternatefamilies);
    product->setBool(QStringLiteral("self_inventory"), classified.self_inventory);
    product->setString(QStringLiteral("category"), classified.category);
    product->setString(QStringLiteral("device_guid"), classified.device_guid);
    // The paths are added to those the copied record already holds, whereas the fields above are
    // overwritten.
    for (const QString &path : classified.pathlist)
        product->appendToStringList(QStringLiteral("pathlist"), path);
    storeProductRecord(component, product);
}
