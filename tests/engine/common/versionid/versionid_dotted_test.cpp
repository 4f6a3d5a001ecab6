/*
 * Checks the classes that read dotted versions: the major/minor base, the switch reading and the
 * two GPU readings. Each text is turned into up to six numbers, some word fields and a revision
 * character, and one shared table format and checker serve all four classes. The readings tables
 * record partial results too, since a failed reading keeps the numbers it got before it stopped.
 * The order tables then show which of these parts decides a comparison, and the consistency tests
 * mix valid, invalid and wildcard texts.
 */
#include "engine/common/versionid/majorminorversionid.h"
#include "engine/common/versionid/switchversionid.h"

#include "versionid_testutil.h"

#include <memory>

using vtest::Order;

namespace {

// Expected reading of a dotted text.
struct Dotted
{
    const char *text;
    bool valid;
    const char *version; // the kept version text
    // Numbers in the order they stand in the text: "1.2.3.4.5.6" fills them with 1 to 6. A part
    // that wasn't reached, or that holds a word, is expected as 0.
    int major, minor, subMinor, pass1, pass2, pass3;
    ushort revision;
    // The word fields default to empty, so a row for a purely numeric text can end at the
    // revision.
    const char *majorText = "";
    const char *minorText = "";
    const char *switchText = "";
};

// Takes the base class by reference, so the same checks serve the switch and GPU classes. The
// switch text has no getter here and is checked by the caller.
void expectDotted(const CMajorMinorVersionID &v, const Dotted &d)
{
    SCOPED_TRACE(QStringLiteral("\"%1\"").arg(QString::fromUtf8(d.text)).toStdString());
    EXPECT_EQ(v.isValid(), d.valid);
    EXPECT_EQ(v.versionText(), QString::fromUtf8(d.version));
    EXPECT_EQ(v.getMajor(), d.major);
    EXPECT_EQ(v.getMinor(), d.minor);
    EXPECT_EQ(v.getSubMinor(), d.subMinor);
    EXPECT_EQ(v.getPass1(), d.pass1);
    EXPECT_EQ(v.getPass2(), d.pass2);
    EXPECT_EQ(v.getPass3(), d.pass3);
    EXPECT_EQ(v.revision().unicode(), d.revision);
    EXPECT_EQ(v.majorText(), QString::fromUtf8(d.majorText));
    EXPECT_EQ(v.minorText(), QString::fromUtf8(d.minorText));
    // hasText() must be true as soon as one of the three word fields is filled, so it is worked
    // out from the row and needs no column of its own.
    const bool anyText = *d.majorText || *d.minorText || *d.switchText;
    EXPECT_EQ(v.hasText(), anyText);
}

template <class T>
void expectReadings(const std::vector<Dotted> &table)
{
    for (const Dotted &d : table) {
        const T v{QString::fromUtf8(d.text)};
        expectDotted(v, d);
        const CMajorMinorVersionID *base = &v;
        // For a plain CMajorMinorVersionID the cast gives null and the switch text is skipped,
        // which lets one template cover every class under test.
        if (auto *s = dynamic_cast<const CSwitchVersionID *>(base)) {
            EXPECT_EQ(s->switchText(), QString::fromUtf8(d.switchText)) << d.text;
        }
    }
}

// The two stand for different outcomes: a blank means the revision was read and no letter was
// found, NUL that it was never set, as for hexadecimal and wildcard texts. The difference shows in
// comparisons that include the revision.
const ushort NUL = 0;
const ushort BL = ' ';

} // namespace

