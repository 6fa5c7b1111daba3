/*
 * Runs the upsertODBC action against real databases and compares three views of each run: the
 * result table with its status column, the log, and what the database holds afterwards. Tests on
 * the parameterized fixture repeat per engine and find a fresh table t, while those on the
 * single-engine fixture must call open() before they use db. A run within a test sees the rows
 * that earlier runs left, so loops that insert the same keys empty the table first. The offline
 * tests at the end use no test database and check generated SQL, saved XML and runs that need no
 * link.
 */
#include "Upserting.h"
#include "odbc/ActionUpsertODBC.h"
#include "support/HostileNames.h"
#include "support/Programs.h"

#include <sys/resource.h>

#include <cmath>
#include <thread>

namespace {

// Fixture for the tests that run once per engine. The primary key on id matters: several tests
// provoke a refused row by repeating a key.
class Upsert : public DatabaseTest {
protected:
    // Tests that need other columns drop t and create it anew, or use a table of another name.
    Upsert() { db.execute("create table t (id bigint primary key, v text, x double precision)"); }
};

// The third key, 3000000000, lies above the signed 32-bit range, so a key narrowed on its way
// would show up in both comparisons.
TEST_P(Upsert, StoresEveryValueAndHandsItOnUnchanged)
{
    // The texts grow, so that an array is widened in the middle of a block and between two blocks.
    const Table input{{"id:K", "v", "x:F"},
                      {{1, missing, missing},
                       {2, "", -0.25},
                       {3, QString("é😀日").repeated(50), 1e300},
                       {4, "it's \\ \"so\"\n", 0},
                       {3000000000u, QString(20000, 'z'), 1.5}}};
    // What the database returns and what the action hands on are expected separately: the first
    // differs from the input in the form of the key, the second in the added status.
    Rows stored = input.rows;
    Rows output = input.rows;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // The bigint key is read back as text, so the number 1 is expected as "1", while x stays a
        // number.
        stored[i][0] = shortestText(stored[i][0].number());
        output[i].push_back("OK");
    }
    for (int encoding : {0, 1}) {
        // Five rows meet each kind of block: sent alone, a last block of one (2+2+1), a last block
        // of two (3+2), one exactly full block, and one that never fills.
        for (int size : {1, 2, 3, 5, 1000}) {
            const QString attributes =
                QString("charEncoding='%1' rowSetBufferSize='%2'").arg(encoding).arg(size);
            SCOPED_TRACE(attributes);
            // The same keys are inserted in each round, so rows left over would make the next
            // round fail on the primary key.
            db.execute("delete from t");
            const RunResult result = bench.run(upsert(attributes), {input});
            ASSERT_TRUE(result.succeeded()) << result.all();
            EXPECT_FALSE(result.hasWarning) << result.all();
            EXPECT_EQ(result.table, (Table{{"id:K", "v", "x:F", "ODBC_Status_1"}, output}));
            EXPECT_EQ(db.query("select * from t order by id").rows, stored);
            EXPECT_THAT(result.all(), Has("5 Rows Processed"));
        }
    }
}

TEST_P(Upsert, DoublesAndTheirShortestTextsArriveExactly)
{
    // Both columns are double precision here: x receives the doubles as numbers, v receives the
    // same values as texts which have to be converted on the way.
    db.execute("drop table t");
    db.execute("create table t (id bigint primary key, x double precision, v double precision)");
    const Table input = doublesAndTheirTexts(400);
    for (const char* size : {"rowSetBufferSize='1'", "rowSetBufferSize='100'"}) {
        db.execute("delete from t");
        ASSERT_TRUE(bench.run(upsert(size), {input}).succeeded()) << size;
        EXPECT_EQ(countChanged(db, "x", input), 0) << size;
        // The driver hands on the texts, and SQLite reads a few of them one double away.
        EXPECT_EQ(countChanged(db, "v", input, db.engine == Engine::SQLite ? 1 : 0), 0) << size;
    }
}

