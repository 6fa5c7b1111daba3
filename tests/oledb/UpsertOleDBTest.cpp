/*
 * Runs upsertOleDB against test databases and checks that the statuses of the rows handed on agree
 * with what the table holds afterwards. upsert() builds the element, loops over ways repeat a test
 * for the different ways of writing, and count() and takeRowCount() give the two numbers to
 * compare. takeRowCount() also empties the table, so it closes a round, and stored rows must be
 * looked at before it. The aliases of the fixture let groups of tests run on different sets of
 * engines.
 */
#include "oledb/ActionUpsertOleDB.h"
#include "support/Databases.h"
#include "support/FaultyProvider.h"
#include "support/HostileNames.h"

#include "host/GraphRun.h"

namespace {

// The fixed attributes cannot be given again, since XML allows an attribute once in an element. A
// test that names its columns in updateCols therefore removes writeAllColumns from the finished
// text.
QString upsert(const QString& attributes, const QString& content = {})
{
    return "<upsertOleDB oledbName='db' writeAllColumns='1' statusName='s' " + attributes +
           "><table>t</table>" + content + "</upsertOleDB>";
}

/// The three ways to write: the table's rowset, a statement for each row, and blocks of statements.
const QStringList ways{"rowSetBufferSize='300'", "operation='1'",
                       "operation='1' rowSetBufferSize='300' statusMode='2'"};
// Updates and deletes find their rows by this column; an update without it is refused with 'no
// primary key?'.
const QString keyedById = "<keyCols><item>id</item></keyCols>";

// The row at index r has the id r + 1, and v is the id as text: numbered(2) gives {1, "1"} and {2,
// "2"}. Ids up to 99999 fit into the five characters of v.
Table numbered(int count)
{
    Table table{{"id:K", "v"}, {}};
    for (int id = 1; id <= count; ++id)
        table.rows.push_back({id, QString::number(id)});
    return table;
}

// The column is not asked for when no row was handed on, so such a run counts as 0.
int count(const RunResult& result, const char* status)
{
    return result.table.rows.empty() ? 0 : int(std::ranges::count(result.table.column("s"), Value(status)));
}

struct UpsertOleDB : DatabaseTest {
    // Tests lean on both limits: the primary key refuses a repeated id, and VARCHAR(5) refuses
    // '123456'. SQLite does not enforce the length, so the tests of too long values belong to the
    // server engines.
    UpsertOleDB() { db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, v VARCHAR(5))"); }

    /// Empties the table too.
    int takeRowCount()
    {
        const int rows = db.query("SELECT count(*) FROM t").rows[0][0].text().toInt();
        db.execute("DELETE FROM t");
        return rows;
    }
};

using UpsertOleDBOnce = UpsertOleDB;
using UpsertOleDBServer = UpsertOleDB;
using UpsertOleDBPostgreSQL = UpsertOleDB;
using UpsertOleDBMariaDB = UpsertOleDB;

} // namespace

TEST_P(UpsertOleDB, ValuesArriveUnchanged)
{
    db.execute("DROP TABLE t");
    db.execute("CREATE TABLE t(id BIGINT, x DOUBLE PRECISION, v VARCHAR(400))");
    const QString longText(300, u'é');
    // 4294967293 is 2^32 - 3, which would turn into -3 as a signed 32-bit number. The apostrophe
    // would end a literal in a statement, and the 300 letters take 600 bytes in UTF-8, more than
    // the column's 400 characters. 'ID' must find the column id in spite of its capitals.
    const Table input{{"ID:K", "x:F", "v"},
                      {{4294967293u, 0.1, "é😀'"}, {2, missing, missing}, {1, -1e300, longText}}};
    for (const QString& way : ways) {
        const RunResult result = bench.run(upsert(way), {input});
        EXPECT_EQ(count(result, "OK"), 3) << result.all();
        EXPECT_EQ(db.query("SELECT * FROM t ORDER BY id DESC").rows,
                  (Rows{{"4294967293", 0.1, "é😀'"}, {"2", missing, missing}, {"1", -1e300, longText}}));
        // This t has no primary key, so rows left over from one way would be accepted beside those
        // of the next and spoil its comparison.
        takeRowCount();
    }
}

