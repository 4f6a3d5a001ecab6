/*
 * Checks the two date-based classes: plain dates, and ROM versions that join a family number with
 * a date. Tables pair an input text with the validity, kept text and numbers expected after
 * construction, and further tables fix the ordering. The ROM class also writes an error to the
 * main log when it can't parse a text, so its tests run on a log fixture and check that output
 * along with the object. Cloning matters here because a clone is read again from the kept text,
 * which may differ from the input.
 */
#include "engine/common/versionid/dateversionid.h"
#include "versionid_testutil.h"

#include <memory>

using vtest::Order;

namespace {

// Expected outcome of one text. The numbers are checked even for invalid rows, since they show how
// far the reading got before it stopped.
struct DateReading
{
    const char *text;
    bool valid;
    const char *version;
    int year, month, day;
};

} // namespace

TEST(DateVersionID, Readings)
{
    // Fields are taken in the fixed order year, month, day, so "12/31/2014" gives year 12 and
    // fails. Years from 1990 to 2200 are accepted, with both ends included. A field that is no
    // number stops the reading: "2014.x.01" keeps 2014 and leaves month and day at 0. An
    // out-of-range number is still stored, as month 13 is, and a fourth field is ignored.
    const std::vector<DateReading> table = {
        {"2014/12/31", true, "2014/12/31", 2014, 12, 31},
        {"2014.12.31", true, "2014.12.31", 2014, 12, 31},
        {"2014.12", false, "2014.12", 2014, 12, 0},
        {"2014", false, "2014", 2014, 0, 0},
        {"1989.12.31", false, "1989.12.31", 1989, 12, 31},
        {"2201.01.01", false, "2201.01.01", 2201, 1, 1},
        {"1990.01.01", true, "1990.01.01", 1990, 1, 1},
        {"2200.12.31", true, "2200.12.31", 2200, 12, 31},
        {"2014.02.31", true, "2014.02.31", 2014, 2, 31}, // no calendar check
        {"2014.13.01", false, "2014.13.01", 2014, 13, 1},
        {"2014.12.32", false, "2014.12.32", 2014, 12, 32},
        {"12/31/2014", false, "12/31/2014", 12, 31, 2014},
        {"2014.12.31.5", true, "2014.12.31.5", 2014, 12, 31},
        {"2014.x.01", false, "2014.x.01", 2014, 0, 0},
        {"2014.12.x", false, "2014.12.x", 2014, 12, 0},
        {"x.12.31", false, "x.12.31", 0, 0, 0},
        {"*", false, "", 0, 0, 0},
        {"", false, "", 0, 0, 0},
    };
    for (const DateReading &d : table) {
        SCOPED_TRACE(d.text);
        const CDateVersionID v{QString::fromUtf8(d.text)};
        EXPECT_EQ(v.isValid(), d.valid);
        EXPECT_EQ(v.versionText(), QString::fromUtf8(d.version));
        EXPECT_EQ(v.getMajor(), d.year);
        EXPECT_EQ(v.getMinor(), d.month);
        EXPECT_EQ(v.getSubMinor(), d.day);
        // This class has no revision letter and no text fields, so these two hold for every row,
        // valid or not.
        EXPECT_EQ(v.revision().unicode(), 0);
        EXPECT_FALSE(v.hasText());
        EXPECT_EQ(v.className(), QStringLiteral("CDateVersionID"));
        std::unique_ptr<CVersionID> c(v.clone());
        EXPECT_EQ(c->className(), QStringLiteral("CDateVersionID"));
        EXPECT_EQ(c->isValid(), v.isValid());
    }
}