// A status comes from the number of rows that a whole block changed, not from each row. Equal to
// the block's size means OK, zero means NOT_FOUND, and anything else means ERROR for all rows of
// the block.
TEST_P(Upsert, AStatusTellsWhatTheStatementDid)
{
    ASSERT_TRUE(bench.run(upsert(""), {numbered(6)}).succeeded());
    // Runs the given rows with id as the key, insists that the run as a whole succeeds whatever
    // the statuses are, and returns just the statuses.
    const auto run = [&](const QString& attributes, const Rows& rows) {
        const RunResult result = bench.run(upsert(attributes, keyedById), {Table{{"id:K", "v"}, rows}});
        EXPECT_TRUE(result.succeeded()) << result.all();
        return statusesOf(result);
    };
    // Ids 1 to 6 exist. The missing key is NOT_FOUND too, because in SQL a comparison with null
    // matches no row.
    EXPECT_EQ(run("operation='1'", {{1, "a"}, {77, "a"}, {missing, "a"}}),
              (Row{"OK", "NOT_FOUND", "NOT_FOUND"}));
    // The blocks are (1,2), (77,78) and (3,79). They change 2, 0 and 1 rows; from the 1 nobody can
    // tell which of the two was found, so both are marked ERROR.
    EXPECT_EQ(run("operation='1' rowSetBufferSize='2'",
                  {{1, "b"}, {2, "b"}, {77, ""}, {78, ""}, {3, "b"}, {79, ""}}),
              (Row{"OK", "OK", "NOT_FOUND", "NOT_FOUND", "ERROR", "ERROR"}));
    // Row 3 was changed although its status is ERROR: a mixed block is reported, not undone.
    EXPECT_EQ(countRows(db, "t where v='b'"), 3);
    // The blocks are (77,78), (1,2) and the single 79, so two of the six rows go and four remain.
    EXPECT_EQ(run("operation='3' rowSetBufferSize='2'", {{77, ""}, {78, ""}, {1, ""}, {2, ""}, {79, ""}}),
              (Row{"NOT_FOUND", "NOT_FOUND", "OK", "OK", "NOT_FOUND"}));
    EXPECT_EQ(countRows(db), 4);

    // All four remaining rows now share one value, so a delete keyed by v removes four rows for
    // one input row. More than one is as much an ERROR as a mixed block.
    db.execute("update t set v='twin'");
    const RunResult many =
        bench.run(upsert("operation='3'", "<keyCols><item>v</item></keyCols>"), {Table{{"v"}, {{"twin"}}}});
    EXPECT_EQ(statusesOf(many), Row{"ERROR"});
}

TEST_P(Upsert, ARefusedRowIsSurvivedOnlyWhenItWasSentAlone)
{
    Table input = numbered(2);
    // 60 repeats of key 1 stand between rows 1 and 2, which makes 62 rows. Only the first and the
    // last can be stored.
    input.rows.insert(input.rows.begin() + 1, 60, {1, "again"});
    Row expected(62, "ERROR");
    expected.front() = expected.back() = "OK";
    // With the long interval the refusals happen inside an open transaction. PostgreSQL ignores
    // further statements in a transaction after an error until it is rolled back, so the last row
    // being OK shows that the action recovers from each refusal.
    for (const char* mode : {"commitInterval='0'", "commitInterval='1000'"}) {
        db.execute("delete from t");
        const RunResult result = bench.run(upsert(mode), {input});
        ASSERT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(statusesOf(result), expected);
        EXPECT_EQ(countRows(db), 2);
        // The log is capped: of the 60 refusals 50 are written out and 10 only counted. The
        // pattern leaves out the continuation lines of a message, which would be counted twice.
        EXPECT_EQ(result.warnings().count(QRegExp("'Execute':(?! continued)")), 50);
        EXPECT_EQ(result.errors(),
                  "WARNING: some more errors of type -1 are not reported\n\n"
                  "WARNING: some more errors of type -1 are not reported: 60 in all, of which 10 "
                  "were not reported.");
    }

    // The first block of ten holds row 1 and nine repeats. Its failure ends the run, so only ten
    // statuses come out, and row 1 is not stored either.
    db.execute("delete from t");
    const RunResult bulk = bench.run(upsert("rowSetBufferSize='10' commitInterval='10'"), {input});
    EXPECT_TRUE(bulk.failed());
    EXPECT_THAT(bulk.errors(), Has("(set BULK size=1)"));
    EXPECT_EQ(statusesOf(bulk), Row(10, "ERROR"));
    EXPECT_EQ(countRows(db), 0);
}

// The check compares the type of the input column with that of the table's column before writing:
// a double may go into a decimal, but not into a varchar unless checkMeta is '0'.
TEST_P(Upsert, DoublesGoOnlyIntoNumberColumnsUnlessTheCheckIsOff)
{
    db.execute("drop table t");
    db.execute("create table t (d decimal(20,6), s varchar(30))");
    // The value has 16 significant digits, so a conversion with fewer digits would miss the
    // comparison below.
    ASSERT_TRUE(bench.run(upsert(""), {Table{{"d:F"}, {{1234567890.123456}}}}).succeeded());
    EXPECT_EQ(countRows(db, "t where d=1234567890.123456"), 1);

    const Table intoText{{"s:F"}, {{1.5}}};
    const RunResult refused = bench.run(upsert(""), {intoText});
    EXPECT_TRUE(refused.failed());
    EXPECT_THAT(refused.errors(), Has("The meta-type of the column 's inside the Quorvela Graph"));
    ASSERT_TRUE(bench.run(upsert("checkMeta='0'"), {intoText}).succeeded());
    EXPECT_EQ(countRows(db, "t where s='1.5'"), 1);
}

