/*
 * Checks the dictionary from result codes to message texts, the result object that fills those
 * texts with arguments, the wording for setup return values and a second, global map from codes to
 * a short identifier and a readable message. A code and its arguments go through setError, which
 * looks up the text, replaces the placeholders and stores both code and message; a code without a
 * text ends as 8000 with an empty message. The global map is separate: it stays empty until its
 * init function runs, and its test relies on finding it empty first.
 */
#include <gtest/gtest.h>

#include "engine/common/rrlogger/hcode.h"
#include "engine/global/global.h"

#include <QSet>

namespace {

using Codes = CHCode::CODES;

// Lets the tests write codes as plain numbers, including ones such as 2 or 5252 that have no
// dictionary text.
Codes c(int code)
{
    return static_cast<Codes>(code);
}

// Every key of the dictionary, by subject group.
const QList<int> kAllCodes = {
    -3, -2, -1, 0, 1, 3,
    4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56,
    100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
    2001, 2002,
    4000, 4001, 4002, 4003, 4004, 4005, 4006, 4007,
    5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 5011, 5012, 5013, 5014, 5015,
    5016, 5017, 5018, 5019, 5020, 5021, 5022, 5024, 5025, 5026, 5028, 5029, 5030, 5031, 5033, 5034,
    5035, 5036, 5037, 5038, 5039, 5040, 5041, 5042, 5043, 5044, 5045, 5046, 5047, 5048, 5049, 5050,
    5051, 5052, 5053, 5054, 5055, 5056, 5064, 5065, 5066, 5067, 5068, 5069, 5070, 5071, 5072, 5073,
    5074, 5075, 5076, 5077, 5078, 5079, 5080, 5081, 5082, 5083, 5084, 5085, 5087, 5088, 5090, 5091,
    5101, 5102, 5103, 5104, 5105, 5106, 5107, 5108, 5109, 5110, 5111, 5112, 5113, 5114, 5115, 5116, 5117,
    5156, 5157,
    5197, 5198, 5199, 5200, 5202, 5203, 5204,
    5351, 5352, 5353, 5354, 5355, 5356, 5357, 5358, 5359, 5360, 5391,
    5401, 5402, 5403, 5405, 5406, 5407, 5408, 5409, 5410, 5411, 5412, 5413, 5414, 5415, 5416, 5419,
    5420, 5421, 5422,
    5451, 5452, 5460,
    5601, 5602, 5603, 5604, 5605, 5606, 5607, 5608, 5609, 5610,
    5701, 5702, 5703, 5704, 5706, 5707,
    7004, 7005, 7006, 7007, 7008, 7009, 7010, 7011, 7012, 7013, 7014, 7015, 7016, 7017,
    9000, 9001, 9002, 9003, 9004,
    9050, 9051, 9052, 9053, 9054, 9055, 9056,
    9070, 9071, 9072,
    9081, 9082, 9083, 9084, 9090, 9091, 9092, 9093, 9094, 9096, 9097, 9098, 9099,
    9100, 9101, 9102, 9103, 9104, 9105, 9106, 9107,
    9150, 9151, 9152, 9153, 9154, 9155, 9156, 9157, 9158, 9160, 9161,
    9200, 9201, 9202, 9203, 9204, 9205, 9206, 9250,
    9300, 9301, 9302,
};

// Codes whose text holds %1 but not %2. Distinct markers count, not occurrences, so 2002 and 5088
// belong here although %1 appears twice in each.
const QSet<int> kOnePlaceholder = {
    0, 5, 8, 9, 10, 11, 12, 13, 14, 21, 29, 30, 31, 32, 33, 34, 35, 36, 47, 48, 49, 54, 110, 111, 112,
    114, 2001, 2002, 5001, 5002, 5003, 5005, 5011, 5016, 5017, 5019, 5020, 5022, 5025, 5028, 5031, 5033,
    5034, 5035, 5040, 5043, 5044, 5045, 5046, 5050, 5070, 5074, 5075, 5076, 5077, 5078, 5079, 5080, 5088,
    5109, 5111, 5112, 5113, 5114, 5115, 5117, 5199, 5202, 5355, 5359, 5604, 5607, 5608, 9055};
// Looked up before the set above, so a code listed in both would count as having two.
const QSet<int> kTwoPlaceholders = {28, 5026, 5047, 5053, 5054, 5055, 5069, 5198, 7014, 7017, 9072};

} // namespace