TEST(MajorMinorVersionID, Readings)
{
    // An empty field ends the reading without failing, so "1..3" is valid with Major 1 and the 3
    // unread. A seventh number is ignored, and "custom" in any case ends the reading as valid. A
    // number too large for an int is kept as a word with Major 0, as in "99999999999.1", but a 0x
    // text has no such way out: 0x7FFFFFFF is the largest accepted and 0x80000000 is invalid. One
    // revision letter may follow a blank; two make the text invalid.
    expectReadings<CMajorMinorVersionID>({
        {"1.2.3", true, "1.2.3", 1, 2, 3, 0, 0, 0, BL},
        {"1.2.3.4.5.6 B", true, "1.2.3.4.5.6 B", 1, 2, 3, 4, 5, 6, 'B'},
        {"1.2.3-4.5.6", true, "1.2.3-4.5.6", 1, 2, 3, 4, 5, 6, BL},
        {"1.2.3_4.5.6", true, "1.2.3_4.5.6", 1, 2, 3, 4, 5, 6, BL},
        {"1.2.3.4.5.6.7", true, "1.2.3.4.5.6.7", 1, 2, 3, 4, 5, 6, BL},
        // R = 3.4-5 holds "-", and its field 0 (3.4) is no integer.
        {"1.2.3.4-5", false, "", 1, 2, 0, 0, 0, 0, NUL},
        {"1.2.3.custom", true, "1.2.3.custom", 1, 2, 3, 0, 0, 0, BL},
        {"1.2.3.xCUSTOMy", true, "1.2.3.xCUSTOMy", 1, 2, 3, 0, 0, 0, BL},
        {"1.2.3.4.x", false, "", 1, 2, 3, 4, 0, 0, NUL},
        {"1..3", true, "1..3", 1, 0, 0, 0, 0, 0, BL},
        {"2.10 AB", false, "", 2, 10, 0, 0, 0, 0, NUL},
        {"1.2 ", true, "1.2 ", 1, 2, 0, 0, 0, 0, BL},
        {"A1.B2", true, "A1.B2", 0, 0, 0, 0, 0, 0, BL, "A1", "B2"},
        {"A-1.2", false, "", 0, 0, 0, 0, 0, 0, NUL},
        {"1.x-y", false, "", 1, 0, 0, 0, 0, 0, NUL},
        {"1.-2", true, "1.-2", 1, -2, 0, 0, 0, 0, BL},
        {"0x1F", true, "0x1F", 31, 0, 0, 0, 0, 0, NUL},
        {"0X1f", true, "0X1f", 31, 0, 0, 0, 0, 0, NUL},
        {"0x7FFFFFFF", true, "0x7FFFFFFF", 2147483647, 0, 0, 0, 0, 0, NUL},
        {"0x80000000", false, "", 0, 0, 0, 0, 0, 0, NUL},
        {"0x", false, "", 0, 0, 0, 0, 0, 0, NUL},
        {"0xZZ", false, "", 0, 0, 0, 0, 0, 0, NUL},
        {"*", true, "*", 0, 0, 0, 0, 0, 0, NUL},
        {"1.*", true, "1.*", 0, 0, 0, 0, 0, 0, NUL},
        {"", false, "", 0, 0, 0, 0, 0, 0, NUL},
        {" 1.2", false, "", 0, 0, 0, 0, 0, 0, NUL},
        {"99999999999.1", true, "99999999999.1", 0, 1, 0, 0, 0, 0, BL, "99999999999"},
        // A word is letters and digits only, a line end after them included.
        {"A1\n.2", false, "", 0, 0, 0, 0, 0, 0, NUL},
        {"1.B2\n", false, "", 1, 0, 0, 0, 0, 0, NUL},
        // Surrounding white space is allowed around a number.
        {"1\n.2", true, "1\n.2", 1, 2, 0, 0, 0, 0, BL},
    });
}

TEST(MajorMinorVersionID, CloneAndClassName)
{
    const CMajorMinorVersionID v(QStringLiteral("1.2.3 B"));
    std::unique_ptr<CVersionID> c(v.clone());
    EXPECT_EQ(c->className(), QStringLiteral("CMajorMinorVersionID"));
    EXPECT_EQ(c->versionText(), v.versionText());
    // Compared with the revision included, so the B must survive the copy.
    EXPECT_EQ(c->compare(&v, true), 0);
    // An invalid object keeps no text, so its clone is invalid too.
    const CMajorMinorVersionID bad(QStringLiteral("2.10 AB"));
    std::unique_ptr<CVersionID> cb(bad.clone());
    EXPECT_FALSE(cb->isValid());
}

// Each number is compared before the word beside it. "A1" and "0" both have Major 0, so the words
// decide, and "A1" is greater than the empty one. Words compare as text, which puts "B" after
// "A10". 0x10 is 16, so that pair differs in nothing but the revision character.
const std::vector<Order> kMajorMinorOrders = {
    {"1.10", "1.9", 1},
    {"1.2.3", "1.2.3 B", -1, true},
    {"1.2.3", "1.2.3 B", 0, false},
    {"A1", "1", -1},   // Major 0 against 1
    {"A1", "0", 1},    // the empty major text orders first
    {"B", "A10", 1},   // text order
    {"A1.B2", "A1.B3", -1},
    {"0x10", "16", 0, false},
    {"0x10", "16", -1, true}, // NUL against blank
    {"1.2.3.4.5.6", "1.2.3.4.5.7", -1},
    {"2.0", "1.*", 0},
    {"5", "*", 0},
    // A wildcard matches from either side; a wildcard on the left used to
    // count as all zeros and order before 2.0 while 2.0 against it was equal.
    {"*", "2.0", 0},
    {"1.*", "0.5", 0},
};

