/*
 * Runs upsert graphs against databases and checks which rows are held, which statuses go on and
 * what is logged when a run ends well, fails, is stopped or loses its connection. The fixture
 * makes a table t for the rows and a table journal, into which a closing statement writes the
 * count of t, so a row in journal proves that this statement ran and was committed. Suites for
 * particular engines reuse the fixture under other names. The last suite has no part in it,
 * because it sets up its own databases and kills their servers or sessions.
 */
#include "Upserting.h"
#include "host/GraphRun.h"

#include <functional>
#include <thread>

namespace {

class UpsertTransaction : public DatabaseTest {
protected:
    UpsertTransaction()
    {
        db.execute("create table t (id integer primary key, v text)");
        db.execute("create table journal (n integer)");
    }

    /// Runs the writer on `rows` numbered rows, while another thread does `act` 0.7 s after the start.
    RunResult runInterrupted(const QString& writer, int rows, const std::function<void()>& act)
    {
        ActionItem& action = bench.add(writer, {numbered(rows)});
        // The thread is joined when it goes out of scope, so act() has finished before the caller
        // sees the result, even where the run ends within the 0.7 s.
        const std::jthread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            act();
        });
        return bench.run(action);
    }

    // The database counts at the moment the statement runs, so journal also tells how many rows t
    // held by then.
    const QString closeSQL = "<SQLClose>insert into journal select count(*) from t</SQLClose>";
};

TEST_P(UpsertTransaction, TheClosingStatementRunsOnceAndIsCommitted)
{
    // The first DELETE finds no row, which is no failure.
    const QString initSQL = "<SQLInit>delete from t</SQLInit>";
    // With blocks and commits of 10 rows, 20 rows end exactly on a commit, while 25 leave 5 for
    // the end of the run. The DELETE of the second round removes the 20 rows of the first, so
    // journal gets 25 and not 45, and the ids do not clash.
    for (int rows : {20, 25}) {
        const RunResult result = bench.run(
            upsert("rowSetBufferSize='10' commitInterval='10'", initSQL + closeSQL), {numbered(rows)});
        ASSERT_TRUE(result.succeeded()) << result.all();
    }
    EXPECT_EQ(db.query("select n from journal order by n").rows, (Rows{{"20"}, {"25"}}));

    // Id 99 is new to t, which still holds 1 to 25. Without a commitInterval the closing insert is
    // expected to leave nothing behind, so journal keeps the two rows from above.
    const RunResult autoCommit =
        bench.run(upsert("", "<SQLInit>select 1</SQLInit>" + closeSQL), {numbered(1, 99)});
    EXPECT_EQ(statusesOf(autoCommit), Row{"OK"}) << autoCommit.all();
    EXPECT_EQ(countRows(db, "journal"), 2);
}

TEST_P(UpsertTransaction, AFailingSessionStatementFailsTheRun)
{
    // The opening statement comes before the rows, so its failure leaves t empty.
    const RunResult init = bench.run(upsert("", "<SQLInit>delete from nowhere</SQLInit>"), {numbered(1)});
    EXPECT_TRUE(init.failed());
    EXPECT_THAT(init.warnings(), Has("'Init SQL Session'"));
    EXPECT_EQ(countRows(db), 0);

    // The closing statement comes after the row is written, and its failure does not take the row
    // back.
    const RunResult close =
        bench.run(upsert("commitInterval='5'", "<SQLClose>delete from nowhere</SQLClose>"), {numbered(1)});
    EXPECT_TRUE(close.failed());
    EXPECT_THAT(close.warnings(), Has("'Close SQL Session'"));
    EXPECT_EQ(countRows(db), 1);
}