TEST_P(UpsertOleDB, DoublesAndTheirShortestTextsArriveExactly)
{
    db.execute("DROP TABLE t");
    // Both x and v are doubles in the table, so numbers and texts are put to the same test: what
    // is read back must be the double that was sent.
    db.execute("CREATE TABLE t(id BIGINT, x DOUBLE PRECISION, v DOUBLE PRECISION)");
    const Table input = doublesAndTheirTexts(300);
    for (const QString& way : ways) {
        EXPECT_EQ(count(bench.run(upsert(way), {input}), "OK"), 300) << way;
        EXPECT_EQ(countChanged(db, "x", input), 0) << way;
        // The provider hands on the texts, and SQLite reads a few of them one double away.
        EXPECT_EQ(countChanged(db, "v", input, db.engine == Engine::SQLite ? 1 : 0), 0) << way;
        takeRowCount();
    }
}

TEST_P(UpsertOleDB, UpdatesAndDeletesByKey)
{
    bench.run(upsert(""), {numbered(4)});
    // The key stands last here and first in the table, so values must be matched to columns by
    // name. Id 9 does not exist, yet its row counts as OK: an update that finds nothing is no
    // error. The empty text for id 3 must arrive as such and not as a missing value.
    const Table changes{{"v", "id:K"}, {{"two", 2}, {"none", 9}, {"", 3}}};
    EXPECT_EQ(count(bench.run(upsert("operation='2'", keyedById), {changes}), "OK"), 3);
    const RunResult deleted =
        bench.run(upsert("operation='3' rowSetBufferSize='5'", keyedById), {numbered(1)});
    EXPECT_EQ(deleted.table, numbered(1)) << "a block has no status unless one is asked for";
    // Id 1 has been deleted, ids 2 and 3 carry their new texts, and id 4 still has the text it was
    // inserted with.
    EXPECT_EQ(db.query("SELECT v FROM t ORDER BY id").rows, (Rows{{"two"}, {""}, {"4"}}));
}

TEST_P(UpsertOleDB, ARefusedRowCostsNoOther)
{
    // Some lie beyond the first batches into which a driver may cut a block, whose rows its statuses may call
    // written where a transaction has undone them; one block begins a transaction after a commit.
    for (const std::vector<int>& refused : {std::vector{1, 249, 310}, {249, 310}}) {
        // Row 0 has id 1, so giving id 1 to a later row makes the primary key refuse that row. In
        // blocks of 300, rows 1 and 249 fall into the first block and row 310 into the second.
        Table input = numbered(320);
        for (int row : refused)
            input.rows[row][0] = 1;
        const int written = 320 - int(refused.size());
        for (const QString& way : ways) {
            // With 1000, the 320 rows never reach the interval and wait for the commit at the end.
            // With 300 the first block is committed and the rest begins a new transaction. The
            // leading blank keeps the attribute apart from those of way.
            for (const char* commits : {" ", " commitInterval='1000'", " commitInterval='300'"}) {
                const RunResult result = bench.run(upsert(way + commits), {input});
                SCOPED_TRACE(way + commits + result.all());
                ASSERT_TRUE(result.succeeded() && result.hasWarning);
                EXPECT_EQ(count(result, "OK"), written);
                // The status is the last column. Index 249 is refused in both lists, so this shows
                // that the error stays with its own row and does not slip to a neighbour.
                EXPECT_EQ(result.table.rows[249].back(), "ERROR");
                EXPECT_THAT(result.warnings(), Has("80040e2f"));
                // Counting here also empties the table, which the next run needs: its rows have
                // the same ids.
                EXPECT_EQ(takeRowCount(), written);

                // The rows of the failed block that the provider has written are committed with the others.
                const RunResult failed = bench.run(upsert(way + commits + " errorMode='0'"), {input});
                EXPECT_TRUE(failed.failed());
                // How many rows are stored before the run ends differs with the way and the
                // interval, so what is asked is that the statuses and the table agree.
                EXPECT_EQ(count(failed, "OK"), takeRowCount()) << failed.all();
            }
        }
    }
}

