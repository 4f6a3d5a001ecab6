/*
 * Checks the text and the rows that a baseline object leaves behind once downloads have failed or
 * local processing has ended. Each case gets a database of its own, filled with baseline, location
 * and status rows before the object is constructed, because the object reads its parameters from
 * those rows. The first test compares the grouped error report and then the lists,
 * cross-references and task row saved with it. The second drives a run to its end without a
 * processor and checks that the stored command status alone picks the outcome.
 */
#include <gtest/gtest.h>

#include "engine/baseline/baselineobject/baselineobject_fixture.h"

namespace {

// The baseline object without its inventory processor: the run stays with
// the object, no processor thread writes the rows meanwhile.
class ObjectWithoutProcessor : public CBaseLineObject
{
public:
    using CBaseLineObject::CBaseLineObject;

protected:
    // True reports a started processor, so the run stays open until the test itself calls
    // localProcessingDone.
    bool startProcessor() override { return true; }
};


using fwrtest::BaselineRow;
using fwrtest::LocationRow;

// One failed download. The name may be a full path or a bare file name, and the code decides which
// group of the report it falls into.
struct Entry {
    const char *name, *message;
    int code;
};

class Report : public fwrtest::BaselineObject
{
protected:
    // The run's status row with its download failures, in this order.
    static bool saveStatus(const QString &commandStatus, const QList<Entry> &entries)
    {
        // The object id must match the location and baseline ids given to the object under test,
        // or the report would find no failures.
        std::unique_ptr<CHIntent> s(CHIntent::createObject(QStringLiteral("CStatus"), false));
        s->setString(QStringLiteral("object_id"), QStringLiteral("LOC1/BL1"));
        s->setString(QStringLiteral("command_status"), commandStatus);
        for (const Entry &e : entries) {
            std::unique_ptr<CHIntent> m(CHIntent::createObject(QStringLiteral("CMissingComponentsInfo"), false));
            m->setString(QStringLiteral("missing_component_name"), QString::fromLatin1(e.name));
            m->setString(QStringLiteral("error_message"), QString::fromLatin1(e.message));
            m->setInt(QStringLiteral("errorcode"), e.code);
            s->appendToHIntentList(QStringLiteral("missing_components_list"), m.get(), true);
        }
        return s->save(-1, QString()) > 0;
    }

    // Runs the report on a fresh database with a baseline listing files.
    QString report(const QStringList &files, const QList<Entry> &entries, bool withLocation = true)
    {
        // The counter gives each call a new database file, so the caller's exact row counts
        // concern this call alone.
        openDatabase(QStringLiteral("report%1.db").arg(m_n++));
        BaselineRow b;
        b.compList = files;
        EXPECT_TRUE(fwrtest::saveBaselineRow(b));
        if (withLocation) {
            EXPECT_TRUE(fwrtest::saveLocationRow(LocationRow()));
        }
        EXPECT_TRUE(saveStatus(QStringLiteral("inventory_completed"), entries));
        // Every listed file gets a cross-reference, also the ones that did not fail. The single
        // row left afterwards therefore shows that only failed files lost theirs.
        for (const QString &f : files)
            EXPECT_TRUE(saveXRef(QStringLiteral("BL1"), CGlobal::removeExtension(f)));
        CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
        object.reportDownloadErrors();
        return object.reportText();
    }

