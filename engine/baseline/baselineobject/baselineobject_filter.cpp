/*
 * Narrows the baseline's stored component file names to the operating systems named in the filter.
 * getComponentList reads the list and hands it to filterComponentsByOs when one to three filter
 * words are set. That method decides by file extension where it can, and looks up the .fpexe names
 * in the CComponent rows, whose systems it compares with the filter words. Names it cannot look up
 * are kept rather than lost.
 */
#include "engine/baseline/baselineobject/baselineobject.h"

#include "engine/global/global.h"

namespace {

bool hasWord(const QStringList &filter, const char *word)
{
    return filter.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// Appends the names that contain text anywhere, in their order.
void appendContaining(QStringList &out, const QStringList &names, const char *text)
{
    for (const QString &name : names)
        if (name.contains(QLatin1String(text), Qt::CaseInsensitive))
            out.append(name);
}

} // namespace

QStringList CBaseLineObject::getComponentList()
{
    QStringList list;
    loadBaselineData();
    if (m_baselineData) {
        bool ok = false;
        list = m_baselineData->getStringList(QStringLiteral("comp_list"), &ok);
    }
    // The filter applies to every reading of the list (a revalidation reads
    // it again), not only to the first.
    const int filters = m_params.filterOs.size();
    // Four or more words leave the list whole, just as an empty filter does.
    if (filters >= 1 && filters <= 3) {
        m_filteredComponentList = filterComponentsByOs(list);
        return m_filteredComponentList;
    }
    return list;
}

QStringList CBaseLineObject::filterComponentsByOs(const QStringList &fileNames)
{
    const QStringList &filter = m_params.filterOs;
    QStringList selected;
    QStringList candidates;

    if (hasWord(filter, "windows"))
        appendContaining(selected, fileNames, ".exe");
    // The windows pass has not taken these names: ".fpexe" does not contain ".exe", because the
    // dot must stand right before "exe".
    if (hasWord(filter, "quenix") || hasWord(filter, "VMware") || hasWord(filter, "linux"))
        appendContaining(candidates, fileNames, ".fpexe");
    if (hasWord(filter, "linux")) {
        appendContaining(selected, fileNames, ".rpm");
        appendContaining(selected, fileNames, ".deb");
    }
    if (hasWord(filter, "VMware")) {
        appendContaining(selected, fileNames, ".zip");
        appendContaining(selected, fileNames, ".fwpkg");
    }

    bool ok = false;
    const HIntentList known =
        candidates.isEmpty()
            ? HIntentList()
            : CHIntent::findIn(QStringLiteral("CComponent"), &ok,
                               QStringLiteral("component_file_name"), candidates, 0, 9999,
                               QStringLiteral("h_id"), true);
    // Without a single row there is nothing to judge the candidates by, so all of them stay.
    if (known.isEmpty())
        return selected + candidates;

    QStringList matched;
    for (const HSharedPtr &component : known) {
        if (!component)
            continue;
        const QString fileName = component->getString(QStringLiteral("component_file_name"), &ok);
        // From here a name with a row can return only through matched. With the filter "linux",
        // a.fpexe whose systems are all VMware is dropped, while b.fpexe without a row stays in
        // candidates and is kept.
        candidates.removeAll(fileName);
        const HIntentList oses = component->getHIntentList(QStringLiteral("oses"), &ok);
        for (const HSharedPtr &os : oses) {
            if (!os)
                continue;
            const QString osName = os->getString(QStringLiteral("operating_system_name"), &ok);
            bool hit = false;
            for (const QString &word : filter) {
                if (osName.contains(word, Qt::CaseInsensitive)) {
                    hit = true;
                    break;
                }
            }
            if (hit) {
                matched.append(fileName);
                // One hit is enough; going on would list the file once for each matching system.
                break;
            }
        }
    }
    return selected + matched + candidates;
}