TEST_P(UpsertOleDB, ABareNameThatIsOneIdentifierOfTheEngineIsOneColumn)
{
    for (const auto& [name, column] : oneColumnBareNames(db)) {
        // Each column is found in the table by its name, which a quoted one is not.
        if (name.startsWith('"'))
            continue;
        SCOPED_TRACE(name.toStdString());
        createTableWith(db, column, "VARCHAR(5)");
        // The two ways that write by statements are taken, since there the name becomes part of
        // the SQL text. The update must then find the very column that the insert filled, so 'b'
        // replaces 'a'.
        for (const QString& way : {ways[1], ways[2]}) {
            const RunResult inserted =
                bench.run(upsert("allowStrangeChars='1' " + way), {Table{{"id:K", name}, {{1, "a"}}}});
            const RunResult updated = bench.run(upsert("allowStrangeChars='1' operation='2'", keyedById),
                                                {Table{{"id:K", name}, {{1, "b"}}}});
            EXPECT_EQ(count(inserted, "OK") + count(updated, "OK"), 2) << inserted.all() << updated.all();
            EXPECT_EQ(db.query("SELECT * FROM t").rows, (Rows{{"1", "b"}}));
            db.execute("DELETE FROM t");
        }
    }
}

TEST_P(UpsertOleDB, AHostileColumnNameRunsNothing)
{
    // The mark is set before the first hostile name is used and compared after the last, so that a
    // statement smuggled in by one of the names would show.
    const QString mark = watchProbe(bench);
    // Two kinds of INSERT and an UPDATE. The update changes the rows that the runs before it have
    // stored.
    const QStringList statements{ways[1], ways[2], "operation='2'"};
    expectBareNamesRefused(
        bench, [](const QString& attributes) { return upsert(attributes, keyedById); }, statements);
    for (const HostileName& hostile : hostileQuotedNames(db.engine)) {
        SCOPED_TRACE(hostile.name.toStdString());
        createTableWith(db, hostile.name, "VARCHAR(5)");
        const Table input{{"id:K", hostile.name}, {{1, "a"}}};
        // The table's rowset quotes the names as the driver tells, whatever the quote.
        for (const QString& quote : {QString(), hostile.quote})
            EXPECT_EQ(
                count(bench.run(upsert("allowStrangeChars='1' quote='" + quote + "' " + ways[0]), {input}),
                      "OK"),
                1);
        for (const QString& way : statements) {
            const RunResult result = bench.run(
                upsert("allowStrangeChars='1' quote='" + hostile.quote + "' " + way, keyedById), {input});
            EXPECT_EQ(count(result, "OK"), sqliteRefuses(db, hostile) ? 0 : 1) << result.all();
        }
        // The rowset has stored two rows, one for each quote, the two inserts add two, and the
        // update adds none: 4, or 2 where SQLite refuses the statements. All have id 1, so the id
        // of this table must not be unique.
        EXPECT_EQ(takeRowCount(), sqliteRefuses(db, hostile) ? 2 : 4);
    }
    EXPECT_FALSE(somethingRan(db, mark));
}

TEST_P(UpsertOleDB, AFailureUpstreamRollsBackTheRowsThatWaitForTheirCommit)
{
    // Blocks hold three rows. After the first, 3 rows wait, fewer than the interval of 4; after
    // the second, 6 wait and are committed. The third block is written but not committed when the
    // input fails, and rows 10 and 11 have not filled a block. So 6 rows stay, and the other five
    // are not handed on as OK.
    const RunResult result = bench.run(upsert("rowSetBufferSize='3' commitInterval='4' isolationLevel='4'"),
                                       {{numbered(11), Ending::Failure}});
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.table.column("s"), Row(6, "OK")) << result.all();
    EXPECT_EQ(takeRowCount(), 6);
}

TEST_P(UpsertOleDB, CreateTableRunsEveryStatement)
{
    // The fixture's t already exists with other columns, so the drop must run before the creation.
    // Reading w afterwards proves that both took effect.
    const QString create =
        "<CreateTable odbcName='OleDB:db' opMode='3' includeDropStatement='1' tableName='%1'/>";
    const RunResult result =
        bench.run(bench.addAfter(bench.add(create.arg("t"), {Table{{"w"}, {{"a"}}}}), upsert("")));
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(db.query("SELECT w FROM t").rows, (Rows{{"a"}}));
    // 'select' is a reserved word, so no such table can be created from the bare name, and the run
    // must not pass for a success.
    EXPECT_TRUE(bench.run(create.arg("t"), {Table{{"select"}, {{"a"}}}}).failed());
}
ON_EVERY_ENGINE(UpsertOleDB);

