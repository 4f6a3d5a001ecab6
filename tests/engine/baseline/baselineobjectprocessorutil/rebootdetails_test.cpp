/*
 * Checks how the install section of a component XML becomes the reboot_required flag and one
 * reboot row per translation. A table of install snippets is wrapped into whole trees and passed
 * to populateRebootRequiredFromMeta, which fills the flag and the rows in one call. Separate cases
 * cover a repeated install element, a null tree given directly to populateRebootDetailsFromMeta,
 * and a save and reload that must leave the source tree unchanged.
 */
#include <gtest/gtest.h>

#include "readers_testenv.h"

// reboot_required and the per-language reboot rows from the installation
// section of a component XML.

namespace {

class RebootDetails : public readertest::ReaderTest
{
protected:
    // "value/language/code" of each reboot row, in list order.
    static QStringList rows(const CHIntent &component)
    {
        QStringList out;
        bool ok = false;
        // The ok flag is ignored, so a component without reboot rows simply yields an empty list,
        // which the cases write as {}.
        for (const HSharedPtr &row : component.getHIntentList(QStringLiteral("reboot_details"), &ok))
            out << QStringLiteral("%1/%2/%3")
                       .arg(text(row, QStringLiteral("value")), text(row, QStringLiteral("language")))
                       .arg(number(row, QStringLiteral("text_hcode")));
        return out;
    }
};

// Two translations in the order en, ja; the expected rows keep that order.
const char kEnJa[] = "<reboot_details_xlate lang=\"en\">Reboot</reboot_details_xlate>"
                     "<reboot_details_xlate lang=\"ja\">JA</reboot_details_xlate>";

// Holds bare pointers into text owned elsewhere, so the strings behind the built snippets have to
// live as long as the table. The expected rows use the "value/language/code" form and are compared
// in order.
struct SRebootCase
{
    const char *name;
    const char *install;   // content of installation/install
    bool required;
    QStringList rows;
};

TEST_F(RebootDetails, RequiredFlagAndRowsFollowTheValues)
{
    // The first argument is a whole element or nothing, the second is attribute text with its
    // leading space, since it is pasted right behind the tag name. The result is a std::string
    // kept in a named local, because the table stores only its c_str().
    auto with = [](const char *required, const char *details) {
        return QStringLiteral("%1<reboot_details%2>%3</reboot_details>")
            .arg(QLatin1String(required), QLatin1String(details), QLatin1String(kEnJa))
            .toStdString();
    };
    // Flag and rows have separate sources here: "yes" sets the flag while the rows still say
    // Optional with code 9004.
    const std::string optional = with("<reboot_required value=\"yes\"/>", " value=\"Optional\"");
    const std::string yes = with("<reboot_required value=\"YES\"/>", " value=\"yEs\"");
    const std::string no = with("<reboot_required value=\"No\"/>", " value=\"no\"");
    const std::string envDep =
        with("<reboot_required value=\"true\"/>", " value=\"environment dependent\"");
    // Unknown words are not rejected. "x" sets the flag, and "Sometimes" is kept as the row's
    // value with code 9000, the same code as "No".
    const std::string other = with("<reboot_required value=\"x\"/>", " value=\"Sometimes\"");
    // From here on reboot_details has no value or an empty one, so the rows take theirs from
    // reboot_required: "true" gives Required with 9003, while "FALSE", an empty value and "NO"
    // give No with 9000.
    const std::string derivedTrue = with("<reboot_required value=\"true\"/>", "");
    const std::string derivedFalse = with("<reboot_required value=\"FALSE\"/>", "");
    const std::string derivedEmpty = with("<reboot_required value=\"\"/>", "");
    const std::string derivedNo = with("<reboot_required value=\"NO\"/>", " value=\"\"");
    // The details alone say Required, yet without a reboot_required element the flag stays false
    // and no rows are made.
    const std::string noRequired = with("", " value=\"Required\"");
    // Besides the values, the table fixes where rows end: the first translation without a lang or
    // without text stops the reading, so a valid "ja" after it is dropped while rows already made
    // stay. An element that occurs twice counts as absent: two reboot_required elements give
    // false, and two reboot_details elements give no rows although the flag is true.
    const SRebootCase cases[] = {
        {"optional", optional.c_str(), true, {"Optional/en/9004", "Optional/ja/9004"}},
        {"yes in any case", yes.c_str(), true, {"Required/en/9003", "Required/ja/9003"}},
        {"no in lower case", no.c_str(), false, {"No/en/9000", "No/ja/9000"}},
        {"environment dependent kept as written", envDep.c_str(), true,
         {"environment dependent/en/9002", "environment dependent/ja/9002"}},
        {"unknown value", other.c_str(), true, {"Sometimes/en/9000", "Sometimes/ja/9000"}},
        {"derived from true", derivedTrue.c_str(), true, {"Required/en/9003", "Required/ja/9003"}},
        {"derived from false", derivedFalse.c_str(), false, {"No/en/9000", "No/ja/9000"}},
        {"derived from empty", derivedEmpty.c_str(), false, {"No/en/9000", "No/ja/9000"}},
        // A reboot_required of "No" derives "No", in line with the flag.
        {"derived from No", derivedNo.c_str(), false, {"No/en/9000", "No/ja/9000"}},
        {"no reboot_required element", noRequired.c_str(), false, {}},
        {"reboot_required as element text",
         "<reboot_required>yes</reboot_required><reboot_details value=\"Required\">"
         "<reboot_details_xlate lang=\"en\">R</reboot_details_xlate></reboot_details>",
         false, {}},
        {"single translation", "<reboot_required value=\"Required\"/><reboot_details "
                               "value=\"Required\"><reboot_details_xlate lang=\"en\">R"
                               "</reboot_details_xlate></reboot_details>",
         true, {"Required/en/9003"}},
        {"second translation without lang ends the rows",
         "<reboot_required value=\"yes\"/><reboot_details value=\"Optional\">"
         "<reboot_details_xlate lang=\"en\">a</reboot_details_xlate>"
         "<reboot_details_xlate id=\"2\">b</reboot_details_xlate>"
         "<reboot_details_xlate lang=\"ja\">c</reboot_details_xlate></reboot_details>",
         true, {"Optional/en/9004"}},
        {"translation without text ends the rows",
         "<reboot_required value=\"yes\"/><reboot_details value=\"Optional\">"
         "<reboot_details_xlate lang=\"en\"/>"
         "<reboot_details_xlate lang=\"ja\">c</reboot_details_xlate></reboot_details>",
         true, {}},
        {"no translations", "<reboot_required value=\"Yes\"/><reboot_details value=\"Yes\"/>",
         true, {}},
        {"two reboot_required elements",
         "<reboot_required value=\"Yes\"/><reboot_required value=\"Yes\"/>", false, {}},
        {"two reboot_details elements",
         "<reboot_required value=\"Yes\"/><reboot_details value=\"Yes\">"
         "<reboot_details_xlate lang=\"en\">a</reboot_details_xlate></reboot_details>"
         "<reboot_details value=\"Yes\">"
         "<reboot_details_xlate lang=\"en\">a</reboot_details_xlate></reboot_details>",
         true, {}},
    };
    for (const SRebootCase &c : cases) {
        const HSharedPtr meta = tree(QStringLiteral("<dlx_package><installation><install>%1"
                                                    "</install></installation></dlx_package>")
                                         .arg(QLatin1String(c.install)));
        // The this-> is needed because the new local has the same name as the fixture's method and
        // already hides it in its own initializer.
        auto component = this->component(QStringLiteral("c.exe"));
        // Only this reader is called; the rows checked below are filled through it as well.
        m_util->populateRebootRequiredFromMeta(component.get(), meta);
        EXPECT_EQ(flag(*component, QStringLiteral("reboot_required")), c.required) << c.name;
        EXPECT_EQ(rows(*component), c.rows) << c.name;
    }
}

TEST_F(RebootDetails, TwoInstallElementsCountAsMissingAndANullTreeIsLogged)
{
    auto component = this->component(QStringLiteral("c.exe"));
    // Both install elements say "Yes", so a reader that picked either of them would set the flag.
    // False shows that the repetition makes the section unusable.
    m_util->populateRebootRequiredFromMeta(
        component.get(),
        tree(QStringLiteral("<d><installation><install><reboot_required value=\"Yes\"/></install>"
                            "<install><reboot_required value=\"Yes\"/></install></installation></d>")));
    EXPECT_FALSE(flag(*component, QStringLiteral("reboot_required")));

    // The details reader is called directly with no tree. It has to leave the component without
    // rows and report the problem in the log instead of failing on the null pointer.
    m_util->populateRebootDetailsFromMeta(component.get(), HSharedPtr());
    EXPECT_TRUE(rows(*component).isEmpty());
    EXPECT_TRUE(hasEntry(baselineLog(), "ERROR", QStringLiteral("comp.xml is not found")));
}

TEST_F(RebootDetails, RowsAreSavedWithTheComponentAndTheTreeIsLeftAsItWas)
{
    // The reboot_details element has no value, so the row's "Required" must be derived from
    // "true". This is the case in which a reader might write the derived value back into the tree.
    const HSharedPtr meta = tree(QStringLiteral(
        "<dlx_package><installation><install><reboot_required value=\"true\"/>"
        "<reboot_details><reboot_details_xlate lang=\"en\">a</reboot_details_xlate>"
        "</reboot_details></install></installation></dlx_package>"));
    // The serialised text serves as a snapshot: a changed attribute or an added element would show
    // up in the comparison after the reader has run.
    const QString before = meta->toXml();
    auto component = this->component(QStringLiteral("c.exe"));
    m_util->populateRebootRequiredFromMeta(component.get(), meta);
    EXPECT_EQ(meta->toXml(), before);
    ASSERT_GT(m_util->savetodb(component.get()), 0);
    const HSharedPtr saved = stored(QStringLiteral("c.exe"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(flag(saved, QStringLiteral("reboot_required")));
    // The derived value, its language and its code all have to survive the save, not just the
    // flag.
    EXPECT_EQ(rows(*saved), QStringList{"Required/en/9003"});
}

} // namespace
