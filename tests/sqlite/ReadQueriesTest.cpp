/*
 * Runs ReadSQLite items over a small database and checks the table they return, the log they write
 * and the state the run ends in. The SQL reaches an item in three ways, each with its own helper:
 * as the graph's fixed text, from a script that is asked again and again, or from an input column.
 * The tests then look at the database outside the item, to see what a run committed, undid or left
 * behind. The run parameters outlive a single run, so a test that switches database writes off has
 * to switch them on again before its next run.
 */
#include "SqliteTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstring>

namespace {

using testing::AllOf;

// GoogleTest builds a new fixture for each test, so a test can delete or add rows without a
// thought for the others. Expected results such as "1; 2; 3" count on the two rows inserted here.
class ReadQueries : public testing::Test, public SqliteBench {
protected:
    ReadQueries()
    {
        // INT PRIMARY KEY, unlike INTEGER PRIMARY KEY, makes no alias of the rowid, so id is an
        // ordinary column with a unique index. Inserting id 1 again is the tests' usual way to
        // make a statement fail while it runs.
        execute("CREATE TABLE t(id INT PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    }

    /// Runs the texts from an input column.
    RunResult readEach(const Row& texts, const QString& attributes = {})
    {
        // Each text becomes one input row, in order, and an empty list gives an input with a
        // column but no rows.
        Table input{{"q"}, {}};
        for (const Value& text : texts)
            input.rows.push_back({text});
        return run("<readSQLite fileName='a.db' mode='2' colSQL='q' " + attributes + "/>", {input});
    }

    // The body is that of getSQL(i), where i counts the calls from 0. What it returns is the next
    // SQL text.
    RunResult readScript(const QString& body, const QString& attributes = {})
    {
        // The script ends in a line comment with no line break after it, so anything joined to it
        // on the same line would be lost in the comment.
        return read("", "mode='1' " + attributes,
                    "<javascript>function getSQL(i) { " + body + " } // one statement a call</javascript>");
    }
};

TEST_F(ReadQueries, AFixedTextGivesAllItsRowsAtEveryRun)
{
    // With a fixed text firstRowOnly must not cut the result: both rows come back, unlike with an
    // input column, where the same attribute leaves one row.
    ActionItem& reader =
        add("<readSQLite fileName='a.db' firstRowOnly='1'><sql>SELECT * FROM t</sql></readSQLite>");
    // The same item runs twice, as the second run has to prepare its query afresh and may not
    // depend on what the first one left.
    for (int i = 0; i < 2; ++i) {
        const RunResult result = run(reader);
        EXPECT_EQ(result.table, (Table{{"id:F", "name"}, {{1, "a"}, {2, "b"}}}));
        EXPECT_TRUE(result.succeeded());
        EXPECT_EQ(result.all(), "");
    }
}

TEST_F(ReadQueries, AScriptIsAskedUpToItsLimitOrToAnEmptyText)
{
    // The blank text at i=4 is what ends the calls, so without a limit the rows are those of i=0
    // to 3.
    const QString body = "return i == 4 ? ' ' : 'SELECT ' + i + ' AS i';";
    // Without nMaxRunJS the script is asked once: the log holds a single statement, that of i=0.
    EXPECT_EQ(readScript(body).warnings(), "ReadSQLite: About to execute (with i=0):\nSELECT 0 AS i\n");
    EXPECT_EQ(readScript(body, "nMaxRunJS='3'").table.column("i"), (Row{"0", "1", "2"}));
    // A limit of 0 means no limit. With verbose='0' the "About to execute" lines go as well, so
    // the log must be empty.
    const RunResult unlimited = readScript(body, "nMaxRunJS='0' verbose='0'");
    EXPECT_EQ(unlimited.table.rows.size(), 4u);
    EXPECT_EQ(unlimited.all(), "");

    // An object counts as a text through its toString, and null ends the calls just as a blank
    // text does.
    const QString builder =
        "return i > 1 ? null : {toString: function() { return 'SELECT ' + i + ' AS i'; }};";
    EXPECT_EQ(readScript(builder, "nMaxRunJS='0'").table.column("i"), (Row{"0", "1"}));
    // Here undefined ends the calls, after a String object, which is not a primitive string, has
    // given the only statement.
    EXPECT_EQ(readScript("return i > 0 ? undefined : new String('SELECT 5 AS i');", "nMaxRunJS='0'")
                  .table.column("i"),
              Row{"5"});

    // The script can throw while getSQL runs or later, when its result is turned into text. Both
    // must fail the run with a message that names the function and keeps the thrown text.
    for (const char* thrower : {"throw 'no way';", "return {toString: function() { throw 'no way'; }};"}) {
        const RunResult thrown = readScript(thrower);
        EXPECT_TRUE(thrown.failed());
        EXPECT_THAT(thrown.errors(), AllOf(Has("'getSQL' in the ReadSQLite script"), Has("no way")));
    }
}

TEST_F(ReadQueries, InputColumnsAreCarriedAlong)
{
    // The row with key 7 has no SQL and so gives no output row. The text of row 8 returns two
    // rows, and both repeat that row's n and note. The query's columns come first, and the column
    // q that held the SQL is left out.
    const Table input{
        {"n:K", "q", "note"},
        {{7, missing, "w"}, {8, "SELECT name FROM t", "x"}, {9, "SELECT 'c' AS name", missing}}};
    EXPECT_EQ(run("<readSQLite fileName='a.db' mode='3' colSQL='q'/>", {input}).table,
              (Table{{"name", "n:K", "note"}, {{"a", 8, "x"}, {"b", 8, "x"}, {"c", 9, missing}}}));
    const RunResult result = run("<readSQLite fileName='a.db' mode='3' colSQL='sql'/>", {input});
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.errors(), "ERROR: column 'sql' not found.\n");
}

TEST_F(ReadQueries, OnlyTheGraphsOwnSqlMayLoadALibrary)
{
    // The probe library leaves a file of this name when it is loaded, so the test can tell a load
    // that was refused from one that happened and was then reported as an error.
    const QString mark = path("loaded");
    qputenv("EXTENSION_PROBE_MARK", mark.toUtf8());
    const QString load = QString("SELECT load_extension('%1') AS x").arg(EXTENSION_PROBE);
    // Asking for spatialite adds functions to the connection, but it may not open the way for SQL
    // from the input.
    for (const char* attributes : {"mode='2'", "mode='3'", "mode='2' spatialite='1'"}) {
        const RunResult result = run(QString("<readSQLite fileName='a.db' colSQL='q' %1/>").arg(attributes),
                                     {Table{{"q"}, {{load}}}});
        EXPECT_TRUE(result.failed()) << attributes;
        EXPECT_THAT(result.errors(), Has("not authorized"));
    }
    // Nor may a view of the file.
    execute("CREATE VIEW v AS " + load);
    // The query is the graph's own here, yet the call sits in the database's schema, and SQLite
    // refuses it there with a message of its own.
    EXPECT_THAT(read("SELECT * FROM v").errors(), Has("unsafe use of load_extension()"));
    // This check has to come before the permitted load below, which creates the file.
    EXPECT_FALSE(QFile::exists(mark));

    EXPECT_TRUE(read(load).succeeded());
    EXPECT_TRUE(QFile::exists(mark));
}

TEST_F(ReadQueries, AReadOnlyFileWritesNothingThatTheConnectionReaches)
{
    // The single row shows at the end whether a DELETE got through: the count must still be 1
    // after all the refused cases.
    SqliteFile(path("other.db")).execute("CREATE TABLE keep(a); INSERT INTO keep VALUES (1)");
    // This database is attached by the item's own element, whereas the cases with ATTACH in their
    // SQL attach it themselves. Neither way may give write access.
    const QString listed = "<attach><db f='other.db' a='listed'/></attach>";
    // Two layers say no. This text is added when a statement is refused before it runs, and the
    // next one is SQLite's own answer to a write on a file opened read-only.
    const QString refused = "The database is opened read-only";
    const QString readOnly = "attempt to write a readonly database";
    struct Case {
        QString sql;
        QString error; ///< empty when it is allowed
        QString children = {};
    };
    for (const auto& [sql, error, children] : std::initializer_list<Case>{
             {"VACUUM INTO '" + path("copy.db") + "'", refused},
             // The graph's own ATTACH opens the file read-only, and makes none.
             {"ATTACH '" + path("new.db") + "' AS n; CREATE TABLE n.x(a)", "unable to open database"},
             {"ATTACH 'file:" + path("new.db") + "?mode=rwc' AS n", "access mode not allowed"},
             {"ATTACH '" + path("other.db") + "' AS v; DELETE FROM v.keep", readOnly},
             // SQLite refuses these itself.
             {"DELETE FROM listed.keep", readOnly, listed},
             {"DELETE FROM t", readOnly},
             {"INSERT INTO t VALUES (3, 'c')", readOnly},
             {"UPDATE t SET name = 'c'", readOnly},
             {"CREATE TABLE u(a)", refused},
             {"DROP TABLE t", refused},
             {"ALTER TABLE t ADD COLUMN c", refused},
             {"CREATE INDEX i ON t(name)", refused},
             {"ANALYZE", refused},
             {"PRAGMA user_version = 7", readOnly},
             // The temporary database lives in memory, and only as long as the connection.
             {"CREATE TEMP TABLE x AS SELECT * FROM t; INSERT INTO x VALUES (3, 'c'); DELETE FROM x", ""},
             {"SELECT count(*) FROM listed.keep", "", listed},
         }) {
        // While database writes are off the file is read-only whatever the open mode, and the graph's own
        // SQL reads as in a run.
        for (const auto& [openMode, dryRun] : {std::pair{"0", false}, {"3", false}, {"1", true}}) {
            SCOPED_TRACE(sql + " openMode=" + openMode + (dryRun ? " dry run" : ""));
            // The flag lives in the shared parameters, so it is set back right after the run,
            // before the checks. With it on, openMode 1, which otherwise writes, has to behave
            // like the read-only modes.
            parameters.skipDatabaseWrites = dryRun;
            const RunResult result = read(sql, QString("openMode='%1'").arg(openMode), children);
            parameters.skipDatabaseWrites = false;
            // A case with an empty error must succeed, and one with a text must fail.
            EXPECT_EQ(result.failed(), !error.isEmpty()) << result.all();
            EXPECT_THAT(result.errors(), Has(error));
            // The hint about the read-only opening belongs to refused statements only, so it may
            // not turn up beside SQLite's own messages.
            EXPECT_EQ(result.errors().contains("The database is opened read-only"), error == refused);
        }
    }
    // A failed statement could still have created its target file, so the errors alone do not
    // prove that nothing was written.
    EXPECT_FALSE(QFile::exists(path("copy.db")));
    EXPECT_FALSE(QFile::exists(path("new.db")));
    EXPECT_EQ(SqliteFile(path("other.db")).query("SELECT count(*) FROM keep"), "1");
    EXPECT_EQ(query("SELECT count(*) FROM t; PRAGMA user_version"), "2");

    // A script's texts are the graph's own as well; SQL from the input may attach nothing.
    const QString attach = "ATTACH '" + path("other.db") + "' AS o2";
    // The script returns its array's element i: call 0 attaches the file and call 1 counts its
    // rows. This works only if both calls share one connection, as an attached database belongs to
    // the connection that attached it.
    EXPECT_EQ(
        readScript("return [\"" + attach + "\", 'SELECT count(*) AS n FROM o2.keep'][i];", "nMaxRunJS='2'")
            .table.rows,
        Rows{{"1"}});
    const RunResult fromInput = readEach({attach, "SELECT 1 AS n"});
    EXPECT_THAT(fromInput.errors(), Has(refused));
    EXPECT_THAT(fromInput.errors(), Has("Authorization denied"));

    // Where the file is opened for writing, the SQL is the job, and reaches what the process may write.
    EXPECT_TRUE(
        read("ATTACH '" + path("other.db") + "' AS v; DELETE FROM v.keep", "openMode='1'").succeeded());
    // This DELETE really empties the table, so it has to stay behind the check that the row is
    // still there.
    EXPECT_EQ(SqliteFile(path("other.db")).query("SELECT count(*) FROM keep"), "0");
}

TEST_F(ReadQueries, AReadOnlyFileInWriteAheadModeLeavesNothingBesideIt)
{
    // Write-ahead mode is stored in the file itself, so later connections use it too and put a
    // -wal and a -shm file beside the database. A read that leaves those behind has changed the
    // directory.
    execute("PRAGMA journal_mode = WAL");
    SqliteFile(path("other.db")).execute("PRAGMA journal_mode = WAL; CREATE TABLE keep(a)");
    const QStringList files = {"a.db", "other.db"};
    const QString attach = "ATTACH '" + path("other.db") + "' AS o2";
    // The second text attaches a file in the same mode, which could leave files of its own.
    for (const QString& sql : {QString("SELECT count(*) FROM t"), attach})
        for (const auto& [openMode, dryRun] : {std::pair{"0", false}, {"3", false}, {"1", true}}) {
            SCOPED_TRACE(sql + " openMode=" + openMode + (dryRun ? " dry run" : ""));
            parameters.skipDatabaseWrites = dryRun;
            EXPECT_TRUE(read(sql, QString("openMode='%1'").arg(openMode)).succeeded());
            parameters.skipDatabaseWrites = false;
            // QDir sorts by name unless told otherwise, so the list can be compared as it is. A
            // leftover such as a.db-shm would make it longer.
            EXPECT_EQ(QDir(path("")).entryList(QDir::Files), files);
        }
    // Where another connection holds the file, its log stays for it.
    SqliteFile holder(path("a.db"));
    // SQLite touches a file only when a statement needs it, so this query is what makes the holder
    // take up the log before the item reads.
    EXPECT_EQ(holder.query("SELECT count(*) FROM t"), "2");
    EXPECT_TRUE(read("SELECT count(*) FROM t").succeeded());
    EXPECT_TRUE(QFile::exists(path("a.db-wal")));
    // The holder must still be able to read after the item has closed its own connection.
    EXPECT_EQ(holder.query("SELECT count(*) FROM t"), "2");
}

TEST_F(ReadQueries, AReadOnlyFileReadsItsVirtualTables)
{
    // SQLite declares a virtual table, also one of its own such as json_each, as if it wrote the schema.
    execute("CREATE VIRTUAL TABLE r USING rtree(id, x0, x1); INSERT INTO r VALUES (1, 0, 1);"
            "CREATE VIRTUAL TABLE f USING fts4(x); INSERT INTO f VALUES ('hello world')");
    // The first two tables are stored in the file and the other two are table-valued functions
    // that SQLite provides without any CREATE. Each has to be readable even though its declaration
    // looks like a write to the schema.
    const std::pair<const char*, Table> cases[] = {
        {"SELECT id FROM r", {{"id:F"}, {{1}}}},
        {"SELECT x FROM f WHERE f MATCH 'hello'", {{"x"}, {{"hello world"}}}},
        {"SELECT value FROM json_each('[7]')", {{"value"}, {{"7"}}}},
        {"SELECT name FROM pragma_table_info('t') WHERE pk", {{"name"}, {{"id"}}}},
    };
    for (const auto& [sql, table] : cases)
        for (const char* openMode : {"0", "3"}) {
            SCOPED_TRACE(std::string(sql) + " openMode=" + openMode);
            const RunResult result = read(sql, QString("openMode='%1'").arg(openMode));
            EXPECT_EQ(result.table, table) << result.all();
        }
}

TEST_F(ReadQueries, TheFirstQueryWithColumnsDefinesThem)
{
    // The empty text and the INSERT return no columns, so the third text sets the columns to id
    // although it finds no rows. The next three are then refused in turn for the name, the number
    // of columns and the type. The last one fits and returns three rows, which shows that the
    // INSERT ran.
    const RunResult result =
        readEach({"", "INSERT INTO t VALUES (3, 'c')", "SELECT id FROM t WHERE 0", "SELECT name FROM t",
                  "SELECT id, name FROM t", "SELECT name AS id FROM t", "SELECT id FROM t"},
                 "openMode='1'");
    // The refused queries are logged as errors, but the run does not fail, as other queries were
    // accepted.
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.table, (Table{{"id:F"}, {{1}, {2}, {3}}}));
    EXPECT_EQ(
        result.at(LogError),
        (QStringList{
            "ReadSQLite Error: The column 'name' does not match the name used in previous queries (id).\n",
            "ReadSQLite Error: The query returned the wrong number of columns (valid=1/current=2).\n",
            "ReadSQLite Error: The meta-type of the column 'id' does not match previous queries.\n"}));
}

TEST_F(ReadQueries, RefusedQueriesFailTheRunWhenThereIsNoOther)
{
    // The alias of the second column is an empty string. The position in the message counts from
    // 0, so that column is at position 1.
    const char* nameless = "SELECT 1, 2 AS \"\"";
    const RunResult result = readEach({nameless, nameless});
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.errors(), Has("The query returned un-described columns at position 1."));
    EXPECT_TRUE(read(nameless).failed());
    // One other text is enough to save the run, even an empty one. An input without rows has
    // nothing to refuse and succeeds too.
    EXPECT_TRUE(readEach({nameless, ""}).succeeded());
    EXPECT_TRUE(readEach({"SELECT 1", nameless}).succeeded());
    EXPECT_TRUE(readEach({}).succeeded());
}