TEST_P(UpsertOleDBServer, ValuesThatDoNotFitAreToldApartAndTheLastBlockIsWritten)
{
    // Each row but two meets another fate: '2x' is no number, '123456' has six characters for
    // VARCHAR(5), and 'skip' is held back by the test on the column go. Ids 1 and 3 remain, which
    // makes the 2 rows counted below.
    const Table input{{"id", "v"}, {{"1", "a"}, {"2x", "b"}, {"3", "c"}, {"4", "123456"}, {"5", "skip"}}};
    Table flagged = input;
    flagged.columns << "go";
    for (Row& row : flagged.rows)
        row.push_back(row[1] == "skip" ? "no" : "yes");
    for (const QString& way : ways) {
        // The columns to write are named, because go serves the test alone and does not exist in
        // t. Five rows do not fill a block of 300, so they are written when the input ends.
        const QString xml = upsert(way + " writeAllRows='0' testCol='go' testValue='yes'",
                                   "<updateCols><item>id</item><item>v</item></updateCols>")
                                .remove("writeAllColumns='1'");
        const RunResult result = bench.run(xml, {flagged});
        // The order is left open, since a row that is refused or skipped may be handed on before a
        // block that still waits.
        EXPECT_THAT(result.table.column("s"),
                    testing::UnorderedElementsAre("OK", "ERROR", "OK", "TOO_LONG", "SKIPPED"))
            << way << result.all();
        EXPECT_EQ(takeRowCount(), 2);
    }
}

TEST_P(UpsertOleDBServer, RowsLeaveInTheOrderTheOutputDeclares)
{
    Input input = numbered(6);
    // Index 2 is the row with id 3, whose text is now one character too long.
    input.table.rows[2][1] = "123456";
    input.sortInfos = {{"id", '0'}};
    for (const QString& way : ways) {
        for (const QString errorMode : {"1", "0"}) {
            SCOPED_TRACE(way + " errorMode " + errorMode);
            ActionItem& action = bench.add(upsert(way + " errorMode='" + errorMode + "'"), {input});
            SortInfos declared;
            Table output;
            // The run is declared after declared and output, so it is destroyed before them, and
            // the callback's references to both stay valid as long as the run exists.
            GraphRun run(bench.graph);
            run.watch(action, [&](const OneRow& row) {
                // The order is read from the rows handed on, because the output may give up the
                // order that its input declared. The value of the last row is the one that
                // remains.
                declared = row.getSortInfosDeep();
                output.append(row);
            });
            run.execute(action);
            std::vector<double> ids;
            for (const Row& row : output.rows)
                ids.push_back(row[0].number());
            // The too long row that ends the run goes on last.
            const std::vector<double> untilTheTooLongOne{1, 2, 3};
            EXPECT_TRUE(errorMode == "1" ? ids.size() == 6 : ids == untilTheTooLongOne);
            // An output that declares no order may send its rows in any; one that declares an
            // order must keep it.
            EXPECT_TRUE(declared.isEmpty() || std::ranges::is_sorted(ids));
            // A row that ends the run overtakes nothing that is handed on, so the order may stand.
            const bool inBlocks = !way.contains("operation") || way.contains("rowSetBufferSize");
            if (!ids.empty()) {
                // The order is given up in just one case: blocks together with errorMode '1',
                // where the run goes on and a refused row may overtake those that wait in a block.
                EXPECT_EQ(declared.isEmpty(), inBlocks && errorMode == "1");
            }
            takeRowCount();
        }
    }
}