TEST(MajorMinorVersionID, Orders)
{
    vtest::expectOrders<CMajorMinorVersionID>(kMajorMinorOrders);
}

TEST(MajorMinorVersionID, ConsistentOrder)
{
    // The extra texts add invalid, negative and very large versions, whose partial readings must
    // still fit into the order.
    const QStringList texts = vtest::textsOf(
        kMajorMinorOrders, {"", "2.10 AB", "1.2.3.4-5", "A1.B2 c", "-1", "0x7FFFFFFF", "1..3"});
    vtest::expectConsistentOrder<CMajorMinorVersionID>(texts, false);
    // Run both ways because the revision changes which texts are equal: "0x10" and "16" tie
    // without it and are ordered with it.
    vtest::expectConsistentOrder<CMajorMinorVersionID>(texts, true);
}

TEST(SwitchVersionID, Readings)
{
    // Letters after the third number go to the minor text, so "7.1.2a" gives SubMinor 2 and "a".
    // For "5.0.1(2b)" the b is kept, but the 2 shows up in none of the numbers. A word in fourth
    // place goes to the switch text and leaves Pass1 at 0, while the number after it still lands
    // in Pass2, as "8.3.1.R5.2" shows.
    expectReadings<CSwitchVersionID>({
        {"7.1.2a", true, "7.1.2a", 7, 1, 2, 0, 0, 0, BL, "", "a"},
        {"5.0.1(2b)", true, "5.0.1(2b)", 5, 0, 1, 0, 0, 0, BL, "", "b"},
        {"8.3.1.5", true, "8.3.1.5", 8, 3, 1, 5, 0, 0, BL},
        {"8.3.1.5.6.7", true, "8.3.1.5.6.7", 8, 3, 1, 5, 6, 7, BL},
        {"8.3.1.R5", true, "8.3.1.R5", 8, 3, 1, 0, 0, 0, BL, "", "", "R5"},
        {"8.3.1.R5.2", true, "8.3.1.R5.2", 8, 3, 1, 0, 2, 0, BL, "", "", "R5"},
        {"8.3.1.R5\n", false, "", 8, 3, 1, 0, 0, 0, NUL},
        {"8.3.1-5-9", true, "8.3.1-5-9", 8, 3, 1, 5, 0, 0, BL},
        {"8.3.1_5", true, "8.3.1_5", 8, 3, 1, 5, 0, 0, BL},
        // Invalid by the dotted reading too ("Pass2"), which left no text.
        {"8.3.1-5.x", false, "", 8, 3, 1, 5, 0, 0, NUL},
        // Valid by the dotted reading, which keeps the text; invalid here.
        {"1.2.3.custom+", false, "1.2.3.custom+", 1, 2, 3, 0, 0, 0, BL},
        {"8.3.1 A", true, "8.3.1 A", 8, 3, 1, 0, 0, 0, 'A'},
        {"0x1F", true, "0x1F", 31, 0, 0, 0, 0, 0, NUL},
        {"1.*", true, "1.*", 0, 0, 0, 0, 0, 0, NUL},
        {"", false, "", 0, 0, 0, 0, 0, 0, NUL},
    });
}

// "A.1" comes before "B.0" because the major words differ before the minor numbers are looked at.
// Pass1 compares as a number, so 5 is below 10, whereas R5 and R6 both have Pass1 at 0 and are
// told apart by the switch text.
const std::vector<Order> kSwitchOrders = {
    {"7.1.2a", "7.1.2b", -1},  // minor texts
    {"7.1.2", "7.1.2a", -1},   // the empty minor text first
    {"8.3.1 A", "8.3.1 B", -1, true},
    {"8.3.1 A", "8.3.1 B", 0, false},
    {"8.3.1.5", "8.3.1.10", -1},
    {"8.3.1.R5", "8.3.1.R6", -1},
    {"7.1.3", "7.1.2a", 1},    // SubMinor before the minor text
    {"5.0.1(2b)", "5.0.1(2c)", -1},
    {"A.1", "B.0", -1},
    {"*", "7.1.2a", 0},
    {"7.1.2a", "7.*", 0},
};