// The block of 9 is never filled by four rows, so rows 1 and 3 wait until the input ends, while
// the skipped rows 2 and 4 are handed on at once and come out first.
TEST_P(Upsert, SkippedRowsOvertakeTheBlockAndOtherColumnsPassThrough)
{
    // The test on note is exact: a missing value and a capital "Y" both differ from "y" and are
    // skipped.
    const Table input{{"note", "v", "id:K"},
                      {{"y", "a", 1}, {missing, "b", 2}, {"y", "c", 3}, {"Y", "d", 4}}};
    const RunResult result = bench.run(
        "<upsertODBC odbcname='db' rowSetBufferSize='9' writeAllRows='0' testCol='note' testValue='y' "
        "passThroughAll='1' statusName='s'><table>t</table>"
        "<updateCols><item>id</item><item>v</item></updateCols></upsertODBC>",
        {input});
    // The columns come in the order of updateCols, not of the input, followed by the ones passed
    // through and the status.
    EXPECT_EQ(result.table, (Table{{"id:K", "v", "note", "s"},
                                   {{2, "b", missing, "SKIPPED"},
                                    {4, "d", "Y", "SKIPPED"},
                                    {1, "a", "y", "OK"},
                                    {3, "c", "y", "OK"}}}));
    EXPECT_EQ(db.query("select v from t order by id").rows, (Rows{{"a"}, {"c"}}));
}

TEST_P(Upsert, AQuotedNameCannotLeaveItsQuotes)
{
    const QString quote = db.pick("\"", "`", "\"");
    // This is the name as it is in the input, with a single quote character inside. The statement
    // below doubles that character to create the column, and the action must double it in the same
    // way to reach it.
    const QString name = "a" + quote + "); drop table t; --";
    db.execute("alter table t add " + quote + "a" + quote + quote + "); drop table t; --" + quote + " text");
    const RunResult result = bench.run(upsert("allowStrangeChars='1' quote='" + quote + "'"),
                                       {Table{{"id:K", name}, {{1, "kept"}}}});
    ASSERT_TRUE(result.succeeded()) << result.all();
    // The row has the three columns of t and the added one, so the table was neither dropped nor
    // was another column filled.
    EXPECT_EQ(db.query("select * from t").rows, (Rows{{"1", missing, missing, "kept"}}));
}

TEST_P(Upsert, AHostileColumnNameRunsNothing)
{
    // The mark is taken before the first run and compared after the last, so it covers the refused
    // bare names and the quoted ones alike.
    const QString mark = watchProbe(bench);
    expectBareNamesRefused(bench, [](const QString& attributes) { return upsert(attributes, keyedById); },
                           {"operation='0'", "operation='1'", "operation='2'"});
    for (const HostileName& hostile : hostileQuotedNames(db.engine)) {
        SCOPED_TRACE(hostile.name.toStdString());
        createTableWith(db, hostile.name, "text");
        const QString quoting = "allowStrangeChars='1' quote='" + hostile.quote + "'";
        // The same name goes through an insert and then an update of that row, because the two
        // statements place a column name at different spots.
        const RunResult inserted = bench.run(upsert(quoting), {Table{{"id:K", hostile.name}, {{1, "a"}}}});
        const RunResult updated = bench.run(upsert(quoting + " operation='1'", keyedById),
                                            {Table{{"id:K", hostile.name}, {{1, "b"}}}});
        // SQLite itself turns some of these names down. Then neither statement may claim OK and
        // the table must stay empty.
        if (sqliteRefuses(db, hostile)) {
            EXPECT_NE(statusesOf(inserted), Row{"OK"});
            EXPECT_NE(statusesOf(updated), Row{"OK"});
            EXPECT_EQ(countRows(db), 0);
        } else {
            EXPECT_TRUE(inserted.succeeded() && updated.succeeded()) << inserted.all() << updated.all();
            EXPECT_EQ(db.query("select * from t").rows, (Rows{{"1", "b"}}));
        }
    }
    EXPECT_FALSE(somethingRan(db, mark));
}

