/*
 * Checks how dependency text turns into SCapability records, first one line at a time and then as
 * whole blocks of Debian relation fields. parseCapabilityLine reports through its return value
 * whether a line gives a record and fills the caller's object, so the tests look at the fields
 * only after a true result. parseDebRelationFields returns a list, which is compared in order. The
 * cases also fix what gives no record at all, such as blank lines, a lone "kernel" or separators
 * with nothing between them.
 */
#include <gtest/gtest.h>

#include "engine/baseline/capabilities/capability.h"

namespace {

// One input line with its expected record. When produces is false the four strings after it are
// placeholders that are not compared.
struct LineCase
{
    const char *line;
    const char *source;     // first command of the list
    bool produces;
    const char *name;
    const char *type;
    const char *version;
    const char *compareType;
};

// Two-character operators have to be tried before their single characters: splitting "mypkg >=
// 2:1.4-3" at "=" would leave the name "mypkg >". In "a = b > c" the ">" wins although "=" stands
// further left, which gives the name "a = b" and the version "c".
const LineCase kLineCases[] = {
    // libraries and files keep the whole line, operators included
    {"libc.so.6(GLIBC_2.2.5)(64bit)", "", true, "libc.so.6(GLIBC_2.2.5)(64bit)", "library", "*", "NA"},
    {"libfoo.so >= 1.0", "", true, "libfoo.so >= 1.0", "library", "*", "NA"},
    {"/bin/sh", "", true, "/bin/sh", "file", "*", "NA"},
    {"a/b = 1", "", true, "a/b = 1", "file", "*", "NA"},
    // packages: the first operator of the list order that occurs splits the line
    {"config(mypkg) = 1.0-1", "", true, "config(mypkg)", "package", "1.0-1", "EQ"},
    {"mypkg >= 2:1.4-3", "", true, "mypkg", "package", "2:1.4-3", "GTE"},
    {"a>=b>=c", "", true, "a", "package", "b>=c", "GTE"},
    {"rpmlib(PayloadIsXz) <= 5.2-1", "", true, "rpmlib(PayloadIsXz)", "package", "5.2-1", "LTE"},
    {"mypkg > 1", "", true, "mypkg", "package", "1", "GT"},
    {"mypkg < 1", "", true, "mypkg", "package", "1", "LT"},
    {"a = b > c", "", true, "a = b", "package", "c", "GT"},
    {"mypkg", "", true, "mypkg", "package", "*", "NA"},
    {"\t  mypkg >= 1 \r\n", "", true, "mypkg", "package", "1", "GTE"},
    {"None", "", true, "None", "package", "*", "NA"},
    {"Kernel", "", true, "Kernel", "package", "*", "NA"},
    {"kernel-default >= 4.12", "rpm -qpR - < 'x.rpm'", true, "kernel-default", "package", "4.12", "GTE"},
    // lines that give nothing
    {"", "", false, "", "", "", ""},
    {" \t ", "", false, "", "", "", ""},
    {"(none)", "", false, "", "", "", ""},
    {"nonexistent-tool", "", false, "", "", "", ""},
    {"kernel", "", false, "", "", "", ""},
    {"  kernel\t", "", false, "", "", "", ""},
    // source packages drop every line naming the kernel, in any case
    {"kernel-default >= 4.12", "rpm -qpR - < 'drv.SRC.RPM'", false, "", "", "", ""},
    {"KERNEL-syms", "x.src.rpm", false, "", "", "", ""},
    {"mypkg", "x.src.rpm", true, "mypkg", "package", "*", "NA"},
};

TEST(CapabilityLine, GrammarTable)
{
    for (const LineCase &c : kLineCases) {
        SCapability capability;
        // Filled beforehand so that the check below can tell a cleared field from one that was not
        // touched.
        capability.componentFileName = QStringLiteral("kept");
        const bool produced = parseCapabilityLine(QByteArray(c.line), QString::fromUtf8(c.source),
                                                  QStringLiteral("src.rpm"), capability);
        // A mismatch ends the test here, because the field checks below mean nothing when the
        // wrong branch was taken.
        ASSERT_EQ(produced, c.produces) << c.line << " / " << c.source;
        if (!produced)
            continue;
        EXPECT_TRUE(capability.componentFileName.isEmpty()) << c.line;
        EXPECT_EQ(capability.name.toStdString(), c.name) << c.line;
        EXPECT_EQ(capability.type.toStdString(), c.type) << c.line;
        EXPECT_EQ(capability.version.toStdString(), c.version) << c.line;
        EXPECT_EQ(capability.compareType.toStdString(), c.compareType) << c.line;
    }
}

TEST(CapabilityLine, ReadsUpToTheFirstNulAsUtf8)
{
    SCapability capability;
    const char raw[] = "p\xc3\xa4ket >= 1\0garbage none";
    const QByteArray line(raw, sizeof raw - 1); // the NUL inside, not the one at the end
    ASSERT_TRUE(parseCapabilityLine(line, QString(), QStringLiteral("src.rpm"), capability));
    EXPECT_EQ(capability.name, QString::fromUtf8("p\xc3\xa4ket"));
    EXPECT_EQ(capability.version, QStringLiteral("1"));

    // The length is passed because the constructor would otherwise stop at the leading NUL. With
    // nothing before that NUL the line counts as empty, although "mypkg" follows.
    EXPECT_FALSE(parseCapabilityLine(QByteArray("\0mypkg", 6), QString(), QString(), capability));
}

TEST(DebRelations, SplitsFieldsEntriesAndAlternatives)
{
    // The doubled signs are strict, so "<< 2.0" gives LT and ">>1" gives GT, while the old single
    // forms include equality: "old (> 1)" gives GTE and "older (< 2)" gives LTE. Architecture and
    // build profile restrictions are dropped, but ":any" stays in the name.
    const QByteArray text("Depends: libc6 (>= 2.34), foo:any | bar (<< 2.0) [amd64] <!nocheck>,\n"
                          " baz (>>1), qux (= 1:2.3-4)\n"
                          "Pre-Depends: dpkg (>= 1.15.6~)\n"
                          "Legacy: old (> 1), older (< 2), eq(<= 3)\n");
    const QList<SCapability> caps = parseDebRelationFields(text);
    const QStringList expected = {
        "libc6|2.34|GTE", "foo:any|*|NA", "bar|2.0|LT",  "baz|1|GT",    "qux|1:2.3-4|EQ",
        "dpkg|1.15.6~|GTE", "old|1|GTE",  "older|2|LTE", "eq|3|LTE",
    };
    QStringList got;
    for (const SCapability &c : caps) {
        EXPECT_EQ(c.type, QStringLiteral("package"));
        EXPECT_TRUE(c.componentFileName.isEmpty());
        // Joining the three fields lets one list comparison cover the values, their order and the
        // number of records.
        got << c.name + '|' + c.version + '|' + c.compareType;
    }
    EXPECT_EQ(got, expected);
}

TEST(DebRelations, SingleFieldValueAndEmptyInput)
{
    // dpkg-deb -f with one field prints the bare value
    const QList<SCapability> caps =
        parseDebRelationFields("zeph-fw (= 7), firmware-zeph,\n  virtual-x\n");
    // Stops the test before at() reads past the end of a shorter list.
    ASSERT_EQ(caps.size(), 3);
    EXPECT_EQ(caps.at(0).name, QStringLiteral("zeph-fw"));
    EXPECT_EQ(caps.at(0).compareType, QStringLiteral("EQ"));
    EXPECT_EQ(caps.at(2).name, QStringLiteral("virtual-x"));

    EXPECT_TRUE(parseDebRelationFields("").isEmpty());
    // Empty entries and empty alternatives must not turn into records without a name.
    EXPECT_TRUE(parseDebRelationFields("Depends: , | ,\n").isEmpty());
}

} // namespace
