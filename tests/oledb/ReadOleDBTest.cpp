/*
 * Runs the readOleDB actions against databases and checks the table they give, their warnings and
 * errors, and how they end. reader() composes the XML of one action, and runEach() feeds it SQL
 * from an input column, with the job number deciding what is done with each statement. The fixture
 * fills a table t with five rows, from which most expected results follow. Some tests put a
 * FaultyProvider in between, which records the provider's calls, changes what they give or makes
 * them fail. The last tests need no database, as they look only at parameters, side effects and
 * the saved XML.
 */
#include "oledb/ActionOleDB.h"
#include "support/Databases.h"
#include "support/FaultyProvider.h"

#include <QElapsedTimer>

#include <thread>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

// The code is escaped for XML, so SQL with < or & can be passed as it is, but the attributes must
// come ready for XML. One arg() call with all three texts replaces them in a single pass, so a %1
// within the code is left alone.
QString reader(const QString& attributes, const QString& code = {}, const QString& element = "query")
{
    return QString("<readOleDB2 oledbName='db' %1><%2>%3</%2></readOleDB2>")
        .arg(attributes, element, code.toHtmlEscaped());
}

Table statements(const QStringList& texts)
{
    Table table{{"sql"}, {}};
    for (const QString& text : texts)
        table.rows.push_back({text});
    return table;
}

class ReadOleDB : public DatabaseTest {
protected:
    ReadOleDB()
    {
        db.execute("CREATE TABLE t(id INTEGER, x DOUBLE PRECISION)");
        db.execute("INSERT INTO t VALUES (1, 0.5), (2, 1), (3, 1.5), (4, 2), (5, 2.5)");
    }

    // The attributes are appended to job and colSQL, so they must not repeat these two.
    RunResult runEach(int job, const QStringList& texts, const QString& attributes = {})
    {
        return bench.run(reader(QString("job='%1' colSQL='sql' ").arg(job) + attributes),
                         {statements(texts)});
    }

    // The ids are expected as text although the column is an integer; x alone comes as a number.
    const Table wholeTable{{"id", "x:F"}, {{"1", 0.5}, {"2", 1}, {"3", 1.5}, {"4", 2}, {"5", 2.5}}};
};

/// For what does not depend on the engine.
using ReadOleDBJobs = ReadOleDB;
using ReadOleDBServer = ReadOleDB;

} // namespace

TEST_P(ReadOleDB, GivesDoublesForFloatsAndTextForAllElse)
{
    // pick() takes the variants for PostgreSQL, MariaDB and SQLite, in this order.
    db.execute(
        QString(
            "CREATE TABLE v(i BIGINT, f DOUBLE PRECISION, s VARCHAR(10), d DATE, b %1, prix€ DECIMAL(6,2), l TEXT)")
            .arg(db.pick("BYTEA", "VARBINARY(4)", "BLOB")));
    // Ten characters fill VARCHAR(10), but each takes two UTF-16 units, so the text needs room for
    // 20.
    const QString emoji = QString("😀").repeated(10);
    // 18000 characters take 36000 bytes as UTF-16, which the 40000 of maxColSizeInByte can hold.
    const QString essay = QString("ab").repeated(9000);
    // 9007199254740993 is 2^53 + 1, which no double can hold, so it arrives whole only as text.
    // The third row tells empty from null, and shows that blanks and tabs around a text are
    // removed.
    db.execute(
        QString("INSERT INTO v VALUES (9007199254740993, -1.25e300, '%1', '2024-02-29', %2, 12.75, '%3'),"
                "(NULL, NULL, NULL, NULL, NULL, NULL, NULL), (0, 0, ' \ta b\t ', NULL, %4, NULL, '  ')")
            .arg(emoji, db.pick("'\\x00ff1a'", "x'00ff1a'", "x'00ff1a'"), essay,
                 db.pick("''", "x''", "x''")));

    // Without the last column, the servers' drivers fill blocks; with it, they may read value by value.
    Table expected{{"i", "f:F", "s", "d", "b", "prix€", "l"},
                   {{"9007199254740993", -1.25e300, emoji, "2024-02-29", "00FF1A", "12.75", essay},
                    Row(7),
                    {"0", 0, "a b", missing, "", missing, ""}}};
    for (const QString columns : {"*", "i, f, s, d, b, prix€"}) {
        const RunResult result =
            bench.run(reader("maxColSizeInByte='40000'", "SELECT " + columns + " FROM v"));
        ASSERT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(result.table, expected);
        // Drops the column l for the second round, whose query leaves it out.
        expected.columns.removeLast();
        for (Row& row : expected.rows)
            row.pop_back();
    }
}