TEST_P(Upsert, ABareNameThatIsOneIdentifierOfTheEngineIsOneColumn)
{
    for (const auto& [name, column] : oneColumnBareNames(db)) {
        SCOPED_TRACE(name.toStdString());
        createTableWith(db, column, "text");
        for (const QString strange : {"0", "1"}) {
            // Names that carry their own double quotes are tried only with allowStrangeChars='1'.
            if (strange == "0" && name.contains('"'))
                continue;
            db.execute("delete from t");
            const QString attributes = "allowStrangeChars='" + strange + "' ";
            const RunResult inserted = bench.run(upsert(attributes), {Table{{"id:K", name}, {{1, "a"}}}});
            const RunResult updated = bench.run(upsert(attributes + "operation='1'", keyedById),
                                                {Table{{"id:K", name}, {{1, "b"}}}});
            EXPECT_EQ(statusesOf(inserted), Row{"OK"}) << inserted.all();
            EXPECT_EQ(statusesOf(updated), Row{"OK"}) << updated.all();
            EXPECT_EQ(db.query("select * from t").rows, (Rows{{"1", "b"}}));
        }
    }
}

// The name is the key column, so it lands in the WHERE clause of an update and a delete. Where a
// backslash is an ordinary character it is one identifier, yet it is refused on every engine.
TEST_P(Upsert, ANameInDoubleQuotesMayHoldNoBackslash)
{
    // MariaDB reads "x\"" as a text that ends there, and the rest of the name as SQL: every row would change.
    const QString name = "\"x\\\"\" or 1=1)) -- \"";
    db.execute("create table k (id integer, v varchar(20))");
    db.execute("insert into k values (1, 'a'), (2, 'b')");
    for (const char* operation : {"1", "3"}) {
        const RunResult result =
            bench.run("<upsertODBC odbcname='db' writeAllColumns='1' allowStrangeChars='1' operation='" +
                          QString(operation) + "'><table>k</table><keyCols><item>" + name.toHtmlEscaped() +
                          "</item></keyCols></upsertODBC>",
                      {Table{{name, "v"}, {{"1", "changed"}}}});
        EXPECT_TRUE(result.failed()) << operation;
        EXPECT_THAT(result.errors(), Has("ERROR: column name '" + name + "' contains a '\\' char"));
    }
    // Both rows are still there with their old values, so neither the update nor the delete
    // reached the table.
    EXPECT_EQ(db.query("select id, v from k order by id").rows, (Rows{{"1", "a"}, {"2", "b"}}));
}

TEST_P(Upsert, AMissingTableFailsTheRunWithTheDriversReason)
{
    db.execute("drop table t");
    const RunResult result = bench.run(upsert("rowSetBufferSize='2'"), {numbered(1)});
    EXPECT_TRUE(result.failed());
    // The driver's own message is logged as a warning, not among the errors, and each engine words
    // it differently.
    EXPECT_THAT(result.warnings(), Has(db.pick("does not exist", "doesn't exist", "no such table")));
}

ON_EVERY_ENGINE(Upsert);

using UpsertReplace = Upsert;

// MariaDB counts a replaced row twice, as one deleted and one inserted. The first round thus
// changes 2, 2 and 1 rows, and each must be OK although the count is not always the number of rows
// sent.
TEST_P(UpsertReplace, AReplacedRowIsOk)
{
    ASSERT_TRUE(bench.run(upsert(""), {numbered(2)}).succeeded());
    for (const QString size : {"1", "3"}) {
        const Table input{{"id:K", "v"}, {{1, size}, {2, size}, {3, size}}};
        const RunResult result = bench.run(upsert("operation='2' rowSetBufferSize='" + size + "'"), {input});
        EXPECT_EQ(statusesOf(result), Row(3, "OK")) << result.all();
        EXPECT_EQ(countRows(db, "t where v='" + size + "'"), 3);
    }
}

// PostgreSQL has no REPLACE statement.
ON_ENGINES(UpsertReplace, Engine::MariaDB, Engine::SQLite);

// Fixture for behaviour that belongs to one engine or one driver option, where each test chooses
// its own table.
class UpsertOn : public testing::Test {
protected:
    // Creates the database with a table t of the given columns and registers it in the bench as
    // link "db". The options go to the link only. The returned reference is valid until open() is
    // called again or the test ends.
    TestDatabase& open(Engine engine, const QString& columns, const QString& options = {})
    {
        db.emplace(engine).execute("create table t (" + columns + ")");
        db->addLink(bench, "db", options);
        return *db;
    }

    // Empty until open() is called. It stands before the bench so that the bench is destroyed
    // first, while the database still exists.
    std::optional<TestDatabase> db;
    Workbench bench;
};