TEST(DateVersionID, Orders)
{
    // Separators and extra fields don't take part in the comparison. Year, month and day are
    // compared in that order: 2014.11.31 comes before 2014.12.01 because the month decides before
    // the day.
    const std::vector<Order> orders = {
        {"2014.12.31", "2015.01.01", -1},
        {"2014/12/31", "2014.12.31", 0},
        {"2014.12.30", "2014.12.31", -1},
        {"2014.11.31", "2014.12.01", -1},
        {"2014.12.31", "2014.12.31.5", 0},
        {"*", "2014.12.31", -1}, // "*" keeps no text here: it reads as zeros
    };
    vtest::expectOrders<CDateVersionID>(orders);
    // The added texts are invalid and read partly or wholly as zeros. They take part because
    // invalid objects must also fit into one consistent order.
    vtest::expectConsistentOrder<CDateVersionID>(vtest::textsOf(orders, {"", "2014.x.01"}), true);
}

// The fixture supplies log() and takeLogged(). The tests rely on takeLogged() handing out an entry
// once, so that each check sees just what was logged since the previous one.
class UefiRomTest : public vtest::MainLogFixture
{
};

namespace {

// Expected outcome of one ROM text. The kept version is the rebuilt form, not the input, and the
// logged part is the wording that names the failing field.
struct RomReading
{
    const char *text;
    bool valid;
    const char *version;
    bool leading;
    int familyMajor, familyMinor, year, month, day;
    const char *logged; // the logged error, or empty
};

} // namespace

TEST_F(UefiRomTest, Readings)
{
    // Logged when the text has too few fields to hold a family and a full date. The uneven double
    // spaces are part of the message and must match exactly.
    const char *const kSizes = "family Minor Family major  month date  year";
    // The date may come as month, day, year or with the year first; both are rebuilt as
    // month/day/year, so "2.10_2019_05_21" is kept as "2.10 - (05/21/2019)". A family without a
    // dot, as in "210", leaves both family numbers at 0 while the date is still read. Month 13
    // makes the object invalid but logs nothing, so an invalid object doesn't imply a log entry.
    const std::vector<RomReading> table = {
        {"2.10_05_21_2019", true, "2.10 - (05/21/2019)", false, 2, 10, 2019, 5, 21, ""},
        {"2.10_2019_05_21", true, "2.10 - (05/21/2019)", false, 2, 10, 2019, 5, 21, ""},
        {"2.10-05-21-2019", true, "2.10 - (05/21/2019)", false, 2, 10, 2019, 5, 21, ""},
        {"ROM 2.10 - (05/21/2019)", true, "ROM 2.10 - (05/21/2019)", true, 2, 10, 2019, 5, 21, ""},
        {"2.10_05_21", false, "", false, 0, 0, 0, 0, 0, kSizes},
        {"210_05_21_2019", false, "210 - (05/21/2019)", false, 0, 0, 2019, 5, 21,
         "family Minor and Family major"},
        {"2014.12.31", false, "", false, 0, 0, 0, 0, 0, kSizes},
        {"2.x_05_21_2019", false, "2.x - (05/21/2019)", false, 2, 0, 2019, 5, 21, "family Minor"},
        {"2.10_05_21_", false, "2.10 - (05/21/)", false, 0, 0, 0, 0, 0, "Empty Major"},
        {"2.10_13_01_2019", false, "2.10 - (13/01/2019)", false, 2, 10, 2019, 13, 1, ""},
        {"*", false, "", false, 0, 0, 0, 0, 0, ""},
    };
    for (const RomReading &r : table) {
        SCOPED_TRACE(r.text);
        const CUefiSystemROMVersionID v{QString::fromUtf8(r.text)};
        EXPECT_EQ(v.isValid(), r.valid);
        EXPECT_EQ(v.versionText(), QString::fromUtf8(r.version));
        EXPECT_EQ(v.hasLeadingText(), r.leading);
        EXPECT_EQ(v.familyMajor(), r.familyMajor);
        EXPECT_EQ(v.familyMinor(), r.familyMinor);
        EXPECT_EQ(v.getMajor(), r.year);
        EXPECT_EQ(v.getMinor(), r.month);
        EXPECT_EQ(v.getSubMinor(), r.day);
        const QStringList errors = takeLogged("ERROR: Unable to parse");
        if (*r.logged) {
            // Stops the test here if the count is wrong, because errors[0] is read next.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(
                QStringLiteral("ERROR: Unable to parse the %1 field of version number ").arg(r.logged)))
                << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty());
        }
    }
    // The logged text is the rewritten one.
    const CUefiSystemROMVersionID shortForm(QStringLiteral("2.10_05_21"));
    // The whole entry is compared this time: the underscores of the input appear as dashes in the
    // log.
    EXPECT_EQ(takeLogged("ERROR: Unable to parse"), QStringList{QStringLiteral(
                                "ERROR: Unable to parse the family Minor Family major  month date  "
                                "year field of version number 2.10-05-21")});
}