TEST_P(ReadOleDB, AValueThatDoesNotFitIsMarkedAndNeverShortened)
{
    db.execute("CREATE TABLE v(s VARCHAR(20), x DOUBLE PRECISION)");
    db.execute("INSERT INTO v VALUES ('ab', 1.5), ('abc', 2.5), ('', 3.5), ('abcd', 4.5)");
    // As UTF-16 with a terminator, 'ab' takes 6 bytes and fits into 7, while 'abc' takes 8 and
    // does not. The other column of such a row keeps its value.
    const RunResult result = bench.run(reader("maxColSizeInByte='7'", "SELECT * FROM v"));
    EXPECT_EQ(result.table.rows,
              (Rows{{"ab", 1.5}, {"DBSTATUS_S_TRUNCATED", 2.5}, {"", 3.5}, {"DBSTATUS_S_TRUNCATED", 4.5}}));
    // Once for the column, at the end.
    EXPECT_EQ(result.warnings(), "Warning: readOleDB2: column 's': 2 values, the first on row 2 (a text of 3 "
                                 "characters), did not fit, and are replaced by DBSTATUS_S_TRUNCATED. Raise "
                                 "maxColSizeInByte (now 7) to read them whole.");
}

TEST_P(ReadOleDB, OpensATableByItsNameInAnyCase)
{
    // The name holds a blank, quotes and mixed case, so it has to be quoted in SQL. It is opened
    // both in its quoted form and as a bare name in capitals.
    const QString odd = db.pick(R"("My ""Order""")", "`My \"Order\"`", R"("My ""Order""")");
    db.execute("CREATE VIEW " + odd + " AS SELECT * FROM t");
    for (const QString& name :
         QStringList{"t", "T", "MY \"ORDER\"", odd, db.pick("public", db.name, "main") + ".t"})
        for (const QString rows : {"1", "2", "500"}) {
            // The five rows come as five blocks of 1, as blocks of 2, 2 and 1, or as one block
            // that is not full.
            const RunResult result = bench.run(reader("job='0' rowSetBufferSize='" + rows + "'", name));
            EXPECT_EQ(result.table, wholeTable) << name << result.all();
        }

    const RunResult unknown = bench.run(reader("job='0'", "NOWHERE"));
    EXPECT_TRUE(unknown.failed() && unknown.hasError);
    EXPECT_THAT(unknown.warnings().toLower(), AllOf(Has("action 'actionoledb2'"), Has("nowhere")));
}

TEST_P(ReadOleDB, ExecutesEachStatementForItsStatus)
{
    // Expected are status 1 for a statement without a result, 0 for a query, 3 for a blank text
    // and 4 for a failure. The order matters: the UPDATE sets x to 9 in rows 3 to 5, and the last
    // DELETE finds just these three, which leaves two rows.
    const RunResult result =
        runEach(5, {"UPDATE t SET x = 9 WHERE id > 2", "SELECT * FROM t", " ", "UPDATE nonsense",
                    "DELETE FROM t WHERE id = 9", "DELETE FROM t WHERE x = 9"});
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(result.table.columns, QStringList({"sql", "_Status:K", "_nRowsAffected:F"}));
    EXPECT_THAT(result.table.column("_Status"), ElementsAre(1, 0, 3, 4, 1, 1));
    EXPECT_THAT(result.table.column("_nRowsAffected"), ElementsAre(3, -1, -1, -1, 0, 3));
    EXPECT_THAT(result.at(LogInfo), Contains(Has("4 status\nUPDATE nonsense")));
    // A failing statement shows in its status and the info log, and is no warning here.
    EXPECT_EQ(result.warnings(), "");
    EXPECT_EQ(db.query("SELECT id FROM t").rows.size(), 2);
}