TEST_F(UpsertOn, PostgreSQLReadsTextsItselfExceptBytea)
{
    open(Engine::PostgreSQL, "at timestamptz, n numeric, b bytea, j json");
    // The offset of two hours makes 03:04 the 01:04 UTC compared below. The number has 29 digits,
    // more than a double can hold. PostgreSQL would take "00FF41" as six characters, whereas three
    // bytes are expected.
    const Row row{"2020-01-02T03:04:05.123456+02:00", "12345678901234567890.123456789", "00FF41",
                  "{\"a\": 1}"};
    const RunResult result =
        bench.run(upsert("rowSetBufferSize='2'"), {Table{{"at", "n", "b", "j"}, {row, row}}});
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(countRows(*db, "t where at='2020-01-02 01:04:05.123456Z' and n=12345678901234567890.123456789 "
                             "and b=decode('00ff41','hex') and j->>'a'='1'"),
              2);
}

// The driver sends a single row as parameters, but writes a block's values into the statement's text.
TEST_F(UpsertOn, PostgreSQLStoresTheSameAloneAndInABlock)
{
    open(Engine::PostgreSQL,
         "k text, b bool, i int, r real, n numeric, m money, nan float8, inf float8, v text");
    // The last text ends in a question mark and holds a backslash before a quote, so it would
    // break a statement that confused it with a parameter or with its own quoting.
    const Row row{7, 1, -2, 0.1, 1234567890.123456, 1.5, std::nan(""), -HUGE_VAL, "\\'); drop table t; --?"};
    const Table input{{"k:K", "b:K", "i:F", "r:F", "n:F", "m:F", "nan:F", "inf:F", "v"}, {row, row}};
    for (const char* size : {"rowSetBufferSize='1'", "rowSetBufferSize='2'"}) {
        const RunResult result = bench.run(upsert(size), {input});
        EXPECT_EQ(statusesOf(result), Row(2, "OK")) << result.all();
    }
    // Two rows sent alone and two sent as a block make four, and as whole rows in text form they
    // must all be the same.
    EXPECT_EQ(db->query("select distinct t::text from t").rows.size(), 1u);
    // The real column is a key on purpose: 0.1 as a real is not equal to 0.1 as a double, so the
    // rows are found only when the key is compared in the column's type.
    const QString keys = "<keyCols><item>k</item><item>r</item><item>n</item><item>v</item></keyCols>";
    EXPECT_TRUE(bench.run(upsert("operation='3' rowSetBufferSize='2'", keys), {input}).succeeded());
    EXPECT_EQ(countRows(*db), 0);
}

TEST_P(Upsert, WarnsExactlyWhenATextIsCutAtANulCharacter)
{
    // Selects a row that holds just the "a". With hex() a value kept whole would show as 610062,
    // so what follows the NUL cannot go unnoticed; PostgreSQL cannot store that character in a
    // text at all.
    const QString isCut = db.pick("t where v='a'", "t where hex(v)='61'", "t where hex(v)='61'");
    for (const char* encoding : {"charEncoding='0'", "charEncoding='1'"}) {
        db.execute("delete from t");
        const RunResult result =
            bench.run(upsert(encoding), {Table{{"id:K", "v"}, {{1, QString::fromUtf8("a\0b", 3)}}}});
        // Whether the text is cut is left to the driver. The test ties the warning to the stored
        // value, so that it is neither missing nor raised without cause.
        EXPECT_EQ(result.hasWarning, countRows(db, isCut) == 1) << encoding;
        EXPECT_EQ(result.hasWarning, result.warnings().contains("column 'v' holds the character U+0000"));
    }
}

TEST_F(UpsertOn, SQLiteCommitsNothingAfterAConflictHasRolledBack)
{
    // With this clause SQLite answers a duplicate key by rolling back the whole transaction, so
    // the first row is lost after it had been accepted. The run has to fail rather than go on with
    // row 2.
    open(Engine::SQLite, "id integer primary key on conflict rollback");
    const RunResult lost = bench.run(upsert("commitInterval='9'"), {Table{{"id:K"}, {{1}, {1}, {2}}}});
    EXPECT_TRUE(lost.failed());
    EXPECT_THAT(lost.errors(), Has("rolled back all rows since the last commit"));
    EXPECT_EQ(countRows(*db), 0);

    // When no row was waiting, nothing is lost.
    db->execute("insert into t values (1)");
    // Here row 1 meets a committed row and is the first of its transaction. The rollback takes
    // nothing else along, so the run continues and stores row 2.
    const RunResult result = bench.run(upsert("commitInterval='9'"), {Table{{"id:K"}, {{1}, {2}}}});
    EXPECT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(statusesOf(result), (Row{"ERROR", "OK"}));
}

