/*
 * Runs queries that break off, never end or lose their server, and checks that the run's state,
 * warnings and rows show it, so that part of a result does not pass for the whole. The trouble
 * comes from the SQL itself, from a DriverFaults hook that replaces the answers of ODBC functions,
 * or from a killed server or session. The hook is global to the process, so an undisturbed result
 * for comparison has to be read before it is set.
 */
#include "DriverFaults.h"
#include "Reading.h"
#include "support/Programs.h"

#include <QElapsedTimer>

#include <csignal>
#include <thread>

using testing::Contains;
using testing::ElementsAre;

namespace {

/// Gives the rows 1 to 5 and then fails.
QString breakingQuery(const TestDatabase& db)
{
    // Each variant breaks at 6: the first divides by zero, the second gets two rows from its
    // subquery, and the third asks for abs(-9223372036854775808), whose result does not fit in 64
    // bits. Before that the extra term is 0, so the rows keep their values.
    return db.pick("select n + 0 / (6 - n) as n from generate_series(1, 9) n",
                   "select seq + (select 0 union all select 1 where seq = 6) as n from seq_1_to_9",
                   "with recursive s(k) as (select 1 union all select k + 1 from s) "
                   "select k + 0 * abs(-9223372036854775802 - k) as n from s");
}

using ReadFailures = ReadingTest;

TEST_P(ReadFailures, QueryThatBreaksOffHasFailed)
{
    db.addLink(bench, "db", streamingOptions(db));
    const QString broken = breakingQuery(db);
    const QString good = "select 0 as n";
    // Where rows arrive while the query runs, some are in the table before the break. With MariaDB
    // the error is expected before any row, and then abort mode 3 lets the run pass.
    const bool streams = db.engine != Engine::MariaDB;

    const RunResult alone = read(broken, "rowSetBufferSize='2'");
    EXPECT_TRUE(alone.failed());
    EXPECT_EQ(!alone.table.rows.empty(), streams);
    EXPECT_THAT(alone.warnings(),
                Has(db.pick("'FetchScroll':State:22012", "more than 1 row", "integer overflow")));
    EXPECT_EQ(read(broken, "rowSetBufferSize='2' abortMode='3'").failed(), streams);

    // For each abort mode, F when the run fails.
    const std::pair<QString, QString> cases[] = {
        {broken, "FFF."}, {broken + ';' + good, ".FF."}, {good + ';' + broken + ';' + good, "..F."}};
    // The position in the string is the abort mode. In these cases mode 0 fails where no query
    // worked, mode 1 where the first broke, mode 2 where any broke and mode 3 nowhere.
    for (const auto& [sql, expected] : cases) {
        QString outcomes;
        for (int abortMode = 0; abortMode < 4; ++abortMode) {
            const RunResult result =
                read(sql, QString("mode='4' rowSetBufferSize='2' abortMode='%1'").arg(abortMode));
            outcomes += result.failed() ? 'F' : '.';
            EXPECT_TRUE(result.hasWarning);
            // A forgiven failure must not cut off what follows: the last row has to be the 0 of
            // the good query.
            EXPECT_TRUE(result.failed() || sql == broken || result.table.rows.back() == Row{"0"});
        }
        EXPECT_EQ(outcomes, expected) << sql;
    }
}

TEST_P(ReadFailures, StopEndsALongQuery)
{
    const QString endless =
        db.pick("select pg_sleep(200)", "select sleep(200)",
                "with recursive s(k) as (select 1 union all select k + 1 from s) select max(k) from s");
    QElapsedTimer clock;
    clock.start();
    // The thread waits for the running state, then gives the query 300 ms to get going before it
    // stops the run. The sleeps last 200 s, so ending within 100 s shows that the query was cut
    // short.
    const std::jthread stopper([&] {
        while (!bench.parameters.isRunning())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bench.parameters.stop();
    });
    const RunResult result = read(endless, "rowSetBufferSize='101'");
    EXPECT_EQ(result.state, RunningState::Stopped);
    EXPECT_EQ(result.warnings(), "");
    EXPECT_FALSE(clock.hasExpired(100000));
}

TEST_P(ReadFailures, NoFailedCallLetsAPartialResultPass)
{
    db.execute("create table t (n integer, x double precision, note text)");
    db.execute("insert into t values (1, 0.5, 'a'), (2, 1.5, '" + QString(3000, 'b') + "'), (3, 2.5, 'c')");
    const QString sql = "select n, x, cast('short' as char(5)) as note from t; select n, x, note from t";
    for (const QString way : {"mode='4' rowSetBufferSize='2'", "mode='4' safeModeforBlob='0'"}) {
        const Table whole = readWhole(sql, way);
        // Each call of a whole run fails in turn.
        int calls = 0, failing = -1;
        std::string failed;
        const DriverFaults faults(
            [&](std::string_view function, const DriverFaults::Call& call) -> SQLRETURN {
                // Without its name a driver is taken at its word, and that of the SQLite one is no good.
                if (function == "SQLGetInfoW" || calls++ != failing)
                    return call();
                failed = function;
                return SQL_ERROR;
            });
        ASSERT_EQ(read(sql, way).table, whole);
        // With failing at -1 no call matched, so the read above only counted the calls. The loop
        // now takes 0, 1, 2 and so on below that total and resets the counter after each run. One
        // call fails per run, since later ones have higher numbers. SQLGetInfoW is not counted, as
        // || stops before it.
        for (const int total = std::exchange(calls, 0); ++failing < total; calls = 0, failed.clear()) {
            const RunResult result = read(sql, way);
            if (failed == "SQLGetData")
                EXPECT_TRUE(result.succeeded() && result.hasWarning && result.warnings().contains("'GetData"))
                    << result.all();
            else if (failed == "SQLSetStmtAttrW" || failed.empty())
                EXPECT_TRUE(result.succeeded() && result.table == whole) << failing << result.all();
            else
                EXPECT_TRUE(result.failed() && result.hasError) << failed << ' ' << failing << result.all();
        }
    }
}

ON_EVERY_ENGINE(ReadFailures);

using ReadFaults = ReadingTest;

TEST_P(ReadFaults, FetchErrorFailsAfterAnyNumberOfRemarks)
{
    int fetches = 0;
    bool hasRemark = false;
    const DriverFaults faults([&](std::string_view function, const DriverFaults::Call& call) -> SQLRETURN {
        // The driver has no record for a made-up answer, so the hook supplies one after each fetch
        // and then reports no more.
        if (function == "SQLGetDiagRecW")
            return std::exchange(hasRemark, false) ? SQL_SUCCESS : SQL_NO_DATA;
        const SQLRETURN answer = call();
        if (function != "SQLFetchScroll")
            return answer;
        hasRemark = true; // with the native code 0
        // Sixty fetches of two rows give the 120 rows expected below; the 61st fails.
        return ++fetches <= 60 ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
    });
    const RunResult result = read("select generate_series(1, 999)", "rowSetBufferSize='2'");
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.table.rows.size(), 120u);
    EXPECT_THAT(result.at(LogWarning), Contains(Has("'FetchScroll'")).Times(51));
    EXPECT_THAT(result.at(LogWarning),
                Contains("WARNING: some more errors of type 1 are not reported\n").Times(1));
}