TEST_P(ReadOleDB, SqlFromTheInputMayMentionButNotCallWhatReachesBeyondTheDatabase)
{
    // The words stand within a text and within a longer name, so the queries must run on every
    // engine.
    const QStringList words = {"SELECT 'load_extension is blocked' AS w", "select 1 as fts3_tokenizer_uses"};
    for (const QString& text : words)
        EXPECT_EQ(runEach(3, {text}).table.rows.size(), 1u) << text;
    const QString written = bench.path("written");
    // The provider tells which engine it reaches; another one's server refuses such SQL itself.
    const QStringList calls = {QString("select blob_export(x'41', '%1') as w").arg(written),
                               QString("LOAD DATA LOCAL INFILE '%1' INTO TABLE t").arg(bench.path("t.csv")),
                               QString("{fn }ATTACH '%1' AS a").arg(written)};
    const char* const refusals[] = {"calls blob_export()", "reads a local file", "attaches a database"};
    const Engine refusedOn[] = {Engine::SQLite, Engine::MariaDB, Engine::SQLite};
    for (int k : {0, 1, 2}) {
        const RunResult refused = runEach(3, {calls[k]});
        // The reason must appear on the one engine that it concerns, and must not appear on the
        // others.
        EXPECT_EQ(refused.failed() && refused.errors().contains(refusals[k]), GetParam() == refusedOn[k])
            << refused.all();
    }
    // With job 5 the run goes on after a refusal: the three calls get status 4 on every engine,
    // whether the action or the server turns them down.
    const RunResult statuses = runEach(5, words + calls);
    EXPECT_TRUE(statuses.succeeded()) << statuses.all();
    EXPECT_THAT(statuses.table.column("_Status"), ElementsAre(0, 0, 4, 4, 4));
    for (int k : {0, 1, 2})
        EXPECT_EQ(statuses.warnings().contains(refusals[k]), GetParam() == refusedOn[k]) << statuses.all();
    EXPECT_FALSE(QFile::exists(written));

    if (GetParam() != Engine::SQLite)
        return;
    // The text from the input now names only the view, so the function shows up no earlier than in
    // the database, which refuses it there.
    db.execute(QString("create view v as select blob_export(x'41', '%1') as w").arg(written));
    const RunResult viewed = runEach(3, {"select * from v"});
    EXPECT_TRUE(viewed.hasWarning);
    EXPECT_THAT(viewed.warnings(), Has("unsafe use of blob_export()"));
    EXPECT_FALSE(QFile::exists(written));
    // Nor for the graph's own SQL, which may call it itself.
    const RunResult own = bench.run(reader("", "select * from v"));
    EXPECT_TRUE(own.failed());
    EXPECT_THAT(own.all(), Has("not authorized to use function: blob_export"));
    EXPECT_FALSE(QFile::exists(written));
    // The graph's own SQL may call the function directly. This comes last because it creates the
    // file whose absence is checked above.
    EXPECT_TRUE(
        bench.run(reader("", QString("select blob_export(x'41', '%1') as w").arg(written))).succeeded());
    EXPECT_TRUE(QFile::exists(written));
}

