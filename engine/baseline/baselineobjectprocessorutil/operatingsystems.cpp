// Operating systems of a component from its component XML: one
// COperatingSystem child in "oses" per supported operating system.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "tables/operatingsystem.h"

using namespace fwrreaders;

namespace {

// Build-number bounds from the release year in the name of a 10.0 system;
// 0 in a column means that the year leaves that bound unchanged.
struct SYearBuilds
{
    const char *year;
    qlonglong minimum;
    qlonglong maximum;
};
// The first row whose year occurs in the name wins, so order matters only for a name containing
// two listed years. The 2025 row has no upper bound, which leaves a missing maximum at the value
// the caller passed in.
const SYearBuilds kYearBuilds[] = {
    {"2016", 14393, 17599},
    {"2019", 17600, 18999},
    {"2022", 20317, 25398},
    {"2025", 25399, 0},
};

// The build range of a Windows or Azure entry named `name`.
void buildRange(const QString &name, qlonglong major, qlonglong minor, qlonglong &min,
                qlonglong &max)
{
    // A maximum of 0 becomes -1, the value the Azure test below looks for. fillBuildsFromYear
    // still treats it as missing, because it tests for values up to 0.
    if (max == 0)
        max = -1;
    // An Azure entry with minimum 20349 and no maximum becomes 20349 to 20349. A stated maximum
    // keeps the range as it was given.
    if (containsNoCase(name, "Azure") && max == -1 && min > 0) {
        // An Azure entry naming only its build is pinned to that build.
        max = min;
    } else if (containsNoCase(name, "Azure Local 24H2") && min <= 0) {
        min = 26100;
        max = 26100;
    }
    // The year lookup comes last because it fills only bounds that are still 0 or below, so values
    // pinned above survive it.
    fwrreaders::fillBuildsFromYear(name, major, minor, min, max);
}

} // namespace

void fwrreaders::fillBuildsFromYear(const QString &name, qlonglong major, qlonglong minor,
                                    qlonglong &min, qlonglong &max)
{
    // Other versions keep their bounds even when the name contains a listed year.
    if (major != 10 || minor != 0)
        return;
    for (const SYearBuilds &row : kYearBuilds) {
        if (!name.contains(QLatin1String(row.year)))
            continue;
        // A stated bound takes precedence and each bound is filled on its own. "Windows Server
        // 2022" at 10.0 with minimum 20348 and maximum -1 keeps 20348 and gets 25398.
        if (min <= 0 && row.minimum > 0)
            min = row.minimum;
        if (max <= 0 && row.maximum > 0)
            max = row.maximum;
        break;
    }
}

// The caller supplies the member names through keys, so the same row layout can be filled from
// entries that name their members differently. Build bounds and the translation key are not set
// here.
void fwrreaders::fillOsRow(CHIntent &os, const CHIntent *entry, const SOsEntryKeys &keys)
{
    const QString name = text(entry, keys.name);
    os.setString(QStringLiteral("operating_system_name"), name);
    os.setString(QStringLiteral("platform"), text(entry, keys.platform));
    os.setLongLong(QStringLiteral("major"), number(text(entry, keys.major)));
    os.setLongLong(QStringLiteral("minor"), number(text(entry, keys.minor)));
    os.setString(QStringLiteral("service_release"), text(entry, keys.serviceRelease));
    const QString edition = text(entry, keys.edition);
    // An entry without an edition leaves the member unset instead of storing an empty text.
    if (!edition.isEmpty())
        os.setString(QStringLiteral("edition"), edition);
    // The product type is derived from the name alone, ignoring case, and no member of the entry
    // can override it.
    os.setLongLong(QStringLiteral("product_type"),
                   containsNoCase(name, "Server") || containsNoCase(name, "Azure") ? 3 : 1);
}

void CBaseLineObjectProcessorUtil::populateOSTable(CHIntent *component, const HSharedPtr &tree)
{
    HIntentList translations;
    HIntentList supported;
    // A null tree or an absent list leaves the matching list empty. Rows come from the supported
    // systems only, so translations by themselves add none.
    if (tree) {
        const HSharedPtr osList = childRecord(tree, "operating_systems");
        if (osList)
            translations = recordList(osList, "operating_system");
        const HSharedPtr supportedList =
            tree->childByPath({QStringLiteral("prerequisites"),
                               QStringLiteral("supported_operating_systems")});
        if (supportedList)
            supported = recordList(supportedList, "supported_operating_system");
    }
    populateOSRows(component, supported, translations);
}

void CBaseLineObjectProcessorUtil::populateOSRows(CHIntent *component,
                                                  const HIntentList &supported,
                                                  const HIntentList &translations)
{
    if (!component)
        return;
    for (const HSharedPtr &entry : supported) {
        if (!entry)
            continue;
        COperatingSystem os;
        fwrreaders::fillOsRow(os, entry.data(),
                              {"name__attr", "platform__attr", "major__attr", "minor__attr",
                               "sr__attr", "edition__attr"});
        const QString name = text(entry, "name__attr");
        // Entries of other systems get neither build member, not even when their XML states build
        // numbers.
        if (containsNoCase(name, "windows") || containsNoCase(name, "Azure")) {
            qlonglong min = number(text(entry, "minimumbuild__attr"));
            qlonglong max = number(text(entry, "maximumbuild__attr"));
            buildRange(name, number(text(entry, "major__attr")), number(text(entry, "minor__attr")),
                       min, max);
            os.setLongLong(QStringLiteral("minimumbuild"), min);
            os.setLongLong(QStringLiteral("maximumbuild"), max);
        }

        // Every translation is compared, so the last one that names the
        // system exactly gives the key.
        for (const HSharedPtr &translation : translations) {
            // The comparison is exact and case-sensitive, unlike the name tests above. Without a
            // match the row is still appended, but without a key.
            if (translation && text(translation, "operating_system_xlate") == name)
                os.setString(QStringLiteral("operating_system_key"),
                             text(translation, "key__attr"));
        }
        component->appendToHIntentList(QStringLiteral("oses"), &os, true);
    }
}