TEST_P(UpsertOleDBServer, ADyingServerFailsTheRun)
{
    // A session whose process dies without a word is the hard case: its driver then forgets the transaction,
    // and would answer the commit with success. MariaDB's server always dies so here.
    for (const bool silently : {false, true}) {
        for (const bool inTransaction : {true, false}) {
            // Only PostgreSQL has a process for each session that can be killed by itself; MariaDB
            // serves its sessions as threads of one process.
            if (silently && GetParam() != Engine::PostgreSQL)
                continue;
            SCOPED_TRACE(QString(silently ? "the session's process is killed" : "the server is killed") +
                         (inTransaction ? " in a transaction" : ""));
            // The server is killed below, so the round starts one of its own and leaves the
            // database shared by the other tests alone. The link added to the bench leads the
            // element to it.
            PrivateServer server(GetParam());
            TestDatabase mortal(server);
            mortal.execute("CREATE TABLE t(id INTEGER, v VARCHAR(5))");
            mortal.addLink(bench);
            ActionItem& action = bench.add(upsert(QString("rowSetBufferSize='2' errorMode='2'") +
                                                  (inTransaction ? " commitInterval='100'" : "")),
                                           {numbered(6)});
            // The first block is written, and not committed in a transaction, when the third row comes.
            const RunResult result = bench.run(action, 3, [&] {
                silently ? PrivateServer::killSessionsWithoutAWord(mortal) : server.kill();
            });
            EXPECT_TRUE(result.failed()) << result.all();
            EXPECT_THAT(result.errors(), Has("the connection to the database is lost"));
            if (inTransaction) {
                EXPECT_THAT(result.warnings(), Has("rolled back all rows since the last commit"));
            }
            // The rows of the lost block, and of the lost transaction, go on as ERROR.
            EXPECT_EQ(result.table.column("s"),
                      inTransaction ? Row(4, "ERROR") : (Row{"OK", "OK", "ERROR", "ERROR"}));
        }
    }
}
TEST_P(UpsertOleDBServer, OnlyRowsThatTheServerHoldsGoOnAsOK)
{
    // The loss shows at the next block or row, or at a commit.
    for (const QString& way : ways) {
        // 1500 is five times 300, so the loss is met as a block fills, while 1550 lies in the
        // middle of the sixth block. The interval of 1000 leaves rows uncommitted at the cut, and
        // the interval of 1 leaves few or none.
        for (const auto& [transaction, killAt] :
             {std::pair{"commitInterval='1000'", 1500}, {"", 1500}, {"commitInterval='1'", 1550}}) {
            SCOPED_TRACE((way + ' ' + transaction).toStdString());
            ActionItem& action = bench.add(upsert(way + ' ' + transaction), {numbered(3000)});
            // The other sessions are ended, but that of db lives on, since takeRowCount() needs it
            // after the run.
            const RunResult result = bench.run(action, killAt, [&] { PrivateServer::endOtherSessions(db); });
            EXPECT_TRUE(result.failed());
            const Row statuses = result.table.rows.empty() ? Row() : result.table.column("s");
            const auto ok = count(result, "OK");
            EXPECT_EQ(ok, takeRowCount());
            // The sessions are ended when row killAt comes, so that row cannot have been stored.
            EXPECT_LT(ok, killAt);
            // In their order: the rows of what was lost follow as ERROR.
            EXPECT_GT(statuses.size(), ok);
            // There are ok rows with OK, and everything from index ok on is ERROR, so the OK rows
            // must all stand in front.
            EXPECT_TRUE(std::all_of(statuses.begin() + ok, statuses.end(),
                                    [](const Value& status) { return status == Value("ERROR"); }));
        }
    }
}

ON_ENGINES(UpsertOleDBServer, Engine::PostgreSQL, Engine::MariaDB);

