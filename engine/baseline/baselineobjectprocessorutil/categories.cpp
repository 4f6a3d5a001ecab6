// Categories and divisions of a component from its component XML, with the
// default rows of a component whose metadata names none, and the disk space
// its installation needs.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/componentcategory.h"
#include "tables/componentdivision.h"

using namespace fwrreaders;

// Adds one component_category row per translation, all with the key of the category: a category
// with an "en" and a "ja" translation gives two rows that differ in language and text. The default
// row stands in only when no single category record is found; a category without translations adds
// no row.
void CBaseLineObjectProcessorUtil::populateCategories(CHIntent *component,
                                                      const HSharedPtr &tree)
{
    if (!component)
        return;
    // Taken only as a single record: a repeated category is a list and gets
    // the default row.
    const HSharedPtr category = childRecord(tree, "category");
    if (!category) {
        appendDefaultCategory(component);
        return;
    }
    const QString key = text(category, "key__attr");
    for (const HSharedPtr &xlate : recordList(category, "category_xlate"))
        appendKeyedRow<CComponentCategory>(component, "component_category", key,
                                      text(xlate, "lang__attr"),
                                      text(xlate, "category_xlate__value"));
}

// Unlike the category, division may be repeated: each one is read with its own key and adds a row
// per translation. Two divisions with three languages each give six rows. The default row is used
// only when the enclosing divisions record is not found, not when it holds no division.
void CBaseLineObjectProcessorUtil::populateDivisions(CHIntent *component,
                                                     const HSharedPtr &tree)
{
    if (!component)
        return;
    const HSharedPtr divisions = childRecord(tree, "divisions");
    if (!divisions) {
        appendDefaultDivision(component);
        return;
    }
    for (const HSharedPtr &division : recordList(divisions, "division")) {
        const QString key = text(division, "key__attr");
        for (const HSharedPtr &xlate : recordList(division, "division_xlate"))
            appendKeyedRow<CComponentDivision>(component, "component_division", key,
                                          text(xlate, "lang__attr"),
                                          text(xlate, "division_xlate__value"));
    }
}

void CBaseLineObjectProcessorUtil::populateRequiredDiskSpace(CHIntent *component,
                                                             const HSharedPtr &tree)
{
    // A null tree has nothing to read (the caller is meant to pass one).
    if (!component || !tree)
        return;
    // Metadata without prerequisites is passed over silently, whereas prerequisites that lack the
    // disk space entry are logged below. In both cases required_disk_space_kb is left as it was.
    const HSharedPtr prerequisites = tree->childByPath({QStringLiteral("prerequisites")});
    if (!prerequisites)
        return;
    const HSharedPtr diskSpace = childRecord(prerequisites, "required_diskspace");
    if (!diskSpace) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("%1: \"<%2>\" not found in component xml")
                     .arg(text(component, "component_file_name"),
                          QStringLiteral("required_diskspace")));
        return;
    }
    // The attribute is stored as the text found in the XML, with no conversion or range check
    // here.
    component->setString(QStringLiteral("required_disk_space_kb"),
                         text(diskSpace, "size_kb__attr"));
}

// Uses the same helper and list as the rows read from XML, so later readers find the default in
// the same place.
void CBaseLineObjectProcessorUtil::appendDefaultCategory(CHIntent *component)
{
    appendKeyedRow<CComponentCategory>(component, "component_category", QStringLiteral("7800032"),
                                       QStringLiteral("en"), QStringLiteral("Software - Others"));
}

// The counterpart for component_division, likewise a single English row.
void CBaseLineObjectProcessorUtil::appendDefaultDivision(CHIntent *component)
{
    appendKeyedRow<CComponentDivision>(component, "component_division", QStringLiteral("68"),
                                       QStringLiteral("en"), QStringLiteral("ServerOptions"));
}