TEST_F(UpsertOn, SQLiteKeepsItsSpeedWhileOneTransactionSpillsPagesToTheFile)
{
    // A default and a check that call nothing refused, which the guard of the file's tables looks at for
    // every statement; past the driver's page cache the transaction writes the file before its commit.
    open(Engine::SQLite, "id integer, v text default 'z' check (length(v) < 99)");
    db->execute("create index ti on t(id)");
    const int rows = 100000;
    // The thread wakes every 50 ms to see whether the test is over. On leaving the test its
    // destructor requests the stop and joins, so a quick run waits at most one such step. It is
    // declared after what it uses and therefore ends first.
    const std::jthread stopper([&](const std::stop_token& done) {
        // It takes well under a second: a stop after 30 s fails it.
        for (int waited = 0; waited < 600; ++waited)
            if (done.stop_requested())
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bench.parameters.stop();
    });
    // The commit interval exceeds the 100000 rows, so all 100 blocks fall into a single
    // transaction.
    const RunResult result =
        bench.run(upsert("rowSetBufferSize='1000' commitInterval='1000000'"), {numbered(rows)});
    EXPECT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(countRows(*db), rows);
}

TEST_F(UpsertOn, PostgreSQLFindsOutAMixedBlockWhoseTotalFits)
{
    // Id 1 exists twice and id 2 not at all. The block (1,2) changes 2+0 rows, which equals its
    // size, and must still not pass as two times OK.
    open(Engine::PostgreSQL, "id int, v text").execute("insert into t values (1,''), (1,'')");
    const RunResult result =
        bench.run(upsert("operation='1' rowSetBufferSize='2'", keyedById), {numbered(2)});
    EXPECT_EQ(statusesOf(result), Row(2, "ERROR"));
}

TEST_F(UpsertOn, ADriverThatDescribesNoParameterIsAskedForTheColumns)
{
    open(Engine::PostgreSQL, "id int, x float8", "UseServerSidePrepare=0");
    const Table input{{"id:K", "x:F"}, {{1, 0.5}}};
    // The query normally ends in a condition that returns no rows. Setting top1 or top2 replaces
    // that condition, and the empty top1 leaves its place as a second space after SELECT.
    const std::pair<QString, QString> cases[] = {{"", "SELECT id,x FROM t WHERE 1=0"},
                                                 {"top1='' top2='LIMIT 1'", "SELECT  id,x FROM t LIMIT 1"}};
    for (const auto& [attributes, select] : cases) {
        const RunResult result = bench.run(upsert(attributes + " commitInterval='5'"), {input});
        EXPECT_TRUE(result.succeeded() && result.hasWarning) << result.all();
        EXPECT_THAT(result.warnings(), Has("Reverting to workaround..."));
        EXPECT_THAT(result.all(), Has("Success\n" + select));
    }
    // One row from each of the two cases: the workaround also writes the data.
    EXPECT_EQ(countRows(*db, "t where x=0.5"), 2);
}

// The server reports success with a mere warning for a text such as "1x" in an int column. The run
// goes on, but the rows must be marked ERROR since nothing of them was stored.
TEST_F(UpsertOn, MariaDBAnswersSuccessAndStoresNothing)
{
    open(Engine::MariaDB, "id int, v int").execute("insert into t values (1,0), (2,0)");
    const Table input{{"id:K", "v"}, {{1, "1x"}, {2, "2x"}}};
    for (const char* attributes :
         {"", "rowSetBufferSize='2'", "operation='1'", "operation='1' rowSetBufferSize='2'"}) {
        const RunResult result = bench.run(upsert(attributes, keyedById), {input});
        EXPECT_EQ(statusesOf(result), Row(2, "ERROR")) << attributes;
        EXPECT_TRUE(result.succeeded() && result.hasWarning);
        EXPECT_THAT(result.warnings(), Has("Data truncated for column 'v'"));
    }
    // Still two rows, both 0: the inserts added none and the updates changed none.
    EXPECT_EQ(db->query("select v from t").rows, (Rows{{"0"}, {"0"}}));
}

TEST_F(UpsertOn, AStatementOfTheUsersOwnIsJudgedByItsRowCount)
{
    // Row 1 collides with the existing key, and "do nothing" turns that into a success that
    // changes 0 rows. Only the row count reveals it, hence ERROR for row 1 and OK for 2 and 3.
    open(Engine::PostgreSQL, "id int primary key, v text").execute("insert into t values (1,'')");
    bench.parameters.variables["target"] = "t";
    const QString sql = "<SQL>insert into ${target} values (?,?) on conflict do nothing returning id</SQL>";
    const RunResult result = bench.run(upsert("autoSQL='0'", sql), {numbered(3)});
    EXPECT_EQ(statusesOf(result), (Row{"ERROR", "OK", "OK"}));
    EXPECT_THAT(result.warnings(), Has("a block of 1 row(s) has changed 0 row(s)"));
}

