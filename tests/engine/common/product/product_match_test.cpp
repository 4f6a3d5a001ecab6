/*
 * Checks when two products count as the same, how Windows paths are normalised with environment
 * values, and which tool name pairs the class lists. A match case starts from a plain description
 * with defaults, changes a few fields through a lambda and turns it into a product. The comparison
 * depends on the side: an empty platform matches as right operand but not as left one. The family
 * check can also switch off path comparison on the object it is called on, so products are built
 * afresh rather than shared between cases.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/common/product/product.h"
#include "engine/global/global.h"

namespace {

using L = QStringList;

// Two default objects describe matching products, so a case names only the fields it changes and a
// mismatch can come from nothing else.
struct SP {
    int type = 1;
    // Different subtypes match just for certain pairs: 6 with 7, 12 with 52 or 55, and 61 with 62.
    // Sharing a partner is not enough, since 52 and 55 do not match each other.
    int subtype = 8;
    // Compared without regard to case. If one side is empty there is no match, but two empty ones
    // match, and a null QString counts as empty.
    QString family = "fam";
    // Case matters here, "ia64" is not "IA64". An empty value matches when it stands on the right,
    // not when it stands on the left.
    QString platform;
    // One common entry is enough, {"a","b"} matches {"c","b"}, and case matters. Two empty lists
    // match, but a list on one side only does not.
    QStringList paths;
    // Normally one name shared with the other side's family or alternates is enough. For type 5
    // subtype 46 and type 2 subtype 45 the whole lists must hold the same names, in any order or
    // case; then differing paths do no harm and equal paths do not help.
    QStringList alts;
    // A shared ROM makes up for differing paths, ignoring case. For subtype 3 without family the
    // rows fit a lookup of the right side's first ROM in the left list: "P02" is in {"p01","p02"},
    // but "p02" is not in {"p01"}, although "p01" is on both sides.
    QStringList roms;
    // False on either side is enough to leave the paths out.
    bool comparePaths = true;

    CProduct make() const
    {
        CProduct p(type, subtype, "Firmware");
        p.family = family;
        p.platform = platform;
        p.pathlist = paths;
        p.alternatefamilies = alts;
        p.romlist = roms;
        p.comparePaths = comparePaths;
        return p;
    }
};

// Works on a new default object and returns it by value, so no change leaks from one case into the
// next.
SP with(std::function<void(SP &)> f)
{
    SP p;
    f(p);
    return p;
}

struct SPair {
    const char *what;
    SP a;
    SP b;
    bool equal;
};

class ProductMatch : public ::testing::Test
{
protected:
    // The flag is global to the process. If it stayed set, later tests would ignore paths and rows
    // such as "paths differ" would wrongly match.
    void TearDown() override { CGlobal::g_tarselMode = false; }
};

} // namespace

TEST_F(ProductMatch, PairTable)
{
    // Rows are checked in one direction, a == b, so a rule that depends on the side needs a second
    // row with the operands swapped.
    const SPair pairs[] = {
        {"same", SP(), SP(), true},
        {"type differs", SP(), with([](SP &p) { p.type = 2; }), false},
        {"subtype differs", SP(), with([](SP &p) { p.subtype = 9; }), false},
        {"subtypes 6 and 7", with([](SP &p) { p.subtype = 6; }), with([](SP &p) { p.subtype = 7; }), true},
        {"subtypes 7 and 6", with([](SP &p) { p.subtype = 7; }), with([](SP &p) { p.subtype = 6; }), true},
        {"subtypes 12 and 52", with([](SP &p) { p.subtype = 12; }), with([](SP &p) { p.subtype = 52; }), true},
        {"subtypes 55 and 12", with([](SP &p) { p.subtype = 55; }), with([](SP &p) { p.subtype = 12; }), true},
        {"subtypes 61 and 62", with([](SP &p) { p.subtype = 61; }), with([](SP &p) { p.subtype = 62; }), true},
        {"subtypes 52 and 55", with([](SP &p) { p.subtype = 52; }), with([](SP &p) { p.subtype = 55; }), false},
        // array controllers without family: the ROMs decide
        {"array ROM found in other case",
         with([](SP &p) { p.subtype = 3; p.family = ""; p.roms = L{"p01", "p02"}; }),
         with([](SP &p) { p.subtype = 3; p.family = ""; p.roms = L{"P02", "zz"}; p.paths = L{"x"}; }), true},
        {"array ROM missing",
         with([](SP &p) { p.subtype = 3; p.family = ""; p.roms = L{"p01"}; }),
         with([](SP &p) { p.subtype = 3; p.family = ""; p.roms = L{"p02", "p01"}; }), false},
        {"array without other ROMs goes on",
         with([](SP &p) { p.subtype = 3; p.family = ""; p.roms = L{"p01"}; }),
         with([](SP &p) { p.subtype = 3; p.family = ""; }), true},
        // families
        {"families differ in case", with([](SP &p) { p.family = "Fam"; }), with([](SP &p) { p.family = "FAM"; }), true},
        {"families differ", SP(), with([](SP &p) { p.family = "other"; }), false},
        {"own family empty", with([](SP &p) { p.family = ""; }), SP(), false},
        {"other family empty", SP(), with([](SP &p) { p.family = ""; }), false},
        {"both families empty", with([](SP &p) { p.family = ""; }), with([](SP &p) { p.family = QString(); }), true},
        {"own family among other's alternates", SP(), with([](SP &p) { p.family = "x"; p.alts = L{"FAM"}; }), true},
        {"other's family among own alternates", with([](SP &p) { p.alts = L{"X"}; }), with([](SP &p) { p.family = "x"; }), true},
        {"alternates overlap", with([](SP &p) { p.alts = L{"a", "B"}; }), with([](SP &p) { p.family = "x"; p.alts = L{"b"}; }), true},
        {"management processor ids",
         with([](SP &p) { p.family = "0x8202_vexa4"; }), with([](SP &p) { p.family = "0x8202_other"; }), true},
        {"management processor ids differ",
         with([](SP &p) { p.family = "0x8202_vexa4"; }), with([](SP &p) { p.family = "0x8203_vexa4"; }), false},
        {"kmod package ends with family",
         with([](SP &p) { p.family = "kmod-zeph-foo"; }), with([](SP &p) { p.family = "FOO"; }), true},
        {"kmp package holds family and dash",
         with([](SP &p) { p.family = "zeph-kmp-foo-default"; }), with([](SP &p) { p.family = "foo"; }), true},
        {"kmod package without the family",
         with([](SP &p) { p.family = "kmod-zeph-foo"; }), with([](SP &p) { p.family = "bar"; }), false},
        {"kmod without maker prefix",
         with([](SP &p) { p.family = "kmod-foo"; }), with([](SP &p) { p.family = "foo"; }), false},
        {"tool under two names, paths differ",
         with([](SP &p) { p.family = "tdl.exe"; p.paths = L{"a"}; }),
         with([](SP &p) { p.family = "ZephTdl.exe"; p.paths = L{"b"}; }), true},
        {"tool under two names, reversed",
         with([](SP &p) { p.family = "zepharraydiagcli.exe"; p.paths = L{"a"}; }),
         with([](SP &p) { p.family = "arraydiagcli.exe"; p.paths = L{"b"}; }), true},
        // platform
        {"other platform empty", with([](SP &p) { p.platform = "IA64"; }), SP(), true},
        {"own platform empty", SP(), with([](SP &p) { p.platform = "IA64"; }), false},
        {"platform differs in case", with([](SP &p) { p.platform = "ia64"; }), with([](SP &p) { p.platform = "IA64"; }), false},
        // paths and ROMs
        {"shared path", with([](SP &p) { p.paths = L{"a", "b"}; }), with([](SP &p) { p.paths = L{"c", "b"}; }), true},
        {"paths differ", with([](SP &p) { p.paths = L{"a"}; }), with([](SP &p) { p.paths = L{"b"}; }), false},
        {"paths differ in case", with([](SP &p) { p.paths = L{"a"}; }), with([](SP &p) { p.paths = L{"A"}; }), false},
        {"one side without paths", with([](SP &p) { p.paths = L{"a"}; }), SP(), false},
        {"ROM shared in other case", with([](SP &p) { p.paths = L{"a"}; p.roms = L{"r1"}; }),
         with([](SP &p) { p.paths = L{"b"}; p.roms = L{"R1"}; }), true},
        {"own paths not compared", with([](SP &p) { p.paths = L{"a"}; p.comparePaths = false; }),
         with([](SP &p) { p.paths = L{"b"}; }), true},
        {"other's paths not compared", with([](SP &p) { p.paths = L{"a"}; }),
         with([](SP &p) { p.paths = L{"b"}; p.comparePaths = false; }), true},
        // VMware bundles
        {"software bundles, same names in other order and case",
         with([](SP &p) { p.type = 5; p.subtype = 46; p.alts = L{"fam", "Net", "storage"}; p.paths = L{"a"}; }),
         with([](SP &p) { p.type = 5; p.subtype = 46; p.alts = L{"STORAGE", "fam", "net"}; p.paths = L{"b"}; }), true},
        {"software bundles, one name more",
         with([](SP &p) { p.type = 5; p.subtype = 46; p.alts = L{"fam", "net"}; p.paths = L{"a"}; }),
         with([](SP &p) { p.type = 5; p.subtype = 46; p.alts = L{"fam", "net", "x"}; p.paths = L{"a"}; }), false},
        {"driver bundles, same length other names",
         with([](SP &p) { p.type = 2; p.subtype = 45; p.alts = L{"fam", "a"}; p.paths = L{"p"}; }),
         with([](SP &p) { p.type = 2; p.subtype = 45; p.alts = L{"fam", "b"}; p.paths = L{"p"}; }), false},
        {"bundle without alternates uses paths",
         with([](SP &p) { p.type = 2; p.subtype = 45; p.paths = L{"p"}; }),
         with([](SP &p) { p.type = 2; p.subtype = 45; p.paths = L{"p"}; }), true},
    };
    for (const SPair &c : pairs) {
        // Not const, because comparing can clear comparePaths on the left operand; the right
        // operand can be const.
        CProduct a = c.a.make();
        const CProduct b = c.b.make();
        EXPECT_EQ(a == b, c.equal) << c.what;
    }
}

TEST_F(ProductMatch, ToolNamesClearPathComparison)
{
    CProduct a = with([](SP &p) { p.family = "tdl"; p.paths = L{"a"}; }).make();
    CProduct b = with([](SP &p) { p.family = "zephtdl"; p.paths = L{"b"}; }).make();
    // The names joined, "tdlzephtdl", are an entry of the tool list. The call records this by
    // clearing the flag on a, the object it is called on, and leaves its argument b alone.
    EXPECT_TRUE(a.isSameFamily(b));
    EXPECT_FALSE(a.comparePaths);
    EXPECT_TRUE(b.comparePaths);

    // From then on the paths are left out, also against a third product.
    CProduct c = with([](SP &p) { p.family = "tdl"; p.paths = L{"c"}; }).make();
    EXPECT_TRUE(a == c);

    // The short name twice is no pair of the list.
    CProduct d = with([](SP &p) { p.family = "tdl.exe"; }).make();
    CProduct e = with([](SP &p) { p.family = "zephtdl"; }).make();
    // One name has ".exe" and the other has not, and "tdl.exezephtdl" is no entry of the list, so
    // the flag stays set too.
    EXPECT_FALSE(d.isSameFamily(e));
    EXPECT_TRUE(d.comparePaths);
}

TEST_F(ProductMatch, ServiceHostedModeIgnoresPaths)
{
    CProduct a = with([](SP &p) { p.paths = L{"a"}; }).make();
    const CProduct b = with([](SP &p) { p.paths = L{"b"}; }).make();
    // Shows first that the paths alone keep the two apart, so the match below is due to the flag.
    EXPECT_FALSE(a == b);
    CGlobal::g_tarselMode = true;
    EXPECT_TRUE(a == b);
    const CProduct other = with([](SP &p) { p.family = "other"; }).make();
    // The mode drops the path check only; a different family still separates the products.
    EXPECT_FALSE(a == other);
}

TEST_F(ProductMatch, InequalityTradesOperandsAndChangesNothing)
{
    CProduct a = with([](SP &p) { p.platform = "IA64"; }).make();
    CProduct b = SP().make();
    // Both == and != are true for this pair, so neither may be replaced by the negation of the
    // other.
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != b); // = !(b == a), and b's empty platform differs from "IA64"
    EXPECT_FALSE(b != a);

    CProduct c = with([](SP &p) { p.family = "tdl.exe"; p.paths = L{"a"}; }).make();
    const CProduct d = with([](SP &p) { p.family = "zephtdl.exe"; p.paths = L{"b"}; }).make();
    EXPECT_FALSE(c != d);
    // The tool names match here as well, yet neither flag changes, unlike after a direct
    // isSameFamily call.
    EXPECT_TRUE(c.comparePaths);
    EXPECT_TRUE(d.comparePaths);
}

TEST(ProductWindowsPath, Normalise)
{
    // Passed to each call and possibly extended by it, so it is shared by all cases and inspected
    // after the loop.
    QHash<QString, QString> env{{"SystemRoot", "C:\\Windows"}, {"ProgramFiles", "C:\\Program Files"},
                                {"ProgramFiles(x86)", "C:\\Program Files (x86)"}};
    // Variable names are found in any case, slashes become backslashes, the result is upper-cased
    // and one trailing backslash goes: with two at the end, one remains.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"%SystemRoot%/System32/drivers/", "C:\\WINDOWS\\SYSTEM32\\DRIVERS"},
        {"%programFILES(x86)%/tool", "C:\\PROGRAM FILES (X86)\\TOOL"},
        {"%ProgramFiles%\\tool\\\\", "C:\\PROGRAM FILES\\TOOL\\"},
        {"%systemdrive%/x", "\\X"},
        {"/", ""},
        {"", ""},
        {"a/%systemroot%/b/%SYSTEMROOT%", "A\\C:\\WINDOWS\\B\\C:\\WINDOWS"},
    };
    for (const auto &c : cases) {
        QString path = c.in;
        CProduct::normalizeWindowsPath(path, env);
        EXPECT_EQ(path, QString(c.out)) << c.in;
    }
    // A missing name is added with an empty value.
    ASSERT_TRUE(env.contains("SystemDrive"));
    // The path said %systemdrive%, but the new key is spelled "SystemDrive"; QHash keys are
    // case-sensitive.
    EXPECT_TRUE(env.value("SystemDrive").isEmpty());
    // Upper-casing touches the path only, not the stored values.
    EXPECT_EQ(env.value("SystemRoot"), "C:\\Windows");
}

TEST(ProductToolList, Entries)
{
    // Each entry is two names glued together, short one first. The pair table shows that the
    // reversed operand order matches as well.
    EXPECT_EQ(CProduct::m_multipleSwkeySupportedList,
              QStringList({"tdl.exezephtdl.exe", "tdlzephtdl", "arraydiagcli.exezepharraydiagcli.exe"}));
}
