/*
 * Copies version details from component XML records into the component: version, previous version,
 * revision and criticality. The version element of a record is found through one helper, and its
 * attributes supply the values; where that element is missing, the members that depend on it are
 * left as they were. Revision lists are read by position, with the current revision first and its
 * predecessor second. The component passed in is what the methods share, so of two calls that
 * write component_version the later one wins.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"

namespace {

HSharedPtr versionOf(const HSharedPtr &record)
{
    bool ok = false;
    return record ? record->getHSharedPtr(QStringLiteral("version"), &ok) : HSharedPtr();
}

} // namespace

void CBaseLineObjectProcessorUtil::populateComponentVersion(CHIntent *component,
                                                            const HSharedPtr &tree)
{
    const HSharedPtr version = versionOf(tree);
    // Without a version element nothing is written, so a version set earlier, for instance from
    // the revisions, survives.
    if (component && version)
        component->setString(QStringLiteral("component_version"),
                             readertext::of(version, QStringLiteral("value__attr")));
}

void CBaseLineObjectProcessorUtil::populatePreviousVersion(CHIntent *component,
                                                           const HIntentList &revisions)
{
    // Index 1 is read below, so at least two entries are required; a component with a single
    // revision gets no previous_version.
    if (!component || revisions.size() < 2)
        return;
    const HSharedPtr version = versionOf(revisions.at(1));
    if (version)
        component->setString(QStringLiteral("previous_version"),
                             readertext::of(version, QStringLiteral("value__attr")));
}

void CBaseLineObjectProcessorUtil::populateVersionFromRevisions(CHIntent *component,
                                                                const HIntentList &revisions)
{
    // Comes before the checks because it makes its own. The previous version is therefore set even
    // if the first revision has no version element and the method returns early.
    populatePreviousVersion(component, revisions);
    if (!component || revisions.isEmpty())
        return;
    const HSharedPtr version = versionOf(revisions.first());
    if (!version)
        return;
    component->setString(QStringLiteral("component_version"),
                         readertext::of(version, QStringLiteral("value__attr")));
    component->setString(QStringLiteral("revision"),
                         readertext::of(version, QStringLiteral("revision__attr")));
}

// Without a version element the criticality is not touched, which differs from an unrecognised
// type of change, where "Unknown" is stored.
void CBaseLineObjectProcessorUtil::populateCriticality(CHIntent *component, const HSharedPtr &tree)
{
    const HSharedPtr version = versionOf(tree);
    if (version)
        populateCriticalityFromVersion(component, version);
}

void CBaseLineObjectProcessorUtil::populateCriticalityFromVersion(CHIntent *component,
                                                                  const HSharedPtr &version)
{
    if (!component)
        return;
    component->setString(QStringLiteral("criticality"),
                         getCriticalityString(
                             readertext::of(version, QStringLiteral("type_of_change__attr"))));
}

// The attribute is compared as text, not as a number: "2" gives "Critical", but "02" or " 2" gives
// "Unknown", as does any other value.
QString CBaseLineObjectProcessorUtil::getCriticalityString(const QString &typeOfChange)
{
    if (typeOfChange == QLatin1String("0"))
        return QStringLiteral("Optional");
    if (typeOfChange == QLatin1String("1"))
        return QStringLiteral("Recommended");
    if (typeOfChange == QLatin1String("2"))
        return QStringLiteral("Critical");
    return QStringLiteral("Unknown");
}
