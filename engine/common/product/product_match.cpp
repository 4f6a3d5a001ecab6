// Matching of two products: do they stand for the same updatable device or
// software?

#include "engine/common/product/product.h"

#include "engine/global/global.h"

namespace {

// Symmetric but not transitive: 12 pairs with 52 and with 55, yet 52 and 55 do not pair with each
// other.
bool isSubtypePair(int a, int b)
{
    if (a == b)
        return true;
    static const int kPairs[][2] = {{6, 7}, {12, 52}, {12, 55}, {61, 62}};
    for (const auto &pair : kPairs) {
        if ((a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0]))
            return true;
    }
    return false;
}

bool isVMwareBundle(const CProduct &p)
{
    return (p.type == CProduct::TypeSoftware && p.subtype == 46)
           || (p.type == CProduct::TypeDriver && p.subtype == 45);
}

bool anyEqualIgnoringCase(const QStringList &list, const QString &text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

} // namespace

// Goes from cheap, decisive tests to the lists: type, subtype, family, platform, then paths and
// ROMs. It is not const because isSameFamily may clear comparePaths of the left operand.
bool CProduct::operator==(const CProduct &other)
{
    if (type != other.type)
        return false;
    if (!isSubtypePair(subtype, other.subtype))
        return false;

    // Array controllers without a family are told apart by their ROMs.
    if (subtype == other.subtype && subtype == 3 && family.isEmpty() && other.family.isEmpty()
        && !other.romlist.isEmpty())
        return romlist.contains(other.romlist.first(), Qt::CaseInsensitive);

    const CProduct otherCopy(other);
    if (!isSameFamily(otherCopy))
        return false;

    // Only the right operand can demand a platform; an empty one there accepts any on the left.
    if (!other.platform.isEmpty() && other.platform != platform)
        return false;

    // Must come after isSameFamily, which may just have cleared comparePaths. One non-empty path
    // list is enough to enter, so a product with paths does not match one without them unless a
    // ROM is shared.
    if (comparePaths && other.comparePaths && (!pathlist.isEmpty() || !other.pathlist.isEmpty())
        && !CGlobal::g_tarselMode) {
        if (isVMwareBundle(other) && !alternatefamilies.isEmpty()
            && !other.alternatefamilies.isEmpty()) {
            // VMware bundles are compared by key names, not paths: same number of names, and each
            // name of the other found here.
            if (alternatefamilies.size() != other.alternatefamilies.size())
                return false;
            for (const QString &name : other.alternatefamilies) {
                if (!anyEqualIgnoringCase(alternatefamilies, name))
                    return false;
            }
            return true;
        }
        // One common path is enough, compared with case; failing that, one common ROM, compared
        // without case.
        for (const QString &path : other.pathlist) {
            if (pathlist.contains(path, Qt::CaseSensitive))
                return true;
        }
        for (const QString &rom : other.romlist) {
            if (romlist.contains(rom, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    // No paths on either side, or path comparison switched off: type, subtype, family and platform
    // have settled it.
    return true;
}

bool CProduct::operator!=(const CProduct &other) const
{
    // The equality may clear comparePaths of its left operand; work on copies
    // so that asking for inequality changes neither product.
    CProduct left(other);
    // With the operands swapped, it is the platform of this product that the other one has to
    // meet.
    return !(left == *this);
}

// Tries equal names first, then alternates, then special naming schemes. An empty family matches
// only another empty one.
bool CProduct::isSameFamily(const CProduct &other)
{
    if (other.family.isEmpty())
        return family.isEmpty();
    if (family.isEmpty())
        return false;
    if (family.compare(other.family, Qt::CaseInsensitive) == 0)
        return true;
    if (isSameManagementProcessorFamily(other.family))
        return true;
    if (anyEqualIgnoringCase(other.alternatefamilies, family))
        return true;
    if (anyEqualIgnoringCase(alternatefamilies, other.family))
        return true;
    for (const QString &name : other.alternatefamilies) {
        if (anyEqualIgnoringCase(alternatefamilies, name))
            return true;
    }
    // Works in one direction: this family is the long kernel-module name. "zeph-abc-kmp" matches
    // "zeph-abc" through "zeph-abc-", while the added dash keeps "zeph-ab" from matching.
    if ((family.contains(QLatin1String("kmod"), Qt::CaseInsensitive)
         || family.contains(QLatin1String("kmp"), Qt::CaseInsensitive))
        && family.contains(QLatin1String("zeph-"), Qt::CaseInsensitive)) {
        if (family.endsWith(other.family, Qt::CaseInsensitive)
            || family.contains(other.family + QLatin1Char('-'), Qt::CaseInsensitive))
            return true;
    }
    // An update tool known under two names: the names match, and the path
    // lists of the two packages say nothing about it.
    if (anyEqualIgnoringCase(m_multipleSwkeySupportedList, family + other.family)
        || anyEqualIgnoringCase(m_multipleSwkeySupportedList, other.family + family)) {
        // The flag stays cleared after the call, so later comparisons of this object skip the
        // paths too.
        comparePaths = false;
        return true;
    }
    return false;
}

// Compares only the part before the first underscore, and only if one of the two prefixes occurs:
// "0x8202_VEXA4" matches "0x8202_VEXA5" but not "0x8203_VEXA4".
bool CProduct::isSameManagementProcessorFamily(const QString &otherFamily) const
{
    const QString a = family.toUpper();
    const QString f = otherFamily.toUpper();
    const QString joined = a + f;
    if (joined.contains(QLatin1String("0X8202_VEXA")) || joined.contains(QLatin1String("0X8203_VEXA")))
        return f.section(QLatin1Char('_'), 0, 0) == a.section(QLatin1Char('_'), 0, 0);
    return false;
}

// With SystemDrive set to "C:", "%SystemDrive%/Drivers/" becomes "C:\DRIVERS". A variable without
// a value is replaced by nothing.
void CProduct::normalizeWindowsPath(QString &path, QHash<QString, QString> &environment)
{
    static const char *const kVariables[][2] = {
        {"%systemroot%", "SystemRoot"},
        {"%systemdrive%", "SystemDrive"},
        {"%programfiles(x86)%", "ProgramFiles(x86)"},
        {"%programfiles%", "ProgramFiles"},
    };
    for (const auto &variable : kVariables) {
        // operator[] adds a missing name with an empty value.
        const QString value = environment[QString::fromLatin1(variable[1])];
        path.replace(QString::fromLatin1(variable[0]), value, Qt::CaseInsensitive);
    }
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Needs the slashes converted first, so that a final "/" is dropped too; only one separator is
    // removed.
    if (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    path = path.toUpper();
}