    int m_n = 0;
};

// Each group is a line break, its first line, another line break and its file names. In the first
// case both files with code 22 share the opening message M, and N is dropped because its group is
// already open. Code 99 has no group of its own and falls under Unknown Error, as code 4 does in
// the second case.
TEST_F(Report, GroupsByErrorCode)
{
    const QString head = QStringLiteral("Following components cannot be downloaded due to errors:");
    struct Case {
        const char *name;
        QList<Entry> entries;
        QString expected;
    };
    // Names end in a comma and a space, except under code 7, where the comma stands alone; the
    // trailing separator is part of the expected text. Code 13 is reported before code 5 although
    // 5 arrives first. For code 9 the empty first message decides, so the later message never
    // becomes a first line.
    const Case cases[] = {
        {"the worked example",
         {{"/repo/a.rpm", "M", 22}, {"/repo/b.rpm", "N", 22}, {"/repo/c.exe", "", 99}},
         head + "\r\nM\r\na.rpm, b.rpm, \r\n ====> Unknown Error\r\nc.exe, "},
        {"a name without a folder is the file name",
         {{"/repo/a.rpm", "M", 22}, {"b.rpm", "N", 7}, {"/repo/c.exe", "X", 4}},
         head + "\r\nM\r\na.rpm, \r\nN\r\nb.rpm,\r\n ====> Unknown Error\r\nc.exe, "},
        {"table order, not arrival order",
         {{"/r/five.rpm", "five", 5}, {"/r/thirteen.rpm", "thirteen", 13}},
         head + "\r\nthirteen\r\nthirteen.rpm, \r\nfive\r\nfive.rpm, "},
        {"code 7 separates with a bare comma", {{"/r/x.rpm", "", 7}, {"/r/y.rpm", "", 7}},
         head + "\r\nx.rpm,y.rpm,"},
        {"code 18 has its own first line", {{"/r/p.rpm", "timeout", 18}},
         head + "\r\n ====> PartialFileReceived Error\r\np.rpm, "},
        {"an empty opening message leaves the group without a first line",
         {{"/r/a.rpm", "", 9}, {"/r/b.rpm", "later", 9}}, head + "\r\na.rpm, b.rpm, "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList files;
        for (const Entry &e : c.entries)
            files << QString::fromLatin1(e.name).section(QLatin1Char('/'), -1);
        // The extra file kept.rpm is in the baseline but has no failure entry, so it must survive
        // in the component list.
        EXPECT_EQ(report(files + QStringList{QStringLiteral("kept.rpm")}, c.entries), c.expected);

        // The failed files move to the missing list, lose their cross-reference
        // and are named in a task row of their own.
        const HSharedPtr row = fwrtest::baselineRow();
        bool ok = false;
        EXPECT_EQ(row->getStringList(QStringLiteral("comp_list"), &ok), QStringList{QStringLiteral("kept.rpm")});
        EXPECT_EQ(row->getStringList(QStringLiteral("missing_component_list"), &ok), files);
        EXPECT_EQ(row->getInt(QStringLiteral("total_no_of_missing_component"), &ok), files.size());
        EXPECT_EQ(rowCount("CBaseLineComponentXRef"), 1);
        const HIntentList tasks = fwrtest::taskRows();
        // The size is asserted first because calling first() on an empty list is undefined.
        ASSERT_EQ(tasks.size(), 1);
        EXPECT_EQ(fwrtest::text(tasks.first(), "task_status"), c.expected);
        EXPECT_EQ(fwrtest::text(tasks.first(), "task_state"), "Components download finished.");
        EXPECT_EQ(fwrtest::text(tasks.first(), "task_resource"), "Demo baseline at /srv/repo/demo");
        EXPECT_EQ(tasks.first()->getLongLong(QStringLiteral("task_criticality"), &ok), 1);
    }

    // Without a location row the lists are saved but no task is written.
    report({QStringLiteral("a.rpm")}, {{"/r/a.rpm", "M", 22}}, false);
    bool ok = false;
    EXPECT_EQ(fwrtest::baselineRow()->getStringList(QStringLiteral("missing_component_list"), &ok),
              QStringList{QStringLiteral("a.rpm")});
    EXPECT_TRUE(fwrtest::taskRows().isEmpty());
}

// The completed word is matched in any case and stored back in lower case. One missing file turns
// completion into completion with warnings, and the baseline row then keeps the
// inventory_in_progress written by the start. An aborted run and a failed one both lose their
// baseline and location rows. An empty status and manifest_processing_done count as failures,
// since neither is a final word.
TEST_F(Report, LocalProcessingEndsByTheCommandStatus)
{
    struct Case {
        const char *status;
        QStringList missing;
        const char *taskStatus, *taskState;
        const char *commandAfter, *baselineAfter;   // baselineAfter null: the row is gone
    };
    const Case cases[] = {
        {"INVENTORY_COMPLETED", {}, "Inventory completed.", "Inventory completed.", "inventory_completed",
         "inventory_completed"},
        {"inventory_completed", {"gone.rpm"}, "Inventory completed with Warnings.",
         "Inventory completed with Warnings.", "inventory_completed", "inventory_in_progress"},
        {"Abort_Completed", {}, "Abort completed.", "Inventory aborted.", "Abort_Completed", nullptr},
        {"", {}, "Inventory failed.", "Inventory failed. Cleaning Entries from database. Retry again",
         "inventory_Failed", nullptr},
        {"manifest_processing_done", {}, "Inventory failed.",
         "Inventory failed. Cleaning Entries from database. Retry again", "inventory_Failed", nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        openDatabase(QStringLiteral("done%1.db").arg(n++));
        const QString work = tmpPath(QStringLiteral("work%1").arg(n));
        // The file is there to be removed: its absence at the end shows that the working directory
        // was emptied whatever the outcome.
        ASSERT_TRUE(fwrtest::writeFile(work + QStringLiteral("/dump.txt"), "x"));
        BaselineRow b;
        b.missing = c.missing;
        ASSERT_TRUE(fwrtest::saveBaselineRow(b));
        LocationRow l;
        l.type = QStringLiteral("Remote_Only");
        l.working = work;
        ASSERT_TRUE(fwrtest::saveLocationRow(l));
        ASSERT_TRUE(saveStatus(QString::fromLatin1(c.status), {}));

        ObjectWithoutProcessor object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
        // The run has to be started first, so that the later check sees the running flag being
        // cleared and not one that was never set.
        object.startInventory();
        int finished = 0;
        QStringList removed;
        QObject::connect(&object, &CBaseLineObject::finished, [&finished] { ++finished; });
        // Both ids are appended at each emission, so the expected two-element list also proves
        // that the signal came exactly once.
        QObject::connect(&object, &CBaseLineObject::removeFromBaselineMap,
                         [&removed](const QString &loc, const QString &bl) { removed << loc << bl; });
        object.localProcessingDone();

        EXPECT_EQ(finished, 1);
        EXPECT_EQ(removed, (QStringList{QStringLiteral("LOC1"), QStringLiteral("BL1")}));
        EXPECT_FALSE(object.isInventoryRunning());
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/dump.txt")));
        EXPECT_EQ(fwrtest::text(statusRow(), "command_status"), c.commandAfter);
        if (c.baselineAfter) {
            EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), c.baselineAfter);
            const HIntentList tasks = fwrtest::taskRows();
            // The start has already written a task, so a single row means that the end of the run
            // updated it and added none.
            ASSERT_EQ(tasks.size(), 1);
            EXPECT_EQ(fwrtest::text(tasks.first(), "task_status"), c.taskStatus);
            EXPECT_EQ(fwrtest::text(tasks.first(), "task_state"), c.taskState);
        } else {
            EXPECT_TRUE(fwrtest::baselineRow().isNull());
            EXPECT_EQ(rowCount("CBaseLineLocationTable"), 0);
        }
    }
}

} // namespace