TEST_F(ReadQueries, TheOnlyRowOutlivesTheConnection)
{
    // Only the first text runs, and only its first row is kept, so the DELETE behind it is not
    // reached. The row is compared after the run has ended, when its values may no longer lean on
    // the database.
    const RunResult result = readEach({"SELECT * FROM t", "DELETE FROM t"}, "firstRowOnly='1' openMode='1'");
    EXPECT_EQ(result.table.rows, (Rows{{1, "a"}}));
    EXPECT_TRUE(readEach({"DELETE FROM t WHERE id = 1", "DELETE FROM t"}, "firstRowOnly='1' openMode='1'")
                    .succeeded());
    // Row 2 is left, so the second text ran in neither of the two runs, while the first text of
    // the latter removed row 1.
    EXPECT_EQ(query("SELECT * FROM t"), "2|b");
}

TEST_F(ReadQueries, StatementsEndWhereSqliteSaysTheyDo)
{
    // Cutting at semicolons would break this text in many places: there is an empty statement, a
    // comment with a lone apostrophe, a trigger with statements inside, and strings that hold a
    // semicolon or what looks like a comment. The é takes more than one byte in UTF-8, so a
    // position counted in bytes differs from one counted in characters.
    const RunResult result = read("CREATE TABLE log(x);; -- it's empty;\n"
                                  "CREATE TRIGGER twice AFTER INSERT ON t BEGIN\n"
                                  "  INSERT INTO log VALUES ('é;'); INSERT INTO log VALUES (new.name);\n"
                                  "END; INSERT INTO t VALUES (3, 'c;\n--d'); /* the end */",
                                  "openMode='1'");
    EXPECT_TRUE(result.succeeded()) << result.all();
    // The text holds several statements without columns, yet the warning comes once for the whole
    // text.
    EXPECT_EQ(result.warnings(), "ReadSQLite warning: The query returned zero column.\n");
    // The trigger fired once and logged two values, its own text and then the new name, each with
    // its semicolon intact.
    EXPECT_EQ(query("SELECT x FROM log"), "é;; c;\n--d");
}