TEST(HCodeDictionary, HoldsExactlyTheCodesWithTheirPlaceholders)
{
    const CodetoMessageHash &dict = CHCode::hashDictionary;
    // Equal sizes together with a hit for each listed code show that the dictionary has no further
    // key. This holds only while no code is listed twice: a duplicate would fill up the 309 and
    // hide a missing one.
    EXPECT_EQ(kAllCodes.size(), 309);
    EXPECT_EQ(dict.size(), 309);
    for (int code : kAllCodes) {
        // Adds the code to the output of a failure inside the loop, which would otherwise not tell
        // which one it was.
        SCOPED_TRACE(code);
        // value() gives an empty string for a key that is absent and adds nothing, so the next
        // check catches both a missing code and an empty text.
        const QString text = dict.value(c(code));
        ASSERT_FALSE(text.isEmpty());
        // For 5053 this is 2, so both markers must be present; for 5001 it is 1, so %2 must be
        // absent; for 4005 it is 0 and neither may occur.
        const int expected = kTwoPlaceholders.contains(code) ? 2 : kOnePlaceholder.contains(code) ? 1 : 0;
        EXPECT_EQ(text.contains("%1"), expected >= 1);
        EXPECT_EQ(text.contains("%2"), expected >= 2);
        EXPECT_FALSE(text.contains("%3"));
    }
    // 8000 is the fallback code of a result and has no text of its own. 5252 is known to the
    // global message map only.
    EXPECT_FALSE(dict.contains(c(8000)));
    EXPECT_FALSE(dict.contains(c(5252)));
    // A single argument has to fill both places.
    EXPECT_EQ(dict.value(c(2002)).count("%1"), 2);
    EXPECT_EQ(dict.value(c(5088)).count("%1"), 2);
}