TEST_P(ReadOleDB, AStopEndsALongStatement)
{
    // Without the stop these would last 100 s or longer, or not end at all, hence the limit of 60
    // s below.
    const QString endless =
        db.pick("SELECT pg_sleep(100)", "SELECT SLEEP(100) FROM t",
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT max(i) FROM n");
    // Waiting for isRunning() makes the 300 ms count from the start of the run and not from that
    // of the thread.
    const std::jthread user([this] {
        while (!bench.parameters.isRunning())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bench.parameters.stop();
    });
    QElapsedTimer timer;
    timer.start();
    const RunResult result = bench.run(reader("", endless));
    EXPECT_EQ(result.state, RunningState::Stopped);
    EXPECT_FALSE(result.hasError);
    EXPECT_LT(timer.elapsed(), 60000);
}

ON_EVERY_ENGINE(ReadOleDB);

TEST_P(ReadOleDBServer, AnErrorInMidResultFailsTheRunAlsoAmongSeveralQueries)
{
    // The driver is told to fetch 10 rows at a time, so the first rows have arrived before the
    // server reaches the failing one.
    db.addLink(bench, "db", "UseDeclareFetch=1;Fetch=10");
    // The divisor is 0 at i = 50, after 49 good rows. The second query is sound, yet it does not
    // save the run, because rows of the first have already gone out.
    const RunResult result =
        runEach(3, {"SELECT 1000 / (50 - i) AS n FROM generate_series(1, 99) i", "SELECT 1 AS n"},
                "rowSetBufferSize='10'");
    EXPECT_TRUE(result.failed() && result.hasError);
    EXPECT_FALSE(result.table.rows.empty());
    EXPECT_THAT(result.warnings(), AllOf(Has("division by zero"), Has("SQLErrorInfo: 22012")));
}

ON_ENGINES(ReadOleDBServer, Engine::PostgreSQL);

TEST_P(ReadOleDBJobs, NumbersThatTheDriverCannotGiveAsTheyAreAreToldOfOnce)
{
    // The driver gives these columns as doubles, through texts of 15 digits.
    db.execute("CREATE TABLE n(r REAL, i NUMERIC)");
    // With 15 digits the first number becomes 1.79769313486232e308, which is above the largest
    // double, so it cannot be converted.
    db.execute("INSERT INTO n VALUES (1.7976931348623157e308, 9007199254740993), (0.5, 12345678901234567), "
               "(1.5, 7)");
    const RunResult result = bench.run(reader("job='1'", "SELECT r, i FROM n"));
    ASSERT_TRUE(result.succeeded()) << result.all();
    // Above 2^53 doubles lie 2 apart: 9007199254740993 becomes 9007199254740992, and
    // 12345678901234567 becomes 12345678901234568. The 7 is exact, so the warning counts two
    // integers.
    EXPECT_EQ(result.table.rows, (Rows{{missing, 0x1p53}, {0.5, 12345678901234568.0}, {1.5, 7}}));
    EXPECT_EQ(
        result.at(LogWarning),
        (QStringList{"Warning: readOleDB2: column 'r': 1 value on row 1 (DBSTATUS_S_CANTCONVERTVALUE) could "
                     "not be read as a number, and is missing. Cast the column to text in the query to see "
                     "what it holds.",
                     "Warning: readOleDB2: column 'i': 2 integers, the first on row 1 (now "
                     "9007199254740992), lie beyond 2^53, and were rounded to the nearest floating-point "
                     "number. Cast the column to text in the query to keep every digit."}));
}

TEST_P(ReadOleDBJobs, OnlyTheNewerReaderExpandsItsSql)
{
    bench.parameters.variables = {{"v", "value"}, {"nothing", " "}, {"file", db.name}};
    const RunResult older =
        bench.run("<readOleDB><connection>Provider=MSDASQL.1;Driver=SQLite3;Database=${file}</connection>"
                  "<query>SELECT '${v}' AS a</query></readOleDB>");
    // In the older reader the variable in the connection string is replaced, or the file would not
    // be found, but the one in the query stays.
    EXPECT_EQ(older.table.rows, Rows{{"${v}"}});
    EXPECT_EQ(older.warnings(), "The readOleDB action is deprecated: Use the readOldDB2 action instead.");

    const RunResult newer = bench.run(reader("", "SELECT '${v}' AS a"));
    EXPECT_EQ(newer.table.rows, Rows{{"value"}});
    EXPECT_EQ(newer.warnings(), "");
    EXPECT_THAT(newer.at(LogInfo), ElementsAre(Has("1 Columns:\nSELECT 'value' AS a")));
    // The query is empty only after its variable is replaced, and that is no failure.
    EXPECT_TRUE(bench.run(reader("", "${nothing}")).succeeded());
}

TEST_P(ReadOleDBJobs, TextFromTheInputOrAScriptIsNotExpandedFromTheEnvironment)
{
    // The SQL below holds a name from the environment and a variable of the graph, to show that
    // the two are treated differently.
    qputenv("OLEDB_TEST_SECRET", "hunter2");
    bench.parameters.variables = {{"v", "value"}};
    const QString sql = "SELECT '${OLEDB_TEST_SECRET}:${v}' AS a";
    const RunResult own = bench.run(reader("", sql));
    EXPECT_EQ(own.table.rows, Rows{{"hunter2:value"}});
    // The value from the environment is masked in the log, while that of the graph's variable is
    // shown.
    EXPECT_THAT(own.at(LogInfo), ElementsAre(Has("1 Columns:\nSELECT '********:value' AS a")));

    const QString script = "function getSQL(i) { return i == 0 ? \"" + sql + "\" : ''; }";
    // The same SQL comes from the input with jobs 3 and 4, and from a script with job 2. The
    // graph's variable is replaced in each, and the name from the environment stays as written.
    for (const RunResult& fromData : {runEach(3, {sql}), runEach(4, {sql}),
                                      bench.run(reader("job='2' nMaxRunJS='0'", script, "javascript"))}) {
        EXPECT_EQ(fromData.table.rows, Rows{{"${OLEDB_TEST_SECRET}:value"}});
        EXPECT_THAT(fromData.all(), Not(Has("hunter2")));
    }
}

TEST_P(ReadOleDBJobs, RunsTheStatementsOfAScript)
{
    // getSQL(i) gives statements for i = 0 to 3 and then an empty text, which ends the run. Id 0
    // does not exist, so the first statement finds no row.
    const QString script = "function getSQL(i) { return i < 4 ? 'SELECT id FROM t WHERE id = ' + i : ''; }";
    const auto run = [&](const QString& attributes, const QString& code) {
        return bench.run(reader("job='2' " + attributes, code, "javascript"));
    };
    EXPECT_EQ(run("nMaxRunJS='0'", script).table.rows, (Rows{{"1"}, {"2"}, {"3"}}));
    // The limit counts calls and not rows: i = 0, 1 and 2 give only the ids 1 and 2.
    EXPECT_EQ(run("nMaxRunJS='3'", script).table.rows, (Rows{{"1"}, {"2"}}));
    // Without nMaxRunJS only i = 0 is executed, and the statement is shown in a warning.
    const RunResult once = run("", script);
    EXPECT_TRUE(once.succeeded());
    EXPECT_EQ(once.warnings(), "OleDB: About to execute (with i=0):\nSELECT id FROM t WHERE id = 0\n");

    // An empty text from the very first call leaves nothing to execute, and fails the run.
    EXPECT_TRUE(run("", "function getSQL(i) { return ''; }").failed());
    const RunResult thrown = run("", "function getSQL(i) { throw 'oops'; }");
    EXPECT_TRUE(thrown.failed());
    EXPECT_THAT(thrown.errors(), Has("'getSQL' in the ReadOleDB script\noops"));
}

TEST_P(ReadOleDBJobs, PassesOverQueriesThatFailOrDoNotMatch)
{
    // The first query has three columns but no rows, so it does not settle the columns of the
    // output; the query for id 1 does. Later ones are passed over for their number of columns, for
    // a name that differs in case, and for text where a number is due.
    const RunResult result =
        runEach(3,
                {"SELECT x, x, x FROM t WHERE 0", "", "SELECT * FROM nowhere", "SELECT * FROM t WHERE id = 1",
                 "SELECT id FROM t", "SELECT id AS ID, x FROM t", "SELECT id, id AS x FROM t",
                 "DELETE FROM t WHERE id = 4", "SELECT * FROM t WHERE id > 3"},
                "outputToLog='0'");
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
    // The DELETE gives no rows but takes effect, so the last query finds only id 5.
    EXPECT_EQ(result.table, (Table{{"id", "x:F"}, {{"1", 0.5}, {"5", 2.5}}}));
    EXPECT_THAT(
        result.at(LogWarning),
        ElementsAre(Has("no such table"),
                    "OleDB Error: The query returned the wrong number of columns (valid=2/current=1).\n",
                    "OleDB Error: The column 'ID' does not match the name used in previous queries (id).\n",
                    "OleDB Error: The meta-type of the column 'x' does not match previous queries.\n"));
}

TEST_P(ReadOleDBJobs, CarriesTheInputAlongWithEachResult)
{
    // The first result has no rows, and declares other columns in the places of the carried ones.
    const Table input{{"a:K", "sql", "b:F"},
                      {{7, "SELECT id FROM t WHERE 0", 0},
                       {8, "SELECT x, id FROM t WHERE id < 3", 0.25},
                       {9, "SELECT x, id FROM t WHERE id = 5", missing}}};
    // Each row of a result is followed by the other columns of its input row, without the SQL
    // itself. Input row 7 has no result rows and so leaves none, and the missing b of row 9 stays
    // missing.
    EXPECT_EQ(bench.run(reader("job='4' colSQL='sql'"), {input}).table,
              (Table{{"x:F", "id", "a:K", "b:F"},
                     {{0.5, "1", 8, 0.25}, {1, "2", 8, 0.25}, {2.5, "5", 9, missing}}}));
}

TEST_P(ReadOleDBJobs, AResultWithoutColumnsIsToleratedWhereAllowed)
{
    const QString update = "UPDATE t SET x = 0";
    // allowNullOutput is left at its default here, which turns the lack of columns into a warning.
    const RunResult allowed = bench.run(reader("", update));
    EXPECT_TRUE(allowed.succeeded());
    EXPECT_EQ(allowed.warnings(), "OleDB warning: The query returned zero column.\n");
    // Job 4 refuses such a statement without being given allowNullOutput='0'.
    for (const RunResult& refused :
         {bench.run(reader("allowNullOutput='0'", update)), runEach(4, {update})}) {
        EXPECT_TRUE(refused.failed());
        EXPECT_THAT(refused.warnings(), Has("OleDB Error: The query returned zero column.\n"));
    }
}

TEST_P(ReadOleDBJobs, AnEmptyOrFailedInput)
{
    // The provider stands by to record calls: without statements job 5 succeeds and does not touch
    // it.
    const FaultyProvider provider;
    EXPECT_TRUE(runEach(5, {}).succeeded());
    EXPECT_EQ(provider.calls, QStringList());
    EXPECT_TRUE(runEach(3, {}).failed());

    // A stop upstream passes on as a stop, although job 3 fails on an input that is merely empty.
    const RunResult stopped = bench.run(reader("job='3' colSQL='sql'"), {{statements({}), Ending::Stop}});
    EXPECT_EQ(stopped.state, RunningState::Stopped);
    EXPECT_FALSE(stopped.hasError);
}

TEST_P(ReadOleDBJobs, ReleasesEachBlockBeforeTheNextAndSkipsTheBookmark)
{
    FaultyProvider provider;
    // The provider now offers a bookmark column in addition, which must not get into the table.
    provider.hasBookmarks = true;
    EXPECT_EQ(bench.run(reader("job='0'", "t")).table, wholeTable);
    // Clears the calls of the first run, so that those of the second can be compared whole.
    provider.calls.clear();
    bench.run(reader("", "SELECT * FROM t WHERE id < 3"));
    // Each block is released before the next is fetched. The last GetNextRows finds no more rows,
    // so no release follows.
    EXPECT_EQ(provider.calls.filter("Rows"),
              QStringList({"GetNextRows", "ReleaseRows", "GetNextRows", "ReleaseRows", "GetNextRows"}));
}

TEST_P(ReadOleDBJobs, AStatusOtherThanOkGivesNoValue)
{
    // Each status is paired with what the text column shows. 3 stands for null and gives a missing
    // value like any other null.
    const std::pair<unsigned, Value> cases[] = {
        {1, "DBSTATUS_S_BADACCESSOR"}, {2, "DBSTATUS_S_CANTCONVERTVALUE"}, {3, missing},
        {8, "DBSTATUS_S_UNAVAILABLE"}, {13, "DBSTATUS_S_DEFAULT"},         {14, "DBSTATUS_S_UNKNOWNSTATUS"}};
    FaultyProvider provider;
    for (const auto& [status, text] : cases) {
        // Overwrites the status of both columns after the provider has filled the record. The
        // lambda copies the status, so it does not depend on the loop's variable.
        provider.afterGetData = [status = status](std::span<const DBBINDING> bindings,
                                                  unsigned char* record) {
            for (const DBBINDING& binding : bindings)
                std::memcpy(record + binding.obStatus, &status, sizeof status);
        };
        // The name of the status can stand only in the text column id; the number column x becomes
        // missing in every case.
        EXPECT_EQ(bench.run(reader("", "SELECT * FROM t WHERE id = 1")).table.rows, (Rows{{text, missing}}));
    }
}

TEST_P(ReadOleDBJobs, WhicheverCallFailsTheRunSaysSoAndLeavesNothing)
{
    // Two rows per query, so jobs 3 and 5, which send it twice, show whether one failure affects
    // the other statement.
    const QString sql = "SELECT * FROM t WHERE id < 3";
    for (const int job : {0, 1, 3, 5}) {
        const auto run = [&] {
            return job <= 1 ? bench.run(reader(QString("job='%1'").arg(job), job ? sql : "t"))
                            : runEach(job, {sql, sql});
        };
        // The result of a run without faults is the measure for the runs in which a failed call
        // does no harm.
        const Table whole = run().table;
        failEachCall(run, [&](const RunResult& result, const QString& call) {
            // A provider that does not tell its engine leaves every refusal of SQL from the input in force.
            if (call.isEmpty() || call == "ReleaseAccessor" ||
                result.warnings().contains("the provider does not name its engine")) {
                EXPECT_TRUE(result.succeeded() && result.table == whole);
            } else if (job == 5 && result.succeeded()) {
                EXPECT_THAT(result.table.column("_Status"), Contains(Value(4)));
            } else {
                // Job 3 gives 4 rows when both queries work, so exactly 2 mean that one failed
                // whole. A failure in GetData comes when rows are already being read, and must
                // therefore fail the run.
                EXPECT_THAT(result.warnings(), Has("OleDBError"));
                // Of several queries one may fail whole, with a warning. None may break off.
                EXPECT_TRUE(result.failed() || (job == 3 && result.hasWarning &&
                                                result.table.rows.size() == 2 && call != "GetData"));
            }
        });
    }
}

TEST_P(ReadOleDBJobs, ARefusalOfTheStatusLogFailsTheRun)
{
    // The object is handed to no call, so it has to stay in scope for as long as the runs last.
    struct : Frontend {
        void log(int, const QString&) override {}
        bool refusesStatus(const QString&) override { return true; }
    } fullLog;
    for (const int job : {3, 5})
        EXPECT_TRUE(runEach(job, {"UPDATE t SET x = x + 1", "DELETE FROM t"}).failed());
    // All five rows are still there, so neither run got as far as the DELETE.
    EXPECT_EQ(db.query("SELECT id FROM t").rows.size(), 5);
}

ON_ENGINES(ReadOleDBJobs, Engine::SQLite);

TEST(ReadOleDBParameters, BadOnesFailTheRunWithTheirReason)
{
    // No link 'db' exists in these runs, so each reason other than the undefined connection has to
    // be found without one.
    const std::pair<QString, QString> cases[] = {
        {reader("maxColSizeInByte='0'", "x"), "'maxColSizeInByte' is 0"},
        {reader("rowSetBufferSize='-1'", "x"), "'rowSetBufferSize' is -1"},
        {reader("job='6'", "x"), "'job' is 6"},
        {reader("job='0'"), "Action readOleDB:\nThe TableName/Query string is empty.\n"},
        {reader("", "x"), "Connection named 'db' is undefined."},
        {"<readOleDB2><query>x</query></readOleDB2>",
         "'readOleDB2'\nThe oledb connection parameter is empty.\n"},
        {"<readOleDB><query>x</query></readOleDB>", "'readOleDB'\nThe connection string is empty.\n"},
    };
    for (const auto& [xml, reason] : cases) {
        const RunResult result = Workbench().run(xml);
        EXPECT_TRUE(result.failed() && result.hasError) << xml;
        EXPECT_THAT(result.errors(), Has(reason));
    }
}

TEST(ReadOleDBParameters, TheColumnChooserJudgesTheTextThatIsSent)
{
    // The name of a table is sent as it stands, the SQL with its variables replaced.
    Workbench bench;
    // One variable has a name that reads like harmful SQL and a harmless value, the other the
    // reverse. Judging the wrong text would therefore turn each answer around.
    bench.parameters.variables = {{"t; drop table u", "t"}, {"purge", "delete from u"}};
    // With job 0 the text counts as written, so the drop in the name is seen and ${purge} is not.
    // With job 1 the values count: ${purge} becomes a delete, and the last query becomes select *
    // from t.
    const std::pair<QString, bool> cases[] = {
        {reader("job='0'", "${t; drop table u}"), true},
        {reader("job='0'", "${purge}"), false},
        {reader("job='1'", "${purge}"), true},
        {reader("job='1'", "select * from ${t; drop table u}"), false},
    };
    for (const auto& [xml, hasSideEffects] : cases)
        EXPECT_EQ(bench.add(xml).hasSideEffects(), hasSideEffects) << xml;
}

TEST(ReadOleDBParameters, AreSavedAsTheyWereRead)
{
    // The texts must be exactly as the action writes them. The first shows that defaults are not
    // saved, the second that blanks around the connection string are kept, and the third that &
    // and < are escaped while > is not.
    for (
        const QString xml :
        {"<readOleDB2 id='1' minVersion='2.08'>\n</readOleDB2>\n",
         "<readOleDB id='1' minVersion='2.08'>\n<connection> a=&quot;b&quot; </connection>\n</readOleDB>\n",
         "<readOleDB2 id='1' minVersion='2.08' job='2' maxColSizeInByte='100' rowSetBufferSize='7' allowNullOutput='0'"
         " outputToLog='0' nMaxRunJS='0' colSQL='a&amp;b' oledbName='db'>\n<query>\n1 &lt; 2\n</query>\n"
         "<javascript>\na &amp;&amp; b > c\n</javascript>\n</readOleDB2>\n"}) {
        // A new Workbench for each text, so that every action gets the id 1 that the text
        // contains.
        Workbench bench;
        EXPECT_EQ(savedXml(bench.add(xml)), xml);
    }
}