TEST_F(ReadQueries, OnlyTheFirstStatementOfAQueryRunsAndTheLogSaysSo)
{
    // The SELECT returns rows and so ends the text. The statement after it is not run, and the
    // warning is there so that this does not pass unnoticed.
    const RunResult twice = read("SELECT 1 AS a; SELECT 2");
    EXPECT_EQ(twice.table.rows, Rows{{"1"}});
    EXPECT_EQ(twice.warnings(),
              "ReadSQLite warning: Only the first statement of the SQL text ran, as it returns "
              "rows; the statements after it did not run.\n");
    EXPECT_TRUE(twice.hasWarning);
    // Empty statements and comments after the query lose nothing, so they raise no warning.
    EXPECT_EQ(read("SELECT 1 AS a; ;\n-- the end\n/* really */").all(), "");
}

TEST_F(ReadQueries, AFailingStatementEndsItsTextAndKeepsTheEarlierOnes)
{
    // The value '%2' looks like a placeholder of QString::arg and must come through the building
    // of the message unchanged.
    const RunResult result =
        read("INSERT INTO t VALUES (3, 'c'); INSERT INTO t VALUES (1, '%2'); DELETE FROM t", "openMode='1'");
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.errors(),
              "SQLite Error: error in database operation: 'Abort due to constraint violation' "
              "inside command 'INSERT INTO t VALUES (1, '%2')'\n"
              "SQLite says: UNIQUE constraint failed: t.id");
    // Row 3 stays although the run failed, and the DELETE after the failing statement did not run.
    EXPECT_EQ(query("SELECT id FROM t"), "1; 2; 3");
}