TEST_P(ReadFaults, StatusModeSeesAFailedFetchAndAFailedAllocation)
{
    const Table input{{"q"}, {{"select 1"}, {"select 2"}}};
    const QString xml = "<readODBC odbcname='db' mode='5' colSQL='q'/>";
    {
        const DriverFaults faults("SQLFetchScroll", 1);
        // The first fetch is let through and later ones fail, hence status 0 for the first input
        // row and 4 for the second.
        EXPECT_THAT(bench.run(xml, {input}).table.column("_Status"), ElementsAre(0, 4));
    }
    const DriverFaults faults("SQLAllocHandle", 3);
    const RunResult result = bench.run(xml, {input});
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.warnings(), Has("'reAllocHSTMT'"));
}

ON_ENGINES(ReadFaults, Engine::PostgreSQL);

using ReadFromDyingServer = testing::TestWithParam<Engine>;

TEST_P(ReadFromDyingServer, HostExitsWithOneAndTheReason)
{
    PrivateServer server(GetParam());
    TestDatabase db(server);
    Workbench bench;
    // Far more than a pipe holds, so the host is still at it when the server dies.
    // The abort mode forgives failed queries, but not a lost server.
    const QString query =
        db.pick("select generate_series(1, 100000) as n;", "select seq as n from seq_1_to_100000;", "");
    // The short query in front succeeds, which is what abort mode 0 needs to forgive later
    // failures, so the exit code of 1 has to come from the lost server.
    bench.writeFile("graph.xml", ("<Graph><ODBCLinks><Link name='db' connectionString='" +
                                  db.connectionString(streamingOptions(db)) + "'/></ODBCLinks><Actions>" +
                                  readXml("select 0 as n;" + query + query, "mode='4' abortMode='0'") +
                                  "</Actions></Graph>")
                                     .toUtf8());
    QProcess host;
    host.start(hostProgram(), {"run", bench.path("graph.xml"), "--print", "1"});
    // The first output shows that reading has begun. The host is then halted until the server is
    // dead, so it cannot finish in between.
    ASSERT_TRUE(host.waitForReadyRead(60000)) << host.readAllStandardError().data();
    ::kill(pid_t(host.processId()), SIGSTOP);
    server.kill();
    ::kill(pid_t(host.processId()), SIGCONT);
    ASSERT_TRUE(host.waitForFinished(60000));
    const QByteArray log = host.readAllStandardError();
    // Now and then PostgreSQL's driver itself dies in SQLFetchScroll once its server is gone, as the README
    // says; a run never passes all the same.
    const bool crashed = host.exitStatus() == QProcess::CrashExit;
    if (GetParam() == Engine::PostgreSQL && (crashed || log.contains("psqlodbcw.so")))
        return;
    EXPECT_FALSE(crashed) << log.data();
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_THAT(log, Has(db.pick("'FetchScroll':State:", "Connection not open", "")));
}