TEST_P(UpsertTransaction, AFailureOrAStopUpstreamLeavesOnlyWhatWasCommittedAndNoLock)
{
    for (Ending ending : {Ending::Failure, Ending::Stop}) {
        // 35 rows make three full blocks of 10, and the last 5 are not sent. With an interval of
        // 20, rows 21 to 30 are written but not committed, and are rolled back, which leaves 20.
        // With 0 no transaction spans the blocks, so all 30 stay.
        for (const auto& [interval, kept] : {std::pair{"20", 20}, {"0", 30}}) {
            const QString attributes = QString("rowSetBufferSize='10' commitInterval='%1'").arg(interval);
            const RunResult result = bench.run(upsert(attributes, closeSQL), {{numbered(35), ending}});
            EXPECT_FALSE(result.succeeded());
            EXPECT_EQ(countRows(db), kept);
            EXPECT_EQ(statusesOf(result), Row(kept, "OK"));
            // This comes from the test's own connection, so it would be held up or refused if the
            // ended run still had a lock on t. It also frees the ids for the next case.
            db.execute("delete from t");
        }
    }
    // Neither a failure nor a stop upstream lets the closing statement run.
    EXPECT_EQ(countRows(db, "journal"), 0);
}

ON_EVERY_ENGINE(UpsertTransaction);

using UpsertTransactionOnServer = UpsertTransaction;

TEST_P(UpsertTransactionOnServer, AStopEndsTheWaitForALock)
{
    // The test's connection holds id 1 in an open transaction. Of the action's ids, 0 and 1, the
    // second therefore waits in the server until that transaction ends or the stop arrives.
    db.execute("begin");
    db.execute("insert into t values (1, 'held')");
    ActionItem& action = bench.add(upsert("commitInterval='5'"), {numbered(2, 0)});
    GraphRun run(bench.graph);
    const std::jthread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        bench.parameters.stop();
    });
    EXPECT_EQ(run.execute(action), GraphRun::Outcome::Stopped);
    EXPECT_EQ(bench.logged.errors(), "");
    // The lock is given up only after the run has ended, so the run cannot have ended by getting
    // it. Row 0 is gone as well, since two rows do not reach the commit at 5.
    db.execute("rollback");
    EXPECT_EQ(countRows(db), 0);
}

ON_ENGINES(UpsertTransactionOnServer, Engine::PostgreSQL, Engine::MariaDB);

using UpsertTransactionOnPostgreSQL = UpsertTransaction;

TEST_P(UpsertTransactionOnPostgreSQL, ARefusedRowThatTakesOthersWithItFailsTheRun)
{
    for (const char* option : {"Protocol=7.4-0", "Protocol=7.4-1"}) {
        db.addLink(bench, "db", option);
        // The second 1 breaks the primary key. Three rows do not reach the interval of 9, so
        // nothing is committed before it, and the first row is lost with the transaction.
        const Table input{{"id:K"}, {{1}, {1}, {2}}};
        const RunResult result = bench.run(upsert("commitInterval='9'"), {input});
        EXPECT_TRUE(result.failed()) << option;
        EXPECT_THAT(result.errors(), Has("rolled back all rows since the last commit"));
        EXPECT_EQ(countRows(db), 0);
    }
}

TEST_P(UpsertTransactionOnPostgreSQL, AFailedCommitFailsTheRun)
{
    // As the constraint is deferred, both rows with 'a' are accepted when they are inserted, and
    // the clash shows only at the commit.
    db.execute("alter table t add unique (v) deferrable initially deferred");
    // With an interval of 2 it is the commit after the second row that fails, with 9 the one at
    // the end of the run. The label in the log tells them apart.
    for (const auto& [interval, label] : {std::pair{"2", "'COMMIT1'"}, {"9", "'COMMIT2'"}}) {
        const Table input{{"id:K", "v"}, {{1, "a"}, {2, "a"}}};
        const RunResult result =
            bench.run(upsert(QString("commitInterval='%1'").arg(interval), closeSQL), {input});
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.warnings(), Has(label));
        EXPECT_EQ(statusesOf(result), Row(2, "ERROR"));
        // Counts are not negative, so a sum of 0 means that both tables are empty.
        EXPECT_EQ(countRows(db) + countRows(db, "journal"), 0);
    }
}