TEST_F(ReadQueries, AllowErrorGoesOnAfterEachBrokenStatement)
{
    // Two of the broken statements hold a DELETE, one inside a string and one inside a trigger
    // body. If the item went on at the next semicolon rather than at the end of the whole
    // statement, it would run that DELETE and empty the table.
    const RunResult result =
        read("INSRT 'x; DELETE FROM t; '; INSERT INTO t VALUES (1, 'twice'); SELECT 1;"
             "CREATE TRIGGER r AFTER INSERT ON nowhere BEGIN SELECT 1; DELETE FROM t; END;"
             "INSERT INTO t VALUES (3, 'c'); open '",
             "openMode='1' allowError='1'");
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
    EXPECT_EQ(result.at(LogWarning).filter("WARNING: error in database operation:").size(), 4);
    // Row 3 comes from a statement behind the broken ones, so the item did go on.
    EXPECT_EQ(query("SELECT id FROM t"), "1; 2; 3");
}

TEST_F(ReadQueries, AllowErrorDoesNotHideALostTransaction)
{
    // SQLite does not let the limit fall below the present size, so this value just stops the file
    // from growing. Small rows still fit, but the large blob does not.
    const QString first = "INSERT INTO t VALUES (3, 'c'); PRAGMA max_page_count = 1;";
    const QString last = "INSERT INTO t VALUES (5, 'e')";
    const RunResult full =
        read(first + "INSERT INTO t VALUES (4, zeroblob(99999));" + last, "openMode='1' allowError='1'");
    // A full database makes SQLite roll back the whole transaction, and row 3 goes with it. If the
    // run went on, row 5 would be stored without row 3, so allowError may not excuse this error.
    EXPECT_TRUE(full.failed());
    EXPECT_THAT(full.errors(), Has("database is full"));
    EXPECT_EQ(query("SELECT id FROM t"), "1; 2");

    // This rollback was asked for.
    EXPECT_TRUE(
        read(first + "INSERT OR ROLLBACK INTO t VALUES (1, 'twice');" + last, "openMode='1' allowError='1'")
            .succeeded());
    // The rollback took row 3 along, and the INSERT after it still ran and was stored.
    EXPECT_EQ(query("SELECT id FROM t"), "1; 2; 5");
}

