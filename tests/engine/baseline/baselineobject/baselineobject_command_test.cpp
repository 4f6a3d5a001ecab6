/*
 * Checks how a baseline object reacts to numeric commands and how it finishes a revalidation.
 * Commands reach receiveMessage either through a signal of a small sender object or by a direct
 * call, and the effect is read from the object's flags, its finished signal and the log. The
 * connection itself is part of the behaviour: a command other than finish cuts it, so a sender has
 * to be connected again before its next one. Rows for the baseline, its location and its status
 * must be stored before an object is built.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "engine/baseline/baselineobject/baselineobject_fixture.h"

// The engine's baseline manager, as far as the command slot sees it.
class CommandSender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // The .moc include at the end supplies the body of this signal. One test connects by signature
    // text, so the parameter type has to stay spelled as it is there.
    void messageToBaseline(Command command);
};

namespace {

using fwrtest::BaselineRow;
using fwrtest::LocationRow;

class Commands : public fwrtest::BaselineObject
{
protected:
    void SetUp() override
    {
        fwrtest::BaselineObject::SetUp();
        seedRows();
    }
    // Kept apart from SetUp because a test that opens a new database for each case needs the same
    // three rows in it again.
    static void seedRows()
    {
        ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
        ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
        ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1/BL1"),
                                           QStringLiteral("inventory_in_progress")));
    }

    // The text is the same for every code, so any difference in the outcome comes from the code
    // alone.
    static Command command(int code) { return Command{code, QStringLiteral("ignored")}; }
};

// What each command leaves behind, whether it comes over a connection or by
// a direct call.
TEST_F(Commands, EachCodeDoesItsOwnThing)
{
    struct Case {
        int code;
        bool running, abortPending, finished;
        const char *logged;   // a line only this command writes
    };
    // Code 3 leaves only the line of its arrival, 7 emits finished, 9 sets the running flag and 56
    // the abort flag; 4 and 5 show up in the log alone.
    const Case cases[] = {
        {3, false, false, false, nullptr},
        {4, false, false, false, "Schedule is not set, so the schedule time check is not going to happen."},
        {5, false, false, false, "Schedule Timer is not running. Once the inventory finishes"},
        {7, false, false, true, nullptr},
        {9, true, false, false, "passed with status inventory_in_progress"},
        {56, false, true, false, "Abort in progress."},
    };
    // Numbers the databases across both loops: two ways of delivery times six commands gives
    // commands0.db to commands11.db, so no run sees the rows of another.
    int n = 0;
    for (const bool overConnection : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.code << (overConnection ? " connected" : " direct"));
            openDatabase(QStringLiteral("commands%1.db").arg(n++));
            seedRows();
            // The log keeps growing from run to run. Its length is remembered here, and only what
            // comes after it is searched below.
            const QString before = baselineLog();

            CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
            int finished = 0;
            QObject::connect(&object, &CBaseLineObject::finished, [&finished] { ++finished; });
            if (overConnection) {
                CommandSender sender;
                QObject::connect(&sender, &CommandSender::messageToBaseline, &object,
                                 &CBaseLineObject::receiveMessage);
                // Sender and receiver live in the same thread, so the slot has run by the time
                // this returns and the checks can follow at once.
                Q_EMIT sender.messageToBaseline(command(c.code));
            } else {
                // A direct call has no signal sender and so no connection to cut; the effects must
                // still be the same.
                object.receiveMessage(command(c.code));
            }
            EXPECT_EQ(object.isInventoryRunning(), c.running);
            EXPECT_EQ(object.isAbortPending(), c.abortPending);
            EXPECT_EQ(finished, c.finished ? 1 : 0);
            const QString log = baselineLog().mid(before.size());
            EXPECT_TRUE(log.contains(
                QStringLiteral("Received the command=%1 from baseline manager for baseline BL1").arg(c.code)));
            if (c.logged)
                EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged)));
            else   // the line of its arrival only
                EXPECT_EQ(log.count(QStringLiteral("[INFO]")) + log.count(QStringLiteral("[WARN]"))
                              + log.count(QStringLiteral("[ERROR]")),
                          1);
        }
    }
}

// Codes 4 and 3 do not change the flags, but they still use up their connection. A later 9 that
// does not set the running flag therefore shows that the connection is gone.
TEST_F(Commands, ASenderDeliversOneCommandPerConnectionExceptFinish)
{
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    int finished = 0;
    QObject::connect(&object, &CBaseLineObject::finished, [&finished] { ++finished; });
    CommandSender sender;
    QObject::connect(&sender, &CommandSender::messageToBaseline, &object, &CBaseLineObject::receiveMessage);

    // Finish keeps the connection.
    Q_EMIT sender.messageToBaseline(command(7));
    Q_EMIT sender.messageToBaseline(command(7));
    EXPECT_EQ(finished, 2);

    // The first other command cuts it: 9 and 56 never arrive.
    Q_EMIT sender.messageToBaseline(command(4));
    Q_EMIT sender.messageToBaseline(command(9));
    Q_EMIT sender.messageToBaseline(command(56));
    EXPECT_FALSE(object.isInventoryRunning());
    EXPECT_FALSE(object.isAbortPending());
    const QString log = baselineLog();
    // The space after the number keeps a code from matching a longer one that begins with the same
    // digit, as 5 would match 56.
    EXPECT_TRUE(log.contains(QStringLiteral("Received the command=4 ")));
    EXPECT_FALSE(log.contains(QStringLiteral("Received the command=9 ")));
    EXPECT_FALSE(log.contains(QStringLiteral("Received the command=56 ")));

    // A connection made by signature is cut as well; a new one carries the next command.
    CommandSender other;
    QObject::connect(&other, SIGNAL(messageToBaseline(Command)), &object, SLOT(receiveMessage(Command)));
    Q_EMIT other.messageToBaseline(command(3));
    Q_EMIT other.messageToBaseline(command(9));
    EXPECT_FALSE(object.isInventoryRunning());
    QObject::connect(&sender, &CommandSender::messageToBaseline, &object, &CBaseLineObject::receiveMessage);
    Q_EMIT sender.messageToBaseline(command(9));
    EXPECT_TRUE(object.isInventoryRunning());
}

// Runs the same steps for a plain id and for one with the bp_prereq_ prefix; both must end in the
// same state.
TEST_F(Commands, RevalidationCompletes)
{
    for (const char *id : {"BL1", "bp_prereq_BL1"}) {
        SCOPED_TRACE(id);
        // Each id gets a database of its own; otherwise the second round would also count the task
        // row of the first.
        openDatabase(QStringLiteral("revalidate_%1.db").arg(QString::fromLatin1(id)));
        BaselineRow b;
        b.bundleId = QString::fromLatin1(id);
        b.compList = QStringList{QStringLiteral("a.rpm"), QStringLiteral("b.exe")};
        ASSERT_TRUE(fwrtest::saveBaselineRow(b));
        LocationRow l;
        // With linux as the only filter word, a.rpm stays and b.exe drops out.
        l.filterOs = QStringList{QStringLiteral("linux")};
        ASSERT_TRUE(fwrtest::saveLocationRow(l));
        ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1/") + QString::fromLatin1(id),
                                           QStringLiteral("inventory_in_progress")));
        CBaseLineObject object(QStringLiteral("LOC1"), QString::fromLatin1(id));
        object.deleteUnreferencedComponents();   // empties the object's list
        object.SignatureProcessingDone();

        EXPECT_EQ(object.getCommandStatus(), "inventory_completed");
        const HSharedPtr status = statusRow(QStringLiteral("LOC1/") + QString::fromLatin1(id));
        EXPECT_EQ(fwrtest::text(status, "status_description"), "Revalidation completed.");
        const HIntentList tasks = fwrtest::taskRows();
        // Fatal, because first() below needs a row to be there.
        ASSERT_EQ(tasks.size(), 1);
        EXPECT_EQ(fwrtest::text(tasks.first(), "task_status"), "Revalidation completed.");
        EXPECT_EQ(fwrtest::text(tasks.first(), "task_state"), "Revalidation completed.");
        // The baseline's own status word is not touched.
        EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(QString::fromLatin1(id)), "status"), "inventory_needed");
        // The list was emptied before the call, so finding a.rpm here shows that finishing fills
        // it again, with the filter applied.
        EXPECT_EQ(object.params().componentList, QStringList{QStringLiteral("a.rpm")});
    }
}

} // namespace

#include "baselineobject_command_test.moc"