ON_ENGINES(ReadFromDyingServer, Engine::PostgreSQL, Engine::MariaDB);

using ReadProcedure = ReadingTest;

TEST_P(ReadProcedure, ErrorAfterTheFirstResultFailsTheQuery)
{
    db.execute("create procedure good() begin select 1 as n; select 2 as m; end");
    EXPECT_EQ(readWhole("call good()").rows, Rows{{"1"}});

    // MariaDB looks up a procedure's tables when it runs, so creating this one succeeds and the
    // error follows the first result. Reading has to go on past that result to see it.
    db.execute("create procedure bad() begin select 1 as n; select * from nowhere; end");
    const RunResult result = read("call bad()");
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.warnings(), Has("nowhere"));
}

ON_ENGINES(ReadProcedure, Engine::MariaDB);

using ReadStatusOfLostServer = ReadingTest;

TEST_P(ReadStatusOfLostServer, FailsTheRun)
{
    // The first statement ends its own session. A failed fetch in this mode becomes a status in
    // the table, but a lost connection has to fail the run.
    const Table input{{"q"},
                      {{db.pick("select pg_terminate_backend(pg_backend_pid())", "kill connection_id()", "")},
                       {"select 1"}}};
    const RunResult result = bench.run("<readODBC odbcname='db' mode='5' colSQL='q'/>", {input});
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.warnings(), Has("'Exec':State:"));
}

ON_ENGINES(ReadStatusOfLostServer, Engine::PostgreSQL, Engine::MariaDB);

} // namespace