TEST_F(ReadQueries, BadSqlFailsTheRun)
{
    // The abs case fails in the middle of reading: for id 1 the argument is -9223372036854775807,
    // which is fine, but for id 2 it is -9223372036854775808, whose absolute value does not fit 64
    // bits. An error after the first row fails the run even with allowError.
    const struct {
        const char *sql, *attributes, *error;
    } cases[] = {
        {"SELECT * FROM nowhere", "",
         "Error: error in database operation:SQL error or missing database\nSQLite says: no such table: nowhere"},
        {"SELECT abs(-9223372036854775806 - id) FROM t", "allowError='1'", "integer overflow"},
        {"DELETE FROM t", "", "SQLite says: attempt to write a readonly database"},
        {"DROP TABLE t", "openMode='3'", "SQLite says: not authorized\nThe database is opened read-only"},
        // Refused before it has read the schema, which SQLite takes for a change of the schema.
        {"CREATE TABLE x(a)", "", "Error: error in database operation:Authorization denied\n"},
        {"DELETE FROM t", "openMode='1' allowNullOutput='0'",
         "ReadSQLite Error: The query returned zero column.\n"},
        {"DELETE FROM t WHERE 0; SELECT 1", "openMode='1'", "inside command 'SELECT 1'"},
        {"-- nothing", "", "there is no statement inside command '-- nothing'"},
        {"SELECT 1, 2, 3, 4, 5, 6, 7", "maxNColumn='6'", "too many columns"},
    };
    for (const auto& [sql, attributes, error] : cases) {
        const RunResult result = read(sql, attributes);
        EXPECT_TRUE(result.failed()) << sql;
        EXPECT_THAT(result.errors(), Has(error));
    }
    // One of the cases is a DELETE of all rows in a writable file, which fails just because it
    // returns no columns. Both rows must still be there.
    EXPECT_EQ(query("SELECT count(*) FROM t"), "2");
}