TEST_P(UpsertOleDBPostgreSQL, NoValueIsCutAndNoLostTransactionIsCommitted)
{
    // VARCHAR without a length is unlimited in PostgreSQL, so a text of 300 characters must be
    // accepted. The second text holds a null character, which PostgreSQL cannot store: it must
    // become an ERROR and not be stored as the bare 'a'.
    db.execute("ALTER TABLE t ALTER v TYPE VARCHAR");
    const Table texts{{"id:K", "v"}, {{1, QString(300, 'x')}, {2, QString("a") + QChar(0) + 'b'}}};
    EXPECT_EQ(bench.run(upsert(ways[0]), {texts}).table.column("s"), (Row{"OK", "ERROR"}));
    EXPECT_EQ(takeRowCount(), 1);

    // With this option the driver answers an error by undoing the whole transaction.
    db.addLink(bench, "db", "Protocol=7.4-1");
    // The interval of 9 puts all three rows into one transaction. The second 1 breaks the key, and
    // the driver undoes the first 1 with it. Id 2 must not be committed as though it were the
    // remainder, so the table stays empty.
    const RunResult result =
        bench.run(upsert("commitInterval='9' errorMode='2'"), {Table{{"id:K"}, {{1}, {1}, {2}}}});
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.warnings(), Has("rolled back all rows"));
    EXPECT_EQ(takeRowCount(), 0);
}
TEST_P(UpsertOleDBPostgreSQL, TheDisplaySizeOfAnotherTypeThanTextIsNoLimit)
{
    db.execute("CREATE TABLE d(id INTEGER, iv INTERVAL, ts TIMESTAMPTZ, n NUMERIC(5, 2))");
    const Table input{
        {"id:K", "iv", "ts", "n"},
        {{1, "1 year 2 mons 3 days 04:05:06.789", "2024-02-29 23:59:59.123456+05:30", "-123.45"},
         {2, "100 years 11 mons", missing, missing}}};
    for (const QString& way : ways) {
        db.execute("DELETE FROM d");
        // upsert() names the table t. The tags are part of the text replaced, so no other 't' of
        // the element changes.
        const RunResult result = bench.run(QString(upsert(way)).replace("<table>t<", "<table>d<"), {input});
        EXPECT_EQ(result.table.column("s"), (Row{"OK", "OK"})) << way << result.all();
        // The column ts is left out, because PostgreSQL shows a TIMESTAMPTZ in the time zone of
        // the session; its acceptance shows in the status.
        EXPECT_EQ(db.query("SELECT iv, n FROM d ORDER BY id").rows,
                  (Rows{{"1 year 2 mons 3 days 04:05:06.789", "-123.45"}, {"100 years 11 mons", missing}}))
            << way;
    }
}
ON_ENGINES(UpsertOleDBPostgreSQL, Engine::PostgreSQL);

TEST_P(UpsertOleDBMariaDB, ATableWithoutRollbackGetsNoRowTwice)
{
    db.execute("DROP TABLE t");
    // MyISAM has no transactions, so rows written before the refused id 3 cannot be undone, and
    // writing the block once more would store them twice. No key would refuse the copies, but the
    // count would then exceed 3.
    db.execute("CREATE TABLE t(id INTEGER CHECK (id <> 3), v VARCHAR(5)) ENGINE=MyISAM");
    EXPECT_EQ(bench.run(upsert(ways[0]), {numbered(4)}).table.column("s"), (Row{"OK", "OK", "ERROR", "OK"}));
    EXPECT_EQ(takeRowCount(), 3);
}
ON_ENGINES(UpsertOleDBMariaDB, Engine::MariaDB);

TEST_P(UpsertOleDBOnce, RefusesWhatCannotRun)
{
    // Each case has the element, its input and a part of the error expected. The missing column w
    // is reported in capitals, and the id of 50 digits is refused with advice about a parameter.
    const std::tuple<QString, Table, const char*> cases[] = {
        {upsert("operation='4'"), numbered(1), "'operation'"},
        {upsert("statusMode='3'"), numbered(1), "'statusMode'"},
        {upsert("rowSetBufferSize='0'"), numbered(1), "'rowSetBufferSize'"},
        {upsert("operation='2'"), numbered(1), "ERROR: no primary key?"},
        {upsert("operation='2'", keyedById), Table{{"id:K"}, {{1}}}, "ERROR: no column to update?"},
        {upsert("operation='1'"), Table{{"v);drop"}, {{"a"}}}, "column name 'v);drop' contains"},
        {upsert(""), Table{{"w"}, {{"a"}}}, "The column named 'W' is not found inside the table 't'"},
        {upsert(""), Table{{"id"}, {{QString(50, '1')}}}, "Please increase the parameter"},
    };
    for (const auto& [xml, input, message] : cases) {
        const RunResult result = bench.run(xml, {input});
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has(message));
    }
    // The setting belongs to the bench and holds for later runs too, so this part comes last. The
    // rows go on as SKIPPED and the table stays empty.
    bench.parameters.skipDatabaseWrites = true;
    EXPECT_EQ(count(bench.run(upsert(""), {numbered(2)}), "SKIPPED"), 2);
    EXPECT_EQ(takeRowCount(), 0);
}