TEST_P(UpsertTransactionOnPostgreSQL, WhatEndsARunDuringACommitIsToldOfTheRowsThatTheDatabaseMayHold)
{
    db.execute("create function slowly() returns trigger language plpgsql as "
               "$$ begin perform pg_sleep(1.5); return null; end $$");
    // A deferred trigger fires at the commit. The rows go in pairs with a commit after each, so
    // the commit of rows 3 and 4 takes 1.5 s, and act(), 0.7 s after the start, falls into it.
    db.execute("create constraint trigger slow after insert on t deferrable initially deferred for each row "
               "when (new.id = 4) execute function slowly()");
    // Within this test the name hides the Ending that tells how an input ends.
    struct Ending {
        std::function<void()> act;
        RunningState state;
        Row statuses;
        int rowsHeld;
        const char* told;
    };
    // A stop does not undo a commit under way, which then ends well; a lost session leaves it in doubt.
    const Ending endings[] = {
        {[&] { bench.parameters.stop(); }, RunningState::Stopped, Row(2, "OK"), 4,
         "before the last 2 row(s) that it had written could go on; the database holds 2 of them"},
        {[&] { PrivateServer::endOtherSessions(db); }, RunningState::Failed,
         Row{"OK", "OK", "ERROR", "ERROR"}, 2, "although the database may hold them"},
    };
    const QString both = "statusName='s' rowSetBufferSize='2' commitInterval='2'";
    for (const QString& writer : {upsert(both), "<upsertOleDB oledbName='db' writeAllColumns='1' " + both +
                                                    "><table>t</table></upsertOleDB>"}) {
        for (const Ending& ending : endings) {
            // After the stop t holds rows 1 to 4, though only 1 and 2 have gone on. After the loss
            // of the session the server has dropped 3 and 4, which go on as ERROR.
            const RunResult result = runInterrupted(writer, 6, ending.act);
            SCOPED_TRACE(writer + result.all());
            EXPECT_EQ(result.state, ending.state);
            EXPECT_EQ(result.table.column("s"), ending.statuses);
            EXPECT_EQ(countRows(db), ending.rowsHeld);
            EXPECT_THAT(result.all(), Has(ending.told));
            db.execute("delete from t");
        }
    }
}

TEST_P(UpsertTransactionOnPostgreSQL, WhatInterruptsABlockInAutoCommitModeSaysThatSomeRowsMayBeHeld)
{
    // A BEFORE trigger has to return the new row: with null PostgreSQL would leave the row out.
    db.execute("create function slowly() returns trigger language plpgsql as "
               "$$ begin perform pg_sleep(1.5); return new; end $$");
    // All 300 rows are one block, and its row 250 sleeps for 1.5 s, so act() arrives while the
    // block is being executed. No commitInterval is given, so no transaction covers the block.
    db.execute(
        "create trigger slow before insert on t for each row when (new.id = 250) execute function slowly()");
    struct Ending {
        std::function<void()> act;
        RunningState state;
        const char* told;
    };
    // Where the connection is lost, the rows of the block go on as ERROR, or, from upsertOleDB's INSERT
    // statements in blocks without their statuses, as they came; none goes on after a stop.
    const Ending endings[] = {
        {[&] { bench.parameters.stop(); }, RunningState::Stopped,
         "the stop has interrupted a block of 300 rows in auto-commit mode: the database may hold some of "
         "them, which do not go on"},
        {[&] { PrivateServer::endOtherSessions(db); }, RunningState::Failed,
         "the loss of the connection has interrupted a block of 300 rows in auto-commit mode: the database "
         "may hold some of them, which go on as ERROR"},
    };
    const QString both = "rowSetBufferSize='300'";
    for (const QString& writer :
         {upsert("statusName='s' " + both), "<upsertOleDB oledbName='db' writeAllColumns='1' operation='1' " +
                                                both + "><table>t</table></upsertOleDB>"}) {
        for (const Ending& ending : endings) {
            const RunResult result = runInterrupted(writer, 300, ending.act);
            SCOPED_TRACE(writer + result.all());
            EXPECT_EQ(result.state, ending.state);
            EXPECT_EQ(result.table.rows.size(), ending.state == RunningState::Stopped ? 0 : 300);
            // The upsertOleDB writer is given no statusName, so its output has no column 's' to
            // check.
            if (result.table.columns.contains("s")) {
                EXPECT_EQ(result.table.column("s"), Row(300, "ERROR"));
            }
            // The driver has sent, and the database committed, the parts of the block before the slow row.
            EXPECT_GT(countRows(db), 0);
            EXPECT_THAT(result.warnings(), Has(ending.told));
            db.execute("delete from t");
        }
    }
}