TEST_F(ReadQueries, OnlySomeOpenModesCreateAMissingFile)
{
    // Modes 2 and 3 create the file and modes 0 and 1 do not. Mode 3 therefore makes a missing
    // file, though it refuses writes by the SQL.
    for (int mode = 0; mode < 4; ++mode) {
        // The mode before may have created the file, so it is removed at each turn.
        QFile::remove(path("a.db"));
        const RunResult result = read("SELECT 1", QString("openMode='%1'").arg(mode));
        EXPECT_EQ(QFile::exists(path("a.db")), mode >= 2);
        EXPECT_EQ(result.errors(), mode >= 2
                                       ? ""
                                       : "Error: cannot open '" + path("a.db") +
                                             "' database. No such file or directory.\nSQLite says: unable to "
                                             "open database file (" +
                                             std::strerror(ENOENT) + "), file '" + path("a.db") + "'");
    }
}

TEST_F(ReadQueries, AFileThatCouldNotBeOpenedIsTriedAgain)
{
    QFile::rename(path("a.db"), path("away.db"));
    // The file comes back as soon as the first failure is logged, between the two texts. The first
    // one is skipped, and the second can only succeed if the item opens the file anew.
    when("WARNING: cannot open", [&] { QFile::rename(path("away.db"), path("a.db")); });
    const RunResult result = readEach({"SELECT 0 AS skipped", "SELECT name FROM t"}, "allowError='1'");
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
    EXPECT_EQ(result.table, (Table{{"name"}, {{"a"}, {"b"}}}));
}