TEST_F(UpsertOn, MariaDBFindsAnUnchangedRowOnlyWithItsOption)
{
    open(Engine::MariaDB, "id int, v text").execute("insert into t values (1,'v1')");
    // The row already holds "v1", and MariaDB by default counts changed rows, not matched ones.
    // The count of 0 looks just like an absent key; the option below makes the server count
    // matches.
    EXPECT_EQ(statusesOf(bench.run(upsert("operation='1'", keyedById), {numbered(1)})), Row{"NOT_FOUND"});
    db->addLink(bench, "db", "OPTION=2");
    EXPECT_EQ(statusesOf(bench.run(upsert("operation='1'", keyedById), {numbered(1)})), Row{"OK"});
}

TEST_F(UpsertOn, Latin1ReplacesWhatItLacksAndWarnsOnce)
{
    open(Engine::SQLite, "v text");
    const Table input{{"v"}, {{"éŁ"}, {"😀a"}}};
    const RunResult result = bench.run(upsert("charEncoding='2' rowSetBufferSize='2'"), {input});
    // é is E9 in Latin-1; Ł and the emoji become 3F, a question mark. The emoji gives only one,
    // although it takes two UTF-16 units. The output below keeps the original texts.
    EXPECT_EQ(db->query("select hex(v) from t").rows, (Rows{{"E93F"}, {"3F61"}}));
    EXPECT_EQ(result.table.column("v"), input.column("v"));
    EXPECT_TRUE(result.hasWarning);
    // Both rows lose a character, but the log gets one warning for the run, not one per row.
    EXPECT_EQ(result.at(LogWarning).size(), 1);
}

TEST_F(UpsertOn, AnEncodingOutsideTheThreeIsRefusedOnlyForTexts)
{
    open(Engine::SQLite, "v text, x real");
    const RunResult texts = bench.run(upsert("charEncoding='3'"), {Table{{"v"}, {{"a"}}}});
    EXPECT_TRUE(texts.failed());
    EXPECT_EQ(texts.errors(), "Unsupported char encoding");
    // A run with nothing but doubles never needs the encoding, so the same setting does no harm
    // here.
    const RunResult numbers = bench.run(upsert("charEncoding='3'"), {Table{{"x:F"}, {{0.5}}}});
    EXPECT_EQ(statusesOf(numbers), Row{"OK"}) << numbers.all();
    EXPECT_EQ(countRows(*db), 1);
}

// Only where allocations fail as they do for users: AddressSanitizer holds more address space than the limit
// leaves, and ends the process when an allocation fails.
#ifndef __SANITIZE_ADDRESS__
TEST_F(UpsertOn, AValueThatTheBlockCannotGrowForFailsTheRunAndNamesItsPosition)
{
    open(Engine::SQLite, "id int, v text");
    // The long text has 4194304 characters. Times 100000 rows that is about 390 GiB even at one
    // byte each, above the limit of 256 GiB set below.
    const Table input{{"id:K", "v"}, {{1, "a"}, {2, QString(4 << 20, 'z')}}};
    // The second row asks for room for 100000 such texts, which the limit refuses whatever the machine has.
    rlimit usual{};
    getrlimit(RLIMIT_AS, &usual);
    // Only the soft limit is lowered. The hard one stays as it was, since a process without
    // privileges could not raise it again, and the soft one may not exceed it.
    const rlimit limited{std::min<rlim_t>(rlim_t(256) << 30, usual.rlim_max), usual.rlim_max};
    setrlimit(RLIMIT_AS, &limited);
    const RunResult result = bench.run(upsert("rowSetBufferSize='100000'"), {input});
    // Restored before the checks, so that the limit applies to the run alone and not to the rest
    // of the process.
    setrlimit(RLIMIT_AS, &usual);
    EXPECT_TRUE(result.failed());
    // The position counts from zero: '1' is v, the second column.
    EXPECT_EQ(result.errors(), "ERROR: out of memory: Column '1' is large and produce a high memory "
                               "consumption. Please reduce the number of rows inside the BULK operation\n");
    // Row 1 was fine but still waiting in the unfinished block, so it is not stored either.
    EXPECT_EQ(countRows(*db), 0);
}
#endif