TEST(HCodeDictionary, QuotedTextsComeBackForTheirCodes)
{
    // Texts need not be unique: 9001 and 9003 have the same one, so a code cannot be recovered
    // from its message.
    const QList<QPair<int, QString>> table = {
        {-3, "Error: Installation of some component(s) failed."},
        {-2, "Error: Unable to run one or more component(s)."},
        {-1, "Error: General failure occurred or user cancelled the update."},
        {0, "%1"},
        {1, "Reboot is required for the installation to be successful."},
        {3, "The node is up-to-date. No update is required."},
        {4, "General failure."},
        {5, "Incorrect or missing parameters: %1"},
        {21, "Invalid value passed: %1"},
        {2002, "Task count exceeds the maximum limit of %1. Please find below the list of last %1 tasks."},
        {4005, "BaselineInventoryCompleted"},
        {4006, "BaselineInventoryInProgress"},
        {5001, "Unable to open or access file %1."},
        {5005, "Connection failed to node %1. Verify no firewalls are blocking traffic between the system "
               "running FWR and the remote node."},
        {5020, "Timeout error has occurred while waiting for operation %1 to complete."},
        {5031, "Connection failed: This can happen if ports %1 are in use by another application, or blocked "
               "by firewall settings. Please check the troubleshooting guide to know the application that is "
               "using the ports. To unblock the firewall settings, please restart FWR with open_firewall "
               "option."},
        {5053, "Unable to create %1 engine on node %2."},
        {5071, "Need associated node details"},
        {5079, "Deploy cannot continue because of following warning(s):\n%1"},
        {7011, "Failed to process component XML."},
        {9000, "Reboot may not be required after installation for updates to take effect and hardware "
               "stability to be maintained."},
        {9001, "Reboot is required after installation for updates to take effect and hardware stability to "
               "be maintained."},
        {9002, "Reboot may be required after installation for updates to take effect and hardware stability "
               "to be maintained."},
        {9003, "Reboot is required after installation for updates to take effect and hardware stability to "
               "be maintained."},
        {9004, "Reboot is optional after installation. Updates will be effective after reboot. Hardware "
               "stability will be maintained without reboot."},
        {9081, "Failed to initialize Database"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(CHCode::hashDictionary.value(c(row.first)), row.second);
        // Without arguments a result carries the text unchanged.
        CHCode result;
        EXPECT_TRUE(result.setError(c(row.first), QStringList{}));
        EXPECT_EQ(result.getErrorCode(), row.first);
        EXPECT_EQ(result.getErrorMessage(), row.second);
    }
}

TEST(HCode, DefaultAndCopies)
{
    const CHCode fresh;
    EXPECT_EQ(fresh.getErrorCode(), 8000);
    EXPECT_EQ(fresh.getErrorMessage(), "<none>");

    // The constructor fills the placeholders just as setError does, first argument to %1 and
    // second to %2.
    const CHCode made(c(5053), QStringList{"FWR", "node1"});
    CHCode copy(made);
    EXPECT_EQ(copy.getErrorCode(), 5053);
    EXPECT_EQ(copy.getErrorMessage(), "Unable to create FWR engine on node node1.");
    CHCode assigned;
    assigned = made;
    EXPECT_EQ(assigned.getErrorMessage(), copy.getErrorMessage());

    // A code without a text leaves the fallback code and an empty message.
    const CHCode unknown(c(2), QStringList{"x"});
    // A constructor cannot return false as setError does, so these two values are the only sign
    // that the code was not found.
    EXPECT_EQ(unknown.getErrorCode(), 8000);
    EXPECT_TRUE(unknown.getErrorMessage().isEmpty());
}

TEST(HCode, SetErrorFillsPlaceholders)
{
    // One call of setError: ok is its return value, resultCode and message are what the object
    // holds afterwards. The code passed in and resultCode differ when the lookup fails.
    struct Case {
        int code;
        QStringList args;
        bool ok;
        int resultCode;
        QString message;
    };
    const QList<Case> cases = {
        {4005, {}, true, 4005, "BaselineInventoryCompleted"},
        {4005, {"ignored"}, true, 4005, "BaselineInventoryCompleted"},
        {2, {}, false, 8000, ""},
        {8000, {"a"}, false, 8000, ""},
        {5252, {}, false, 8000, ""},
        {5053, {"A"}, true, 5053, "Unable to create A engine on node <none>."},
        {5053, {"A", "B", "C"}, true, 5053, "Unable to create A engine on node B."},
        {5053, {}, true, 5053, "Unable to create %1 engine on node %2."},
        {5053, {"%2", "node%1"}, true, 5053, "Unable to create %2 engine on node node%1."},
        {2002, {"50"}, true, 2002,
         "Task count exceeds the maximum limit of 50. Please find below the list of last 50 tasks."},
        {0, {"exactly this"}, true, 0, "exactly this"},
        {0, {}, true, 0, "%1"},
        {5001, {"/tmp/a b.xml"}, true, 5001, "Unable to open or access file /tmp/a b.xml."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.code);
        // Starts from a filled result so that a failed call has to replace the old code and
        // message; a fresh object would not show a leftover.
        CHCode result(c(5001), QStringList{"stale"});
        const QStringList before = k.args;
        // A modifiable list, so that shortening it would be noticed. Callers may reuse their
        // arguments after setError, which is not so with matchArgsToPlaceholders.
        QStringList args = k.args;
        EXPECT_EQ(result.setError(c(k.code), args), k.ok);
        EXPECT_EQ(args, before);
        EXPECT_EQ(result.getErrorCode(), k.resultCode);
        EXPECT_EQ(result.getErrorMessage(), k.message);
    }

    CHCode single;
    const QString arg = "node7";
    // Uses the form that takes one string instead of a list.
    EXPECT_TRUE(single.setError(c(35), arg));
    EXPECT_EQ(single.getErrorMessage(), CHCode::hashDictionary.value(c(35)).arg("node7"));
    EXPECT_EQ(arg, "node7");
}

TEST(HCode, MatchArgsToPlaceholdersShortensTheList)
{
    CHCode h;
    QStringList args{"a", "b", "c"};
    // The text has two markers, so "c" is surplus and is removed from the caller's own list. Pass
    // a copy if the full list is needed later.
    EXPECT_EQ(h.matchArgsToPlaceholders("x %1 y %2", args), "x a y b");
    EXPECT_EQ(args, (QStringList{"a", "b"}));
    QStringList one{"a"};
    EXPECT_EQ(h.matchArgsToPlaceholders("%1 and %2 and %2", one), "a and <none> and <none>");
    // "%3" without "%2" is not counted as a placeholder.
    QStringList two{"a", "b"};
    // Counting stops at the first missing number: %1 is there and %2 is not, so the count is one.
    // The list is cut to {"a"} and "%3" stays in the text.
    EXPECT_EQ(h.matchArgsToPlaceholders("%1 %3", two), "a %3");
    EXPECT_EQ(two, QStringList{"a"});
    // An argument's own markers are never filled by a later argument.
    QStringList marked{"e%1%2", "/n%2"};
    // Chained QString::arg calls would fail here: after the first one the lowest marker left is
    // the %1 inside "e%1%2", and the second argument would land there.
    EXPECT_EQ(h.matchArgsToPlaceholders("x %1 y %2", marked), "x e%1%2 y /n%2");
}

TEST(HCode, SetupReturnMessages)
{
    // These numbers are setup return values with their own wording, not dictionary codes. 1 reads
    // differently here, and -3 and 4, which have dictionary texts, get the general error like the
    // values 2, 5 and 7.
    const QList<QPair<int, QString>> table = {
        {-2, "Unable to run component."},
        {-1, "Error: General failure occurred or user cancelled the update."},
        {0, "Success."},
        {1, "Success, reboot required to activate new version."},
        {3, "The installation was not attempted because the required hardware is not present, the software "
            "is current, or not applicable or there is nothing to install."},
        {6, "Component staged successfully."},
        {2, "Update returned an error."},
        {4, "Update returned an error."},
        {5, "Update returned an error."},
        {7, "Update returned an error."},
        {-3, "Update returned an error."},
    };
    for (const auto &row : table)
        EXPECT_EQ(CHCode::getSetupReturnMessage(row.first), row.second) << row.first;
}

TEST(HCodeMessageMap, EmptyUntilInitialisedThenHoldsEveryEntry)
{
    // Nothing in the worker fills the map.
    EXPECT_TRUE(CGlobal::getHCodeMessage(CHCode(c(4005), {})).isEmpty());
    // Checked after the lookup above, so it also shows that asking for an absent code adds no
    // empty entry.
    EXPECT_TRUE(CGlobal::g_hCodeMessageMap.isEmpty());

    CGlobal::initHCodeMessageMap();
    EXPECT_EQ(CGlobal::g_hCodeMessageMap.size(), 74);
    // Running it again replaces entries under the same keys, so the size stays at 74.
    CGlobal::initHCodeMessageMap();
    EXPECT_EQ(CGlobal::g_hCodeMessageMap.size(), 74);

    // The text the dictionary has for 4006 serves as the identifier here, and the readable
    // sentence comes second.
    EXPECT_EQ(CGlobal::getHCodeMessage(CHCode(c(4006), {})),
              (QStringList{"BaselineInventoryInProgress", "Baseline inventory in progress"}));
    EXPECT_TRUE(CGlobal::getHCodeMessage(CHCode()).isEmpty());
    // 5053 has a dictionary text but no entry in this map. The answer is then an empty list, so
    // its size has to be checked before an element is read.
    EXPECT_TRUE(CGlobal::getHCodeMessage(CHCode(c(5053), {"a", "b"})).isEmpty());

    // Rows hold the identifier first and the message second. 5079 shows a message of its own: the
    // dictionary text ends with a line break and %1, this one stops before them.
    const QList<QPair<int, QStringList>> table = {
        {0, {"Success", "Success"}},
        {4005, {"BaselineInventoryCompleted", "Baseline inventory completed"}},
        {5031, {"RemoteHostFirewallBlocked",
                "Connection failed: This can happen if ports are in use by another application, or blocked by "
                "firewall settings. Please check the troubleshooting guide to know the application that is "
                "using the ports. To unblock the firewall settings, please restart FWR with open_firewall "
                "option."}},
        {5079, {"UpdateBlockedByWarnings", "Deploy cannot continue because of following warning(s)"}},
        {5252, {"PartnerSwitchInventoryFailed", "Inventory failed. Partner Switch Inventory failed."}},
        {5005, {"ConnectionFailed", "Connection failed to node %1. Verify no firewalls are blocking traffic "
                                    "between the system running FWR and the remote node."}},
        {54, {"BIOSPasswordEnabled", "BIOS password is set for the node %1. Vexa administrator credentials "
                                     "are required for FWR to interact with the Vexa from the host OS."}},
        {9070, {"FailedReadingAESKey", "Failed to read key.Please run cleancache and relaunch FWR."}},
        {9081, {"DataBaseInitializationFailed", "Failed to initialize Database"}},
        {9083, {"HTTPSeverStartFailed", CHCode::hashDictionary.value(c(9083))}},
        {9084, {"FTPSeverStartFailed", CHCode::hashDictionary.value(c(9084))}},
        {5085, {"RemotenodeInventoryError", CHCode::hashDictionary.value(c(5085))}},
    };
    // Reads the map by key instead of going through a CHCode, since one built with 5252 would fall
    // back to 8000 and never reach that row.
    for (const auto &row : table)
        EXPECT_EQ(CGlobal::g_hCodeMessageMap.value(c(row.first)), row.second) << row.first;

    // Codes whose message is the dictionary's text; the others have texts
    // of their own without placeholders (49 and 54 keep theirs).
    const QSet<int> fromDictionary = {15, 44, 53, 5005, 5006, 5007, 5041, 5064, 5085, 5108, 5116, 5203,
                                      5701, 5702, 5703, 5704, 5706, 5707, 7015, 9050, 9052, 9053, 9081,
                                      9082, 9083, 9084, 9090, 9091, 9092, 9093, 9094, 9096, 9097, 9098,
                                      9099, 9150, 9151, 9152, 9153, 9154, 9155, 9156, 9157, 9158, 9160,
                                      9300, 9301};
    // A QSet drops duplicates, so this fails if a code was entered twice. The other 74 - 47 = 27
    // entries go to the second branch below.
    EXPECT_EQ(fromDictionary.size(), 47);
    for (auto it = CGlobal::g_hCodeMessageMap.cbegin(); it != CGlobal::g_hCodeMessageMap.cend(); ++it) {
        SCOPED_TRACE(int(it.key()));
        // Stops the test before at(0) and at(1) could go out of range.
        ASSERT_EQ(it.value().size(), 2);
        // The first element is an identifier in one word, such as "ConnectionFailed".
        EXPECT_FALSE(it.value().at(0).contains(' '));
        const QString dictText = CHCode::hashDictionary.value(it.key());
        if (fromDictionary.contains(it.key())) {
            // The text is taken over with its markers unfilled: the entry for 5005 still contains
            // %1, so whoever shows it has to insert the node.
            EXPECT_EQ(it.value().at(1), dictText);
        } else if (it.key() != 49 && it.key() != 54) {
            // 49 and 54 are left out because their texts keep %1 even though they are not compared
            // with the dictionary.
            EXPECT_FALSE(it.value().at(1).contains("%1"));
        }
    }
}