TEST_F(ReadQueries, AttachedFilesAreReadUnderTheirAliases)
{
    // The alias holds a double quote, which SQL writes doubled inside a quoted name. The file name
    // adds an apostrophe, a variable to fill in and a letter outside ASCII, so each of them has to
    // survive on the way into the ATTACH.
    const QString sql = "SELECT x FROM t JOIN \"o\"\"ther\".u USING (id)";
    const QString attach = "<attach><db f=\"${who}'s.db\" a='o\"ther'/></attach>";
    parameters.variables["who"] = "Zoë";
    // The file does not exist yet, so attaching it must fail rather than create an empty one.
    EXPECT_THAT(read(sql, "", attach).errors(),
                AllOf(Has("Error: cannot attach databases."), Has("Zoë's.db")));
    // The SELECT needs nothing from the attached file, but it is skipped all the same when the
    // file cannot be attached.
    const RunResult skipped = read("SELECT 1", "allowError='1'", attach);
    EXPECT_TRUE(skipped.succeeded() && skipped.table.rows.empty());
    EXPECT_THAT(skipped.warnings(), Has("WARNING: cannot attach database."));

    SqliteFile(path("Zoë's.db")).execute("CREATE TABLE u(id, x); INSERT INTO u VALUES (2, 'joined')");
    EXPECT_EQ(read(sql, "", attach).table.rows, Rows{{"joined"}});
}