TEST_F(UpsertOn, AGraphThatCannotWorkIsRefusedBeforeAnythingIsExecuted)
{
    open(Engine::SQLite, "id int, v text").execute("insert into t values (1,'')");
    const struct {
        // Each case has one input column, named by the third field. With id as both the key and
        // the sole column an update has nothing left to set; with v alone the key is not in the
        // input.
        QString attributes, content, column, error;
    } cases[] = {
        {"operation='1'", "", "v", "Error: no primary key(s) for update?"},
        {"operation='3'", "", "v", "Error: no primary key(s) for delete?"},
        {"operation='1'", keyedById, "id", "Error: No column to update?"},
        {"operation='3'", keyedById, "v", "ERROR: column 'id' not found."},
        {"writeAllRows='0' testCol='z'", "", "v", "cannot find column 'z' to test"},
        {"operation='4'", "", "v", "'operation' is 4"},
        {"rowSetBufferSize='0'", "", "v", "'rowSetBufferSize' is 0"},
        {"allowStrangeChars='1'", "", "Key", "one column is named 'key'"},
        {"quote='['", "", "a b", "contains a ' ','-'"},
        {"operation='2'", "", "v)--", "contains a ' ','-'"},
        {"operation='2'", "", "v)values(1);/*", "contains a ')' char"},
        {"", "", "v\tw", "contains a '\t' char"},
        {"", "", "v#", "contains a '#' char"},
        {"operation='3'", "<keyCols><item>1|id</item></keyCols>", "1|id", "contains a '|' char"},
    };
    for (const auto& [attributes, content, column, error] : cases) {
        // The SQLInit would empty the table if it ran. The row that is still there after all cases
        // shows that each refusal came earlier.
        const RunResult result = bench.run(upsert(attributes, content + "<SQLInit>delete from t</SQLInit>"),
                                           {Table{{column}, {{"1"}}}});
        EXPECT_TRUE(result.failed()) << error;
        EXPECT_THAT(result.errors(), Has(error));
    }
    EXPECT_EQ(countRows(*db), 1);
}

TEST(UpsertOffline, NeedsNoDatabaseWithoutRowsOrWithoutWrites)
{
    Workbench bench;
    // No link is defined in this bench. Without rows it is not looked up, with one row its absence
    // is an error, and with writes switched off the rows pass through as SKIPPED.
    EXPECT_TRUE(bench.run(upsert(""), {numbered(0)}).succeeded());
    EXPECT_THAT(bench.run(upsert(""), {numbered(1)}).errors(), Has("'db' is undefined"));
    bench.parameters.skipDatabaseWrites = true;
    const RunResult result = bench.run(upsert("rowSetBufferSize='5'"), {numbered(2)});
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.table.rows, (Rows{{1, "v1", "SKIPPED"}, {2, "v2", "SKIPPED"}}));
}

TEST(UpsertOffline, TheExampleRuns)
{
    Workbench bench;
    // The database is placed in the bench's own directory, so the example leaves nothing beside
    // its sources.
    const ProgramResult result = runHost({"run", EXAMPLES "/odbc-write.xml", "--print", "5", "--set",
                                          "database=" + bench.path("shop.sqlite")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, Has("\"A-100\",\"OK\"\n"));
    EXPECT_THAT(result.out, Has("\"Z-999\",\"NOT_FOUND\"\n"));
}

TEST(UpsertOffline, BuildsItsStatements)
{
    Workbench bench;
    auto& action =
        bench.add<ActionUpsertODBC>(upsert("quote='['", "<keyCols><item>k1</item><item>k2</item></keyCols>"));
    // Indexed by the operation: 0 insert, 1 update, 2 replace, 3 delete. A closing bracket inside
    // a name is doubled, so b] becomes [b]]], and the keys appear in the conditions only.
    const char* texts[] = {"INSERT INTO t ([a],[b]]]) VALUES (?,?)\n",
                           "UPDATE t SET [a]=?,[b]]]=? WHERE (([k1]=?)AND([k2]=?))\n",
                           "REPLACE INTO t ([a],[b]]]) VALUES (?,?)\n",
                           "DELETE FROM t WHERE (([k1]=?)AND([k2]=?))\n"};
    for (action.operation = 0; action.operation < 4; ++action.operation)
        EXPECT_EQ(action.buildUpsertSQL({"a", "b]"}), texts[action.operation]);
}

TEST(UpsertOffline, SavesWhatItRead)
{
    Workbench bench;
    const QString xml =
        "<upsertODBC id='1' minVersion='3.15' rowSetBufferSize='7' charEncoding='2' top1='' operation='1' "
        "odbcname='a'>\n  <table>t</table>\n  <keyCols><item>k</item></keyCols>\n  <updateCols></updateCols>\n"
        "  <SQL>a &lt; 'b' &amp;\n</SQL>\n  <SQLClose>c</SQLClose>\n</upsertODBC>\n";
    // The text must come back character for character, including the empty top1, the empty
    // updateCols, the escaped characters and the line break within the SQL.
    EXPECT_EQ(savedXml(bench.add(xml)), xml);
}

} // namespace