TEST(SwitchVersionID, Orders)
{
    vtest::expectOrders<CSwitchVersionID>(kSwitchOrders);
    vtest::expectConsistentOrder<CSwitchVersionID>(vtest::textsOf(kSwitchOrders, {"", "8.3.1-5.x"}),
                                                   true);
}

TEST(GPUVersionID, Readings)
{
    // In "86.04.5A.00.01" the third field splits into SubMinor 5 and minor text "A", and the last
    // two fields become Pass1 0 and Pass2 1. Dashes and underscores separate like dots, so "1-2_3"
    // reads as 1, 2, 3.
    expectReadings<CGPUVersionID>({
        {"86.04.5A.00.01", true, "86.04.5A.00.01", 86, 4, 5, 0, 1, 0, BL, "", "A"},
        // Valid although the switch reading of the same text failed.
        {"1-2_3", true, "1-2_3", 1, 2, 3, 0, 0, 0, NUL},
        {"1.x.3", true, "1.x.3", 1, 0, 0, 0, 0, 0, BL, "", "x"},
        {"1.2.3.4.5.6.7", true, "1.2.3.4.5.6.7", 1, 2, 3, 4, 5, 6, BL},
        {"", false, "", 0, 0, 0, 0, 0, 0, NUL},
        // Nothing left to read after the letters: invalid, the rest as the
        // switch reading left it.
        {"abc", false, "abc", 0, 0, 0, 0, 0, 0, BL, "abc"},
    });
}

TEST(GPUHEXADecimalVersionID, Readings)
{
    // A minor field with letters is read in base 16: "0a" gives 10 and "FF" gives 15 * 16 + 15 =
    // 255. Digits alone stay decimal, so "10" is ten, not sixteen. "zz" is no hexadecimal number,
    // and the 3 after it ends up in Minor, leaving SubMinor at 0.
    expectReadings<CGPUHEXADecimalVersionID>({
        {"1.0a.3", true, "1.0a.3", 1, 10, 3, 0, 0, 0, BL, "", "0a"},
        {"1.10.3", true, "1.10.3", 1, 10, 3, 0, 0, 0, BL},
        {"1.FF.2", true, "1.FF.2", 1, 255, 2, 0, 0, 0, BL, "", "FF"},
        {"1.zz.3", true, "1.zz.3", 1, 3, 0, 0, 0, 0, BL, "", "zz"},
        {"", false, "", 0, 0, 0, 0, 0, 0, NUL},
    });
}

TEST(GPUVersionID, OrdersAndClass)
{
    vtest::expectOrders<CGPUVersionID>({
        {"86.04.5A.00.01", "86.04.5B.00.01", -1},
        {"86.04.5A.00.01", "86.04.5A.00.02", -1},
        {"1-2_3", "1.2.4", -1},
        {"2.0", "*", 0},
    });
    // "0a" counts as 10 and so beats 9. In the second pair all the numbers are equal, 255 and 2,
    // so the kept letters "FF" against an empty text decide.
    vtest::expectOrders<CGPUHEXADecimalVersionID>({
        {"1.0a.3", "1.9.3", 1},
        {"1.FF.2", "1.255.2", 1}, // the letters of the switch reading take part
    });

    const CGPUVersionID gpu(QStringLiteral("86.04.5A.00.01"));
    const CGPUHEXADecimalVersionID hex(QStringLiteral("1.FF.2"));
    const CSwitchVersionID sw(QStringLiteral("8.3.1"));
    // The casts give the three addresses one common type, without which the braced list has no
    // element type to deduce.
    for (const CVersionID *v : {static_cast<const CVersionID *>(&gpu),
                                static_cast<const CVersionID *>(&hex),
                                static_cast<const CVersionID *>(&sw)}) {
        EXPECT_EQ(v->className(), QStringLiteral("CMajorMinorVersionID"));
        std::unique_ptr<CVersionID> c(v->clone());
        // All three classes share one class name, so the type check is what proves that clone()
        // keeps the subclass.
        EXPECT_EQ(typeid(*c), typeid(*v));
        EXPECT_EQ(c->versionText(), v->versionText());
        EXPECT_EQ(c->compare(v, true), 0);
    }
}