TEST_F(ReadQueries, TheJournalModeLastsForTheRun)
{
    // The three values of lockingMode give the journal modes delete, wal and off during the run.
    for (const auto& [mode, name] : {std::pair(0, "delete"), {1, "wal"}, {2, "off"}}) {
        EXPECT_EQ(read("PRAGMA journal_mode", QString("openMode='1' lockingMode='%1'").arg(mode)).table.rows,
                  Rows{{name}});
        // Write-ahead mode would stay in the file after the connection closes, so the run has to
        // set it back to delete.
        EXPECT_EQ(query("PRAGMA journal_mode"), "delete");
    }
}

TEST_F(ReadQueries, AFailedCommitFailsTheRun)
{
    // The text ends the transaction by its own COMMIT, and the run must not fail because there is
    // none left to commit at the end.
    EXPECT_TRUE(read("UPDATE t SET name = 'c'; COMMIT", "openMode='1'").succeeded());

    SqliteFile other = connect();
    // The open transaction keeps a shared lock after its SELECT. That lets the DELETE below run,
    // but keeps its commit from getting the exclusive lock it needs, so the failure comes at the
    // commit and not at the statement.
    other.execute("BEGIN; SELECT * FROM t");
    const RunResult result = read("DELETE FROM t", "openMode='1' timeOut='20'");
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.errors(), AllOf(Has("cannot commit"), Has("The database file is locked")));
    // Both rows are still there with the name from the first run, so the DELETE that could not be
    // committed was undone.
    EXPECT_EQ(query("SELECT name FROM t"), "c; c");
}

TEST_F(ReadQueries, AStopEndsALongStatementAndALongWait)
{
    // The stop is asked for just before a statement starts, so it has to reach a statement or a
    // wait that is already under way. The hook serves both runs below.
    when("About to execute", [&] { parameters.stop(); });
    const auto expectQuietStop = [](const RunResult& result) {
        EXPECT_EQ(result.state, RunningState::Stopped);
        EXPECT_EQ(result.errors(), "");
    };
    // The recursion returns its one row again and again and has no end, so nothing but the stop
    // can finish it.
    expectQuietStop(
        readEach({"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i FROM n) SELECT max(i) FROM n"}));
    SqliteFile other = connect();
    // An exclusive lock keeps the reader out altogether, and the timeout is far too long to end
    // the wait during a test.
    other.execute("BEGIN EXCLUSIVE");
    expectQuietStop(readEach({"SELECT * FROM t"}, "timeOut='999999999'"));
}

TEST_F(ReadQueries, AStopEndsALongScript)
{
    // Some seconds of work, so that a script that the stop misses ends all the same, and fails the test.
    const QString work = "for (var n = 0; n != 1e9; ++n) {} return 'SELECT 1';";
    // The work sits once in getSQL and once in the toString of its result, as the stop must reach
    // a script in both places.
    for (const QString& body : {work, "return {toString: function() { " + work + " }};"}) {
        SCOPED_TRACE(body.toStdString());
        // The timer needs the event loop of this thread, so the stop arrives only if events are
        // handled while the script is running.
        QTimer::singleShot(200, [&] { parameters.stop(); });
        QElapsedTimer clock;
        clock.start();
        const RunResult result = readScript(body);
        // The stop comes after 200 ms, which leaves 800 ms for it to take effect.
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(result.state, RunningState::Stopped);
        // The script was cut off before it returned a text, so not even a line about a statement
        // to execute may appear.
        EXPECT_EQ(result.all(), "");
    }
}

TEST_F(ReadQueries, SpatialiteIsThereWhenAskedFor)
{
    // The polygon is a rectangle of 3 by 1.5, so its area is 4.5.
    const QString sql = "SELECT ST_Area(GeomFromText('POLYGON((0 0, 3 0, 3 1.5, 0 1.5, 0 0))'))";
    EXPECT_THAT(read(sql).errors(), Has("no such function"));
    EXPECT_EQ(read(sql, "spatialite='1'").table.rows, Rows{{"4.5"}});
    // The fixture made no such table, so it is the run that adds it, and for that the file has to
    // be writable.
    EXPECT_EQ(read("SELECT auth_name FROM spatial_ref_sys WHERE srid = 4326", "spatialite='1' openMode='1'")
                  .table.rows,
              Rows{{"epsg"}});
}

} // namespace