TEST_F(UefiRomTest, LogEntryNamesTheUnit)
{
    const CUefiSystemROMVersionID v(QStringLiteral("210_05_21_2019"));
    EXPECT_FALSE(v.isValid());
    const QStringList lines = log().split('\n');
    QStringList entries;
    for (const QString &l : lines) {
        if (l.contains(QLatin1String("ERROR: Unable to parse")))
            entries << l;
    }
    // One failed construction must log once, not once for each missing family number.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith(QLatin1String("[ERROR] :: "))) << entries[0].toStdString();
    // The start and end of the entry are fixed, and what stands between them is left open. The
    // unit tag, including its number, is part of the expected text.
    EXPECT_TRUE(entries[0].endsWith(QLatin1String(
        " :: [versionid:1133] :: ERROR: Unable to parse the family Minor and Family major field "
        "of version number 210-05-21-2019")))
        << entries[0].toStdString();
}

TEST_F(UefiRomTest, LeadingTextAndClone)
{
    CUefiSystemROMVersionID v(QStringLiteral("2.10_05_21_2019"));
    EXPECT_EQ(v.className(), QStringLiteral("CUefiSystemROMVersionID"));

    // The short form's rebuilt text has no leading word: its clone reads an
    // empty family.
    std::unique_ptr<CVersionID> bare(v.clone());
    EXPECT_FALSE(bare->isValid());
    // Taking the entry here also clears it, so the emptiness check at the end of the test covers
    // just the second clone.
    EXPECT_EQ(takeLogged("ERROR: Unable to parse").size(), 1);

    v.addLeadingText(QStringLiteral("ROM"));
    EXPECT_EQ(v.versionText(), QStringLiteral("ROM 2.10 - (05/21/2019)"));
    EXPECT_TRUE(v.hasLeadingText());
    // A second leading word is ignored, not added or swapped in, once the text has one.
    v.addLeadingText(QStringLiteral("BIOS"));
    EXPECT_EQ(v.versionText(), QStringLiteral("ROM 2.10 - (05/21/2019)"));

    // With a leading word the kept text can be read back in full, so this clone is valid and logs
    // nothing, unlike the one above.
    std::unique_ptr<CVersionID> c(v.clone());
    EXPECT_TRUE(c->isValid());
    EXPECT_EQ(c->versionText(), v.versionText());
    EXPECT_EQ(c->compare(&v, false), 0);
    EXPECT_TRUE(takeLogged("ERROR: Unable to parse").isEmpty());
}

TEST_F(UefiRomTest, Orders)
{
    // The family decides before the date, and its parts compare as numbers: 2.9 from 2030 is below
    // 2.10 from 1990 because 9 is less than 10. Within one family the order is year, month, day.
    const std::vector<Order> orders = {
        {"3.00_01_01_2015", "2.10_05_21_2019", 1}, // family first
        {"2.10_05_21_2019", "ROM 2.10 - (05/21/2019)", 0},
        {"2.10_05_21_2019", "2.10_05_22_2019", -1},
        {"2.10_05_21_2019", "2.10_06_01_2019", -1},
        {"2.10_05_21_2019", "2.10_01_01_2020", -1},
        {"2.9_12_31_2030", "2.10_01_01_1990", -1},
        {"*", "2.10_05_21_2019", -1}, // no wildcard in this class
    };
    vtest::expectOrders<CUefiSystemROMVersionID>(orders);
    vtest::expectConsistentOrder<CUefiSystemROMVersionID>(vtest::textsOf(orders, {"2.10_05_21"}),
                                                          false);
}