ON_ENGINES(UpsertTransactionOnPostgreSQL, Engine::PostgreSQL);

using UpsertOnDyingServer = testing::TestWithParam<Engine>;

// Rows that are sent alone are the hard case: a failed row does not end the run by itself. So is a session
// whose server process dies without a word: PostgreSQL's driver then forgets its transaction, and would
// answer the commit with success.
TEST_P(UpsertOnDyingServer, FailsWithTheReason)
{
    for (const bool silently : {false, true}) {
        if (silently && GetParam() != Engine::PostgreSQL)
            continue;
        SCOPED_TRACE(silently ? "the session's process is killed" : "the server is killed");
        // Each round needs a server of its own, since the kill may leave none for the next.
        PrivateServer server(GetParam());
        TestDatabase db(server);
        db.execute("create table t (id integer primary key, v text)");
        Workbench bench;
        db.addLink(bench);
        ActionItem& action = bench.add(upsert(silently ? "commitInterval='100'" : ""), {numbered(100)});
        const RunResult result = bench.run(
            action, 4, [&] { silently ? PrivateServer::killSessionsWithoutAWord(db) : server.kill(); });
        EXPECT_TRUE(result.failed());
        // The rows of the lost transaction go on as ERROR; in auto-commit mode the first three are written.
        Row expected(4, "ERROR");
        if (!silently)
            std::fill_n(expected.begin(), 3, "OK");
        // Four of the hundred rows go on: the run ends at the loss and does not work through the
        // rest.
        EXPECT_EQ(statusesOf(result), expected);
        EXPECT_THAT(result.warnings(), Has("'Execute':State:"));
        EXPECT_THAT(result.errors(), Has("the connection to the database is lost"));
    }
}

TEST_P(UpsertOnDyingServer, OnlyRowsThatTheServerHoldsGoOnAsOK)
{
    TestDatabase db(GetParam());
    db.execute("create table t (id integer primary key, v text)");
    Workbench bench;
    db.addLink(bench);
    struct Case {
        int bulk, interval, rows, killAt;
    };
    // The loss shows at the next block, or at a commit; in auto-commit mode at the next row.
    for (const auto [bulk, interval, inputRows, killAt] : {Case{1, 0, 300, 150},
                                                           {10, 1, 300, 155},
                                                           {10, 30, 60, 35},
                                                           {100, 1000, 3000, 1500},
                                                           {1000, 5000, 12000, 7500}}) {
        SCOPED_TRACE(QString("BULK %1, commitInterval %2").arg(bulk).arg(interval).toStdString());
        const QString attributes =
            QString("rowSetBufferSize='%1' commitInterval='%2'").arg(bulk).arg(interval);
        ActionItem& action = bench.add(upsert(attributes), {numbered(inputRows)});
        // The session of db itself is spared, so it can still count the rows afterwards.
        const RunResult result = bench.run(action, killAt, [&] { PrivateServer::endOtherSessions(db); });
        EXPECT_TRUE(result.failed());
        const Row statuses = statusesOf(result);
        const auto ok = std::ranges::count(statuses, Value("OK"));
        EXPECT_EQ(ok, countRows(db));
        EXPECT_LT(ok, killAt);
        // In their order: the rows of the lost transaction or row follow as ERROR.
        EXPECT_GT(statuses.size(), ok);
        // The check skips as many rows as there are OKs, so an OK behind an ERROR would turn up in
        // the remainder and fail it. The size check before it keeps the remainder from being
        // empty.
        EXPECT_TRUE(std::all_of(statuses.begin() + ok, statuses.end(),
                                [](const Value& status) { return status == Value("ERROR"); }));
        db.execute("delete from t");
    }
}

ON_ENGINES(UpsertOnDyingServer, Engine::PostgreSQL, Engine::MariaDB);

} // namespace