TEST_P(UpsertOleDBOnce, ANameWithoutQuotesIsCheckedWhereAStatementTakesThePlaceOfTheRowset)
{
    const QString name = "a;b";
    createTableWith(db, name, "VARCHAR(5)");
    const QString xml = upsert("allowStrangeChars='1' " + ways[0]);
    // The rowset accepts this name although the quote is not given, and stores the one row that is
    // counted at the end.
    EXPECT_EQ(count(bench.run(xml, {Table{{"id:K", name}, {{1, "a"}}}}), "OK"), 1);
    // Without the rowset's properties, an INSERT statement writes the rows.
    FaultyProvider faults;
    faults.failCall(1, "GetPropertyInfo");
    const RunResult result = bench.run(xml, {Table{{"id:K", name}, {{2, "b"}}}});
    // Shows that the fault was really met. Without it the rowset would have written the row and
    // nothing would have been checked.
    EXPECT_THAT(faults.calls, testing::Contains("GetPropertyInfo"));
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.errors(), Has("ERROR: column name 'a;b' contains a ';' char"));
    EXPECT_EQ(takeRowCount(), 1);
}

TEST_P(UpsertOleDBOnce, ReportsFiftyErrorsAndThenSaysSo)
{
    // All 61 rows have id 1: the first is stored and the other 60 are refused. The first 50 errors
    // are logged as warnings, and a single line of information stands for the last 10.
    const RunResult result = bench.run(upsert("operation='1'"), {Table{{"id:K"}, Rows(61, {1})}});
    EXPECT_EQ(count(result, "ERROR"), 60);
    EXPECT_EQ(result.at(LogWarning).size(), 50);
    EXPECT_EQ(result.at(LogInfo).count("upsertOleDB: Some more errors won't be reported"), 1);
}

TEST_P(UpsertOleDBOnce, WhicheverCallFailsTheStatusesTellTheTruthAndNothingIsLeft)
{
    for (const char* way : {"", "operation='1' statusMode='1'"}) {
        for (const char* errorMode : {"1", "2"}) {
            // Five rows bring about the different stages in one run: full blocks of two, a commit
            // after the fourth row, and a last block with one row that is committed at the end.
            const QString xml = upsert(
                QString("%1 rowSetBufferSize='2' commitInterval='4' errorMode='%2'").arg(way, errorMode));
            failEachCall([&] { return bench.run(xml, {numbered(5)}); },
                         [&](const RunResult& result, const QString& call) {
                             // The table is counted and emptied first, whatever the outcome, since
                             // the next round inserts the same ids.
                             const int stored = takeRowCount();
                             if (!result.succeeded()) {
                                 EXPECT_THAT(result.warnings(), Has("OleDBError"));
                                 // A fault may hide a row that was written, never show one that was not.
                                 EXPECT_LE(count(result, "OK"), stored) << call.toStdString();
                             } else if (stored < 5) {
                                 // A run may succeed with fewer than five rows stored, but then it
                                 // must have warned, a call must have failed, and no more rows may
                                 // be called OK than are stored.
                                 EXPECT_TRUE(result.hasWarning && !call.isEmpty() &&
                                             count(result, "OK") <= stored);
                             }
                         });
        }
    }
    failEachCall(
        [&] {
            // The drop statement lets a round begin although the round before has left its table u
            // behind.
            return bench.run("<CreateTable odbcName='OleDB:db' tableName='u' includeDropStatement='1'/>",
                             {numbered(1)});
        },
        [&](const RunResult& result, const QString& call) {
            // What the session need not offer is no loss.
            EXPECT_TRUE(result.succeeded() ? call.isEmpty() || call == "QueryInterface"
                                           : result.warnings().contains("OleDBError"));
        });
}
TEST_P(UpsertOleDBOnce, TheLastRowHandedOnOutlivesTheEndOfTheRun)
{
    // Storage this large goes back to the system when it is freed, so that a late read would crash.
    const QString note(300000, u'n');
    const Table input{{"id:K", "note"}, {{1, "a"}, {2, note}}};
    for (const QString& way : ways) {
        // Only id is written, for t has no column note. The note must still be handed on with its
        // row, and the large one stands in the last row, the one at stake here.
        const QString xml =
            upsert(way, "<updateCols><item>id</item></updateCols>").remove("writeAllColumns='1'");
        const RunResult result = bench.run(xml, {input});
        ASSERT_TRUE(result.succeeded()) << way << result.all();
        EXPECT_EQ(result.table.column("note"), (Row{"a", note})) << way;
        EXPECT_EQ(takeRowCount(), 2);
    }
}

ON_ENGINES(UpsertOleDBOnce, Engine::SQLite);
