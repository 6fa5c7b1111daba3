/*
 * Runs writeSQLite actions on real SQLite files and compares the rows, the schema, the messages
 * and the files left on disk with what each mode should give. Most tests start from a FilledBench,
 * whose a.db holds two old rows in table t and an empty table other, then run an action over a
 * small table of input and query the file again. Other connections, opened before or during a run,
 * play readers and rival writers. Hooks on log messages place their steps at an exact moment of
 * the run, so the order of the statements in those tests matters.
 */
#include "SqliteTest.h"

#include "sqlite/ActionWriteSQLite.h"
#include "support/HostileNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <limits>
#include <optional>
#include <thread>

#include <unistd.h>

namespace {

using testing::AllOf;
using testing::Not;

// The key is declared INT and not INTEGER, so in SQLite it is an ordinary column that may hold
// NULL, even in several rows; the replace of NaN keys relies on that. The text before the first
// semicolon must stay the definition of t, because a later test cuts it out to make the table
// again.
const QString oldTables = "CREATE TABLE t(id INT PRIMARY KEY, name TEXT); CREATE TABLE other(x);"
                          "INSERT INTO t VALUES (1, 'old'), (2, 'old')";
const QString oldRows = "1|old; 2|old";
// Adds to a table that must exist already, since tableMode 4 creates none. The space at the end
// lets a test append more attributes directly.
const QString intoOldTable = "dataBaseMode='1' tableMode='4' ";
const Table noRows{{"id:K", "name"}, {}};
// The keys 3 to 5 collide with neither old key, so a result tells the modes apart: five rows when
// they are added, three when the old ones went.
const Table newRows{{"id:K", "name"}, {{3, "c"}, {4, "d"}, {5, "e"}}};

struct FilledBench : SqliteBench {
    FilledBench() { execute(oldTables); }

    QString rows() const { return query("SELECT id, name FROM t"); }
    QString tables() const
    {
        // Marks a full-text table by the FTS4 in its definition. Only the two names are asked for,
        // because an FTS4 table brings further tables of its own that would clutter the list.
        return query("SELECT name || iif(sql LIKE '%FTS4%', ' (full text)', '') FROM sqlite_master "
                     "WHERE name IN ('t', 'other') ORDER BY name");
    }
};

// GoogleTest makes a new object for each TEST_F, so every such test begins with the old tables
// filled anew. The plain TESTs build a bench per case instead, so that one case cannot inherit the
// file of another.
class Write : public testing::Test, public FilledBench {};

TEST_F(Write, EveryTypeOfCellArrivesExactly)
{
    // The suffix of a column name sets its type: with K or 0 the column below becomes INT, with F
    // REAL, and without one TEXT. The values sit where a conversion would show: 4294967293 does
    // not fit a signed 32-bit integer, and a double would round 9223372036854775807.
    const Table input{{"a:F", "id:K", "b", "big:0"},
                      {{0.1, 4294967293u, "Łódź 😀", "9223372036854775807"},
                       {missing, 0, "", "-1234567890123456789"},
                       {-2, missing, missing, missing}}};
    const RunResult result = run(writer("", keyId), {input});
    EXPECT_EQ(result.table, input);
    // The key column comes first in the new table although it is the second column of the input.
    EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE name = 't'"),
              R"(CREATE TABLE "t"("id" INT,"a" REAL, "b" TEXT, "big" INT,PRIMARY KEY("id")))");
    // quote() keeps apart what plain output would blur: NULL from the empty string, and a real
    // such as -2.0 from an integer.
    EXPECT_EQ(
        query("SELECT quote(id), quote(a), quote(b), quote(big) FROM t"),
        "4294967293|0.1|'Łódź 😀'|9223372036854775807; 0|NULL|''|-1234567890123456789; NULL|-2.0|NULL|NULL");
}

TEST_F(Write, ANaNThatSQLiteStoresAsNullIsToldOncePerColumn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rows count from 0 in the warnings. Column a has its single NaN on row 1, column b has one on
    // all three rows, and column c has a missing value only, which becomes NULL without a word.
    const Table input{{"a:F", "b:F", "c:F"}, {{1.5, nan, 2.0}, {nan, nan, missing}, {2.5, nan, 3.0}}};
    const RunResult result = run(writer(), {input});
    EXPECT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(query("SELECT quote(a), quote(b), quote(c) FROM t"),
              "1.5|NULL|2.0; NULL|NULL|NULL; 2.5|NULL|3.0");
    EXPECT_THAT(result.warnings(), Has("column 'a': 1 value on row 1 (NaN) was stored as NULL"));
    EXPECT_THAT(result.warnings(),
                Has("column 'b': 3 values, the first on row 0 (NaN), were stored as NULL"));
    // A missing value is no NaN.
    EXPECT_THAT(result.warnings(), Not(Has("column 'c'")));
}

TEST(WriteOperations, TellOfANaNKeyThatMatchesNoRow)
{
    // SQLite turns a bound NaN into NULL, and a comparison with NULL is never true, so an update
    // or delete with such a key passes over every row. The key 1.0 between the two NaNs shows that
    // the rest of the input still takes effect.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Table input{{"id:F", "name"}, {{nan, "new"}, {1.0, "new"}, {nan, "new"}}};
    const struct {
        int operation;
        const char *rows, *warning;
    } cases[] = {
        {1, "1|new; 2|old", "column 'id': 2 keys, the first on row 0 (NaN), matched no row"},
        {2, "2|old", "column 'id': 2 keys, the first on row 0 (NaN), matched no row"},
        // A replace stores its keys.
        {3, "NULL|new; NULL|new; 1|new; 2|old",
         "column 'id': 2 values, the first on row 0 (NaN), were stored as NULL"},
    };
    for (const auto& [operation, rows, warning] : cases) {
        FilledBench bench;
        const RunResult result =
            bench.run(bench.writer(intoOldTable + QString("operation='%1'").arg(operation), keyId), {input});
        EXPECT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(bench.query("SELECT quote(id), name FROM t ORDER BY id"), rows) << operation;
        EXPECT_THAT(result.warnings(), Has(warning)) << operation;
        // Two rows have a NaN key, but the column may be named just once: one message carries the
        // count and the first row.
        EXPECT_EQ(result.warnings().count("column 'id'"), 1) << operation;
    }
}

TEST_F(Write, ALeadingByteOrderMarkIsPartOfTheText)
{
    // hex() shows the stored bytes: EFBBBF is U+FEFF in UTF-8, EFBFBE is U+FFFE, and 6162 is "ab".
    // Neither mark may be dropped or be taken as a sign to swap bytes.
    run(writer(), {Table{{"a"}, {{QChar(0xFEFF) + QString("ab")}, {QChar(0xFFFE) + QString("ab")}}}});
    EXPECT_EQ(query("SELECT hex(a) FROM t"), "EFBBBF6162; EFBFBE6162");
}

TEST_F(Write, NamesAreQuotedAndVariablesExpanded)
{
    // The spaces around the value are trimmed from the table name, while the double quote and the
    // apostrophe must survive quoting. The %2 would be replaced if the name were part of a text on
    // which QString::arg is called again.
    parameters.variables["v"] = " x\"%2'y ";
    const QString xml =
        "<writeSQLite fileName='new/é/b.db' createDir='1' table='${v}' dataBaseMode='1' tableMode='5'/>";
    // The first run makes the directory, the file and the table. The second finds them and empties
    // the table before writing, which is why one row is expected and not two.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(run(xml, {Table{{"a\"%2 %3", "select"}, {{"1", "2"}}}}).succeeded());
    EXPECT_EQ(SqliteFile(path("new/é/b.db")).query(R"(SELECT [a"%2 %3], [select] FROM [x"%2'y])"), "1|2");
}

TEST_F(Write, AHostileColumnNameIsStoredExactlyAndRunsNothing)
{
    const QString mark = watchProbe(*this);
    QStringList names = hostileBareNames();
    for (const auto& hostile : hostileQuotedNames(Engine::SQLite))
        names.append(hostile.name);
    // Builds a row with key 1 and the same value in every hostile column, so a value that lands in
    // a wrong column or gets lost changes the expected line.
    const auto rowOf = [&](const char* value) {
        Row row(names.size() + 1, value);
        row[0] = 1;
        return row;
    };
    Table input{QStringList{"id:K"} + names, {rowOf("a")}};
    ASSERT_TRUE(run(writer("", keyId), {input}).succeeded());
    input.rows[0] = rowOf("b");
    // The names pass through CREATE TABLE and INSERT in the first run and through UPDATE in this
    // one, so both ways of putting them into a statement are covered.
    const RunResult updated = run(writer("dataBaseMode='1' tableMode='4' operation='1'", keyId), {input});
    ASSERT_TRUE(updated.succeeded()) << updated.all();
    EXPECT_EQ(query("SELECT group_concat(name, '|') FROM pragma_table_info('t')"), "id|" + names.join('|'));
    // One "b|" per name, less the last bar: three names would give "1|b|b|b".
    EXPECT_EQ(query("SELECT * FROM t"), "1|" + QString("b|").repeated(names.size()).chopped(1));
    EXPECT_FALSE(QFile::exists(mark));
}

TEST(WriteOperations, ChangeTheRowsOfTheirKeys)
{
    // The key 2 exists in the old table and 3 does not, so update and delete act on one row, while
    // replace also inserts the new one. Column extra is in the input but not in updateCols, and
    // with writeAll='0' it must not appear in any statement.
    const Table input{{"name", "extra:F", "id:K"}, {{"new", 0, 2}, {"new", 0, 3}}};
    const struct {
        int operation;
        const char *statement, *rows;
    } cases[] = {
        {1, R"(UPDATE "t" SET "name"=?002 WHERE (("id"=?001));)", "1|old; 2|new"},
        {2, R"(DELETE FROM "t" WHERE (("id"=?001));)", "1|old"},
        {3, R"(REPLACE INTO "t" ("id","name") VALUES (?001,?002);)", "1|old; 2|new; 3|new"},
    };
    for (const auto& [operation, statement, rows] : cases) {
        FilledBench bench;
        const RunResult result =
            bench.run(bench.writer(intoOldTable + QString("writeAll='0' operation='%1'").arg(operation),
                                   keyId + "<updateCols><item>id</item><item>name</item></updateCols>"),
                      {input});
        EXPECT_TRUE(result.succeeded());
        EXPECT_THAT(result.all(), Has(statement));
        EXPECT_EQ(bench.rows(), rows);
    }
}

TEST_F(Write, EveryKeyMustMatch)
{
    // The row (1, other) agrees with an old row in id alone, and (2, old) agrees in both columns.
    // Were the conditions joined by OR, the name 'old' would delete both old rows.
    run(writer(intoOldTable + "operation='2'", "<keyCols><item>name</item><item>id</item></keyCols>"),
        {Table{{"id:K", "name"}, {{1, "other"}, {2, "old"}}}});
    EXPECT_EQ(rows(), "1|old");
}

TEST(WriteModes, DecideWhatStaysOfTheOldFile)
{
    const struct {
        // The last field lists the tables left after a run without rows; an empty text there means
        // that the file itself must be gone. In short, dataBaseMode 0 replaces the file, and with
        // dataBaseMode 1 tableMode 0 and 1 drop the table, 2 to 4 add to it, and 5 empties it.
        // Modes 1 and 3 create a full-text table, but mode 3 leaves an existing plain table plain.
        const char *attributes, *tables, *ids, *tablesWithoutRows;
    } cases[] = {
        {"dataBaseMode='0' tableMode='2'", "t", "3; 4; 5", ""},
        {"dataBaseMode='0' tableMode='3'", "t (full text)", "3; 4; 5", ""},
        {"dataBaseMode='0' tableMode='5'", "t", "3; 4; 5", ""},
        {"dataBaseMode='1' tableMode='0'", "other; t", "3; 4; 5", "other"},
        {"dataBaseMode='1' tableMode='1'", "other; t (full text)", "3; 4; 5", "other"},
        {"dataBaseMode='1' tableMode='2'", "other; t", "1; 2; 3; 4; 5", "other; t"},
        {"dataBaseMode='1' tableMode='3'", "other; t", "1; 2; 3; 4; 5", "other; t"},
        {"dataBaseMode='1' tableMode='4'", "other; t", "1; 2; 3; 4; 5", "other; t"},
        {"dataBaseMode='1' tableMode='5'", "other; t", "3; 4; 5", "other; t"},
    };
    for (const auto& [attributes, tables, ids, tablesWithoutRows] : cases) {
        SCOPED_TRACE(attributes);
        FilledBench bench;
        EXPECT_TRUE(bench.run(bench.writer(attributes), {newRows}).succeeded());
        EXPECT_EQ(bench.tables(), tables);
        EXPECT_EQ(bench.query("SELECT id FROM t"), ids);
        // This run works on the file that the run above left, not on the old tables, so the table
        // t that it drops, empties or keeps is the one just written.
        EXPECT_TRUE(bench.run(bench.writer(attributes), {noRows}).succeeded());
        EXPECT_EQ(QFile::exists(bench.path("a.db")), *tablesWithoutRows != 0);
        EXPECT_EQ(bench.tables(), tablesWithoutRows);
    }
}

TEST(WriteModes, AReplacedFileHoldsNothingOfWhatItHeld)
{
    // The apostrophes make it an SQL literal for the statements below. The check at the end
    // searches the raw bytes of the file for the bare words, so remains in unused pages would be
    // found too.
    const QString secret = "'an old secret'";
    const struct {
        const char* what;
        QString sql;
    } cases[] = {
        {"tables, an index, a trigger, a view, counters, statistics and numbers",
         "CREATE TABLE t(id INT PRIMARY KEY, name TEXT); CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, x);"
         "INSERT INTO a(x) VALUES (" +
             secret +
             "); CREATE INDEX i ON a(x); CREATE VIEW v AS SELECT * FROM a;"
             "CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT 1; END; ANALYZE; PRAGMA user_version = 7;"
             "PRAGMA application_id = 9"},
        {"virtual tables with tables of their own",
         "CREATE VIRTUAL TABLE f USING fts4(x); INSERT INTO f VALUES (" + secret +
             "); CREATE VIRTUAL TABLE r USING rtree(id, a, b)"},
        {"a virtual table of a module that the writer lacks",
         "CREATE TABLE a(x); INSERT INTO a VALUES (" + secret +
             "); PRAGMA writable_schema = ON; INSERT INTO "
             "sqlite_master VALUES ('table', 'v', 'v', 0, 'CREATE VIRTUAL TABLE v USING nowhere(x)')"},
        {"a damaged table",
         "CREATE TABLE a(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
         "LIMIT 300) INSERT INTO a SELECT " +
             secret + " || i FROM n"},
    };
    for (const auto& [what, sql] : cases)
        for (const char* journal : {"DELETE", "WAL"}) {
            SCOPED_TRACE(QString("%1, %2").arg(what, journal).toStdString());
            SqliteBench bench;
            SqliteFile old(bench.path("a.db"));
            // The third case inserts a row into sqlite_master by hand, which SQLite refuses on a
            // connection that may not write the schema.
            old.allowSchemaWrites();
            old.execute(QString("PRAGMA journal_mode = %1; ").arg(journal) + sql);
            if (QString(what).contains("damaged")) {
                QByteArray bytes = bench.readFile("a.db");
                // At a page size of 4096, SQLite's default, offset 8192 is the start of the third
                // page. Overwriting 100 bytes there destroys the header of that page, so the
                // writer cannot count on reading the old tables in order to remove them.
                bench.writeFile("a.db", bytes.replace(2 * 4096, 100, QByteArray(100, 'x')));
            }
            // Another connection keeps the file open, and reads the new one as it is.
            EXPECT_TRUE(bench.run(bench.writer("dataBaseMode='0' tableMode='2'"), {newRows}).succeeded());
            // This is the connection from before the run, so its answers show that the content was
            // replaced within the same file. Had the file been deleted and made anew, the
            // connection would still see the old tables.
            EXPECT_EQ(old.query("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite%'"), "t");
            EXPECT_EQ(old.query("SELECT id FROM t"), "3; 4; 5");
            EXPECT_EQ(old.query("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(old.query("PRAGMA user_version; PRAGMA application_id"), "0");
            EXPECT_FALSE(bench.readFile("a.db").contains("an old secret"));
        }
}

TEST_F(Write, ANewFileWithoutATableToWriteIsRefusedBeforeAnythingIsTouched)
{
    // Neither mode creates a table. The first run would replace a file that exists, the second
    // would make one in a new directory; in both the table t would be missing when the rows come.
    for (const QString mode : {"4", "6"}) {
        EXPECT_EQ(run(writer("tableMode='" + mode + "'"), {newRows}).errors(),
                  "Error SQLite: no such table: t\nError: cannot write rows into the new sqlite database '" +
                      path("a.db") + "': tableMode " + mode + " creates no table 't' in it.");
        ASSERT_EQ(tables(), "other; t");
        ASSERT_EQ(rows(), oldRows);
        EXPECT_EQ(
            run("<writeSQLite fileName='new/b.db' createDir='1' table='t' dataBaseMode='1' tableMode='" +
                    mode + "'/>",
                {newRows})
                .errors(),
            "Error SQLite: no such table: t\nError: cannot write rows into sqlite database '" +
                path("new/b.db") + "': there is no such file, and tableMode " + mode +
                " creates no table 't'.");
        // createDir='1' allows the run to make the directory, so its absence shows that the
        // refusal comes before that step as well.
        EXPECT_FALSE(QFileInfo::exists(path("new")));
    }
}

TEST_F(Write, AFileWithTwoNamesIsNotWritten)
{
    ASSERT_EQ(
        ::link(QFile::encodeName(path("a.db")).constData(), QFile::encodeName(path("b.db")).constData()), 0);
    // On Unix this is a symbolic link, and its relative target is looked up from the directory of
    // the link. It adds no hard link, so the count in the message stays at 2.
    QFile::link("a.db", path("link.db"));
    const QString message = "' has 2 names (hard links): runs and programs that write it through different "
                            "names would lose rows and damage it, so this run writes nothing.";
    // Both hard links and the symbolic link are tried, with modes that add rows, drop the table or
    // replace the file. The last case has no row to write, but tableMode 5 would still empty the
    // table, so it is refused too.
    const std::pair<QString, Table> cases[] = {
        {"fileName='a.db' dataBaseMode='1' tableMode='2'", newRows},
        {"fileName='b.db' dataBaseMode='1' tableMode='0'", newRows},
        {"fileName='a.db' dataBaseMode='0'", newRows},
        {"fileName='link.db' dataBaseMode='1' tableMode='4'", newRows},
        {"fileName='b.db' dataBaseMode='1' tableMode='5'", noRows},
    };
    for (const auto& [attributes, input] : cases) {
        const RunResult result = run("<writeSQLite table='t' " + attributes + "/>", {input});
        EXPECT_TRUE(result.failed()) << attributes;
        EXPECT_THAT(result.errors(), Has(message)) << attributes;
        ASSERT_EQ(rows(), oldRows) << attributes;
    }
    // Nothing to write, or a link that the run replaces, leaves the file alone.
    EXPECT_TRUE(
        run("<writeSQLite fileName='b.db' table='t' dataBaseMode='1' tableMode='2'/>", {noRows}).succeeded());
    // Without a dataBaseMode the run replaces what stands at the path, here the link itself. The
    // new rows go to a file of their own, and the file with two names is never opened for writing.
    EXPECT_TRUE(run("<writeSQLite fileName='link.db' table='t'/>", {newRows}).succeeded());
    EXPECT_EQ(rows(), oldRows);
    EXPECT_EQ(SqliteFile(path("link.db")).query("SELECT id FROM t"), "3; 4; 5");
}

TEST_F(Write, AnEmptyResultSaysWhichOtherTablesGoWithTheFile)
{
    const RunResult result = run(writer(), {noRows});
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.warnings(),
              "Warning: no row to write: sqlite database '" + path("a.db") +
                  "' is deleted, and with it the tables 'other' that it held besides 't'.");
    EXPECT_FALSE(QFile::exists(path("a.db")));
    // Now t is the only table of the file. Its deletion is what the mode asks for, so no warning
    // is due.
    execute("CREATE TABLE t(x)");
    EXPECT_EQ(run(writer(), {noRows}).warnings(), "");
}

TEST_F(Write, AStopSaysWhatTheTargetNowHolds)
{
    // The %1 stands for the description of the database and is filled in below. The 3 is the
    // number of rows in newRows.
    const char* const added = "table 't' of %1 keeps its old rows, and the 3 rows added before the stop.";
    // One case for each thing that can happen to the old content: the file is replaced, the table
    // is emptied, or the rows are added, the last both with and without transactions. The sentence
    // must fit what a user will find in the file.
    for (const auto& [modes, warning] :
         {std::pair(QString(),
                    "%1 now holds the 3 rows written before the stop, in table 't', in place of its old "
                    "content."),
          {"dataBaseMode='1' tableMode='5'",
           "table 't' of %1 now holds the 3 rows written before the stop, in place of its old rows."},
          {intoOldTable, added},
          {"dataBaseMode='1' tableMode='2' lockingMode='3'", added}}) {
        SCOPED_TRACE(modes.toStdString());
        FilledBench bench;
        const RunResult result = bench.run(bench.writer(modes), {{newRows, Ending::Stop}});
        EXPECT_EQ(result.warnings(),
                  "Warning: the run was stopped: " +
                      QString(warning).arg("sqlite database '" + bench.path("a.db") + "'"));
        // Counts the rows that are not old, so the same 3 holds whether the old rows went or
        // stayed.
        EXPECT_EQ(bench.query("SELECT count(*) FROM t WHERE name <> 'old'"), "3");
    }
}

/// Stops the run once it has emptied the file, while its table waits for a reader of the file.
struct StoppedAfterEmptying : FilledBench {
    // Empty until the hook opens it, which also keeps the hook from opening a second reader when
    // the statement is logged again.
    std::optional<SqliteFile> reader;

    void log(int level, const QString& text) override
    {
        FilledBench::log(level, text);
        if (text.contains("CREATE TABLE IF NOT EXISTS \"t\"") && !reader) {
            reader.emplace(path("a.db"));
            reader->execute("BEGIN");
            // A plain BEGIN takes no lock in SQLite; this first read does. From here on the run
            // cannot complete its write, so it reports a busy database, and the next branch stops
            // it at that point.
            reader->query("SELECT count(*) FROM sqlite_master");
        } else if (text.contains("database is busy")) {
            parameters.stop();
        }
    }
};

TEST(WriteStops, AStopAfterTheFileWasEmptiedSaysThatItWas)
{
    for (const QString lockingMode : {"0", "3"}) {
        SCOPED_TRACE(lockingMode.toStdString());
        StoppedAfterEmptying bench;
        const RunResult result =
            bench.run(bench.writer("timeOut='0' lockingMode='" + lockingMode + "'"), {newRows});
        // Ends the reader's transaction and closes its connection before the file is queried
        // again.
        bench.reader.reset();
        EXPECT_EQ(result.state, RunningState::Stopped);
        EXPECT_THAT(result.warnings(),
                    Has("Warning: the run was stopped: sqlite database '" + bench.path("a.db") +
                        "' has been emptied, and holds neither its old content nor any row of this run."));
        EXPECT_EQ(bench.tables(), "");
    }
}

TEST_F(Write, TheWritersLeaveAUsersTableOfTheirNameAlone)
{
    // A table of that name that another version made, with another layout, is the user's as well.
    execute("CREATE TABLE quorvela_writers(name TEXT PRIMARY KEY COLLATE NOCASE, run INT NOT NULL);"
            "INSERT INTO quorvela_writers VALUES ('t', 7); CREATE VIEW quorvela_writers_2 AS SELECT 1");
    // The modes replace the table, empty it without transactions, and add to it, so that each way
    // of starting a run meets the foreign table.
    for (const QString modes : {"dataBaseMode='1'", "dataBaseMode='1' tableMode='5' lockingMode='3'",
                                "dataBaseMode='1' tableMode='2'"}) {
        const RunResult result = run(writer(modes), {newRows});
        EXPECT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(query("SELECT name, run FROM quorvela_writers"), "t|7");
        // In LIKE an underscore stands for exactly one character, so the pattern needs something
        // after the base name and skips quorvela_writers itself. The 1 is the user's view; a
        // second hit would be a table of notes left behind by the run.
        EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name LIKE 'quorvela_writers_%'"), "1");
    }
    // A name that merely resembles that of the notes is open to the user as an ordinary target.
    EXPECT_EQ(
        run("<writeSQLite fileName='a.db' table='quorvela_writers_3' dataBaseMode='1'/>", {newRows}).errors(),
        "");
    EXPECT_EQ(query("SELECT count(*) FROM quorvela_writers_3"), "3");
}

TEST_F(Write, TheNotesThatAKilledRunLeftAreNoTableForRows)
{
    // This is the layout that the writer itself uses, unlike the table of the test above, so here
    // the table counts as notes. The row says that run 7 is writing t.
    execute("CREATE TABLE \"quorvela_writers\"(name TEXT NOT NULL COLLATE NOCASE, run INT NOT NULL, PRIMARY "
            "KEY(name, run)); INSERT INTO quorvela_writers VALUES ('t', 7)");
    for (const auto& [modes, input] : std::vector<std::pair<QString, Table>>{{"tableMode='2'", newRows},
                                                                             {"tableMode='0'", newRows},
                                                                             {"tableMode='5'", newRows},
                                                                             {"tableMode='0'", noRows}}) {
        SCOPED_TRACE(modes.toStdString());
        // SQLite compares table names without regard to letter case, so this spelling leads to the
        // same table and must be refused as well. The input without rows is refused too, since its
        // mode would drop the table.
        const RunResult result =
            run("<writeSQLite fileName='a.db' table='Quorvela_Writers' dataBaseMode='1' " + modes + "/>",
                {input});
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has("Error: table 'Quorvela_Writers' of sqlite database '" +
                                         path("a.db") + "' holds the notes of the runs that write the file"));
        EXPECT_EQ(query("SELECT name, run FROM quorvela_writers"), "t|7");
    }
    // Its own notes go elsewhere, and the table of the user's rows is theirs.
    EXPECT_TRUE(run(writer("dataBaseMode='1' tableMode='2'"), {newRows}).succeeded());
    EXPECT_EQ(query("SELECT name, run FROM quorvela_writers"), "t|7");
}

TEST_F(Write, ATableIsEmptiedInAnyLetterCaseAndKeepsItsDefinition)
{
    run("<writeSQLite fileName='a.db' table='T' dataBaseMode='1' tableMode='5'/>", {noRows});
    EXPECT_EQ(rows(), "");
    // The definition is still the text from oldTables. A table made by the writer would have its
    // names in quotes.
    EXPECT_THAT(query("SELECT sql FROM sqlite_master"), Has("id INT PRIMARY KEY"));
}

TEST_F(Write, OnlyChosenRowsAreWrittenButAllPassOn)
{
    const Table input{{"id:K", "name"}, {{1, "be"}, {2, "BE"}, {3, missing}, {4, "BE"}}};
    // The test is exact and sees letter case: "be" and the missing name are left out, and rows 2
    // and 4 are written. The output still equals the whole input.
    EXPECT_EQ(run(writer("writeAllRows='0' testCol='name' testValue='BE'"), {input}).table, input);
    EXPECT_EQ(rows(), "2|BE; 4|BE");
    // No row passes the test, which counts as an empty result: the default mode then deletes the
    // file.
    run(writer("writeAllRows='0' testCol='id' testValue='9'"), {input});
    EXPECT_FALSE(QFile::exists(path("a.db")));
}

TEST_F(Write, NothingIsTouchedWithoutDatabaseWrites)
{
    parameters.skipDatabaseWrites = true;
    EXPECT_EQ(run(writer(), {newRows}).table, newRows);
    // A run without rows would otherwise delete the file, so this shows that the switch holds back
    // the deletion as well as the rows.
    EXPECT_TRUE(run(writer(), {noRows}).succeeded());
    EXPECT_EQ(rows(), oldRows);
}

TEST_F(Write, WhatCannotWorkIsRefusedWithTheOldRowsInPlace)
{
    // Lets an update write nothing but its own key. Once the key is taken out, no column is left
    // to set, which must be an error and not a broken statement.
    const QString updateId = "<updateCols><item>id</item></updateCols>";
    const std::pair<QString, QString> cases[] = {
        {writer("", "<keyCols><item>x</item></keyCols>"), "Cannot find column 'x' on pin 0."},
        {writer("writeAll='0'", "<updateCols><item>y</item></updateCols>"),
         "Cannot find column 'y' on pin 0."},
        {writer("writeAllRows='0' testCol='z'"), "cannot find column 'z' to test"},
        {writer("writeAll='0'"), "Error: No column to insert?"},
        {writer("operation='1'"), "Error: no primary key(s) for update?"},
        {writer("operation='2'"), "Error: no primary key(s) for delete?"},
        {writer("operation='1' writeAll='0'", keyId + updateId), "Error: No column to update?"},
        {"<writeSQLite fileName='a.db' table=' '/>", "SQLite error: No table name?"},
        {"<writeSQLite fileName=''/>", "Error: cannot open sqlite database ''."},
        {"<writeSQLite fileName='no/a.db'/>", "Error: cannot open sqlite database"},
        {"<writeSQLite fileName='.'/>", "Error: cannot open sqlite database '"},
        {writer(intoOldTable + "operation='2'", "<keyCols><item>extra</item></keyCols>"), "no such column"},
        {writer("dataBaseMode='1' tableMode='5'"), "table t has no column named extra"},
        {writer("dataBaseMode='1' writeAll='0'", "<updateCols><item>id</item><item>id</item></updateCols>"),
         "Error: cannot create table 't': SQL error or missing database"},
    };
    // The runs share one file. ASSERT_EQ ends the test at the first case that changes the old
    // rows, because the cases after it would start from other content. Some errors show up only
    // when a statement is prepared, after the old table was due to be dropped or emptied, and the
    // old rows must survive those as well.
    for (const auto& [xml, error] : cases) {
        const RunResult result = run(xml, {Table{{"id:K", "extra"}, {{1, "extra"}}}});
        EXPECT_TRUE(result.failed()) << xml;
        EXPECT_THAT(result.errors(), Has(error));
        ASSERT_EQ(rows(), oldRows) << xml;
    }
}

TEST_F(Write, RowsAreNotUpdatedOrDeletedInATableThatWouldBeDropped)
{
    // In each of these modes the old rows would be gone before the first update or delete, which
    // could then match nothing. The refusal does not depend on the input, so it comes without rows
    // too.
    for (const QString modes : {"dataBaseMode='0'", "dataBaseMode='0' tableMode='4'", "dataBaseMode='1'",
                                "dataBaseMode='1' tableMode='1'", "dataBaseMode='1' tableMode='5'"})
        for (const Table& input : {newRows, noRows}) {
            EXPECT_EQ(run(writer(modes + " operation='1'", keyId), {input}).errors(),
                      "Error: cannot update rows inside the dropped table 't'.");
            EXPECT_EQ(run(writer(modes + " operation='2'", keyId), {input}).errors(),
                      "Error: cannot delete rows inside the dropped table 't'.");
            ASSERT_EQ(rows(), oldRows) << modes;
        }
}

TEST(WriteAfterABrokenInput, ClearsNothingAndKeepsWhatWasWritten)
{
    for (const Ending ending : {Ending::Failure, Ending::Stop}) {
        FilledBench bench;
        // A good input without rows would delete the file, drop the table or empty it here. An
        // input that broke off says nothing about the true result, so the old rows stay in all
        // three modes.
        for (const QString modes : {"", "dataBaseMode='1' tableMode='0'", "dataBaseMode='1' tableMode='5'"})
            bench.run(bench.writer(modes), {{noRows, ending}});
        EXPECT_EQ(bench.rows(), oldRows);

        // With an interval of 2 the rows 3 and 4 are committed on the way, and row 5 is still in
        // an open transaction when the input ends. It must be committed all the same.
        bench.run(bench.writer(intoOldTable + "commitInterval='2'"), {{newRows, ending}});
        EXPECT_EQ(bench.rows(), oldRows + "; 3|c; 4|d; 5|e");
        for (const QString journal : {"1", "2"}) {
            bench.run(bench.writer("lockingMode='" + journal + "'"), {{newRows, ending}});
            EXPECT_EQ(bench.rows(), "3|c; 4|d; 5|e");
        }
    }
}

TEST_F(Write, TheRowsBeforeOneThatFailsAreKept)
{
    // Key 3 is stored, key 1 collides with an old row and ends the run, and key 4 is never
    // reached. The input has no name column, so the stored row has NULL there.
    const RunResult result = run(writer(intoOldTable), {Table{{"id:K"}, {{3}, {1}, {4}}}});
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.errors(), "Error: error in database operation:Abort due to constraint violation\n"
                               "SQLite says: UNIQUE constraint failed: t.id");
    EXPECT_EQ(rows(), oldRows + "; 3|NULL");
}

TEST_F(Write, AnErrorOfATriggerIsExplainedInEveryJournalMode)
{
    // The smallest 64-bit integer has no positive counterpart, so abs() fails with an integer
    // overflow. The failure comes from within the trigger, and its own text must reach the user,
    // not just the general error code.
    execute("CREATE TRIGGER overflow AFTER INSERT ON t BEGIN SELECT abs(-9223372036854775807 - 1); END");
    for (const QString journal : {"0", "3"}) {
        const RunResult result =
            run(writer("dataBaseMode='1' tableMode='5' lockingMode='" + journal + "'"), {newRows});
        EXPECT_EQ(result.errors(), "Error: error in database operation:SQL error or missing database\n"
                                   "SQLite says: integer overflow")
            << journal.toStdString();
    }
}

TEST_F(Write, EveryJournalModeLeavesOnePlainFile)
{
    for (int mode = 0; mode < 3; ++mode) {
        // Three rows at an interval of 2 need more than one commit, so a journal is used more than
        // once before the run ends. The list of files then shows whether one was left behind.
        run(writer(QString("commitInterval='2' lockingMode='%1'").arg(mode)), {newRows});
        EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList{"a.db"});
        EXPECT_EQ(query("SELECT count(*), journal_mode FROM t, pragma_journal_mode"), "3|delete");
    }
}

TEST_F(Write, AnUnknownLockingModeLeavesTheJournalAndTheTransactionsToTheFile)
{
    // Each row that leaves the writer counts the rows that a reader of the file sees.
    execute("PRAGMA journal_mode = WAL");
    // The name of each row is itself a statement. The reader that follows in the chain runs it as
    // the row arrives, and so counts what another connection sees at that moment.
    const QString count = "SELECT count(*) AS n FROM t";
    const Table input{{"id:K", "name"}, {{3, count}, {4, count}, {5, count}}};
    // In modes 3 and 9 each row is visible at once, so the counts rise from 3 to 5. In mode 0 the
    // three rows are still in an open transaction, and the reader sees just the 2 old ones. Mode 0
    // must come last, as it switches the file from WAL to a delete journal and the setting stays
    // in the file.
    for (const auto& [mode, counts, journal] :
         {std::tuple("3", "3; 4; 5", "wal"), {"9", "3; 4; 5", "wal"}, {"0", "2; 2; 2", "delete"}}) {
        SCOPED_TRACE(mode);
        // Takes away the rows of the case before, so that each count starts from the two old rows.
        execute("DELETE FROM t WHERE id > 2");
        ActionItem& writing = add(writer(intoOldTable + "lockingMode='" + mode + "'"), {input});
        const RunResult result =
            run(addAfter(writing, "<readSQLite fileName='a.db' mode='3' colSQL='name'/>"));
        ASSERT_TRUE(result.succeeded()) << result.all();
        QStringList seen;
        for (const Value& value : result.table.column("n"))
            seen.append(value.text());
        EXPECT_EQ(seen.join("; "), counts);
        EXPECT_EQ(query("SELECT count(*), journal_mode FROM t, pragma_journal_mode"),
                  QString("5|") + journal);
    }
}

TEST_F(Write, ARunThatReplacesATableLeavesNoNoteOfItself)
{
    // Without a transaction to roll back, as with a journal that cannot roll back, the note goes itself.
    const QString notes = "SELECT count(*) FROM sqlite_master WHERE name = 'quorvela_writers'";
    for (const QString journal : {"0", "2", "3"}) {
        const QString modes = "dataBaseMode='1' tableMode='5' lockingMode='" + journal + "'";
        // The table t has no column extra, so this run fails after it has begun. The next one
        // succeeds. Neither way of ending may leave the table of notes in the file.
        EXPECT_THAT(run(writer(modes), {Table{{"extra"}, {{"x"}}}}).errors(), Has("no column named extra"));
        EXPECT_EQ(query(notes), "0") << journal.toStdString();
        EXPECT_TRUE(run(writer(modes), {newRows}).succeeded());
        EXPECT_EQ(query(notes), "0") << journal.toStdString();
    }
    EXPECT_EQ(rows(), "3|c; 4|d; 5|e");
}

TEST_F(Write, ARunThatFailsToEmptyTheTableLeavesTheNotesOfTheOthers)
{
    // Another run is adding rows to the table; this one cannot empty it. The other's rows stay, and so must
    // its note, or it would fail as if they were gone.
    execute(
        "CREATE TABLE \"quorvela_writers\"(name TEXT NOT NULL COLLATE NOCASE, run INT NOT NULL, PRIMARY "
        "KEY(name, run)); INSERT INTO quorvela_writers VALUES ('t', 7); CREATE TRIGGER kept BEFORE DELETE "
        "ON t BEGIN SELECT RAISE(ABORT, 'the rows are kept'); END");
    // The trigger makes each delete from t fail. An input without rows is tried as well, because
    // tableMode 5 empties the table then too and so meets the same error.
    for (const QString journal : {"0", "2", "3"})
        for (const Table& input : {newRows, noRows}) {
            SCOPED_TRACE(journal.toStdString() + (input.rows.empty() ? ", no row" : ""));
            const RunResult result =
                run(writer("dataBaseMode='1' tableMode='5' lockingMode='" + journal + "'"), {input});
            EXPECT_THAT(result.errors(), Has("the rows are kept"));
            EXPECT_EQ(query("SELECT name, run FROM quorvela_writers"), "t|7");
            EXPECT_EQ(rows(), oldRows);
        }
}

TEST_F(Write, AnUpdateOrDeleteThatMatchesNoRowOfANewFileSucceeds)
{
    // The run notes itself in the file it makes; a row that changes nothing is not a sign of another run.
    for (const QString modes : {"operation='1' lockingMode='0'", "operation='1' lockingMode='3'",
                                "operation='2' lockingMode='0'", "operation='2' lockingMode='3'"}) {
        // Each case needs a file that the run makes itself, since in an old file the table would
        // be replaced and the operation refused.
        QFile::remove(path("new.db"));
        const RunResult result = run("<writeSQLite fileName='new.db' table='t' tableMode='2' " + modes + '>' +
                                         keyId + "</writeSQLite>",
                                     {newRows});
        EXPECT_TRUE(result.succeeded()) << modes.toStdString() << '\n' << result.all();
        // Two counts in one query: no row in t, as nothing matched, and no table of notes left in
        // the file.
        EXPECT_EQ(SqliteFile(path("new.db"))
                      .query("SELECT count(*) FROM t UNION ALL SELECT count(*) FROM "
                             "sqlite_master WHERE name = 'quorvela_writers'"),
                  "0; 0")
            << modes.toStdString();
    }
}

TEST_F(Write, WithoutTransactionsAnUpdateLeavesTheRowsOfARunThatReplacedTheFile)
{
    // While the update waits for the file, another run empties it, notes itself and writes the same keys.
    std::optional<SqliteFile> other;
    when("", [&] {
        const QString& text = logged.entries.back().text;
        // The statement is logged before it takes effect, so the other connection can still take
        // the write lock first. The update then finds the file busy, which leads to the branch
        // below.
        if (text.contains("statement:\nUPDATE")) {
            other.emplace(path("new.db"));
            other->execute("BEGIN IMMEDIATE");
        } else if (text.contains("database is busy") && other) {
            // Replacing the note is how another run shows that it has emptied the table. The keys
            // 3 and 4 are also in newRows, so a retry of the update without a look at the note
            // would overwrite these rows.
            other->execute("DELETE FROM quorvela_writers; INSERT INTO quorvela_writers VALUES ('t', 7);"
                           "INSERT INTO t VALUES (3, 'theirs'), (4, 'theirs'); COMMIT");
            other.reset();
        }
    });
    const RunResult result = run("<writeSQLite fileName='new.db' table='t' tableMode='2' operation='1' "
                                 "lockingMode='3' timeOut='0'>" +
                                     keyId + "</writeSQLite>",
                                 {newRows});
    EXPECT_THAT(result.errors(), Has("Error: another run has emptied sqlite database"));
    EXPECT_EQ(SqliteFile(path("new.db")).query("SELECT id, name FROM t"), "3|theirs; 4|theirs");
}

TEST_F(Write, ACommitThatAReaderHoldsUpIsTriedAgainEverySecond)
{
    SqliteFile other = connect();
    // The SELECT leaves a shared lock for as long as the transaction is open. In a rollback
    // journal others may still prepare their changes, but they cannot commit them.
    other.execute("BEGIN; SELECT * FROM t");
    when("Warning: database is busy. Waiting 1sec. before retry", [&] { other.execute("COMMIT"); });
    const RunResult result = run(writer(intoOldTable + "timeOut='0' commitInterval='2'"), {newRows});
    EXPECT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(result.table.rows.size(), 3u);
    EXPECT_EQ(rows(), oldRows + "; 3|c; 4|d; 5|e");

    // A stop while it waits keeps what was committed before, and blames no other run for what went.
    other.execute("BEGIN; SELECT * FROM t");
    when("Warning: database is busy. Waiting 1sec. before retry", [&] { parameters.stop(); });
    // This run would drop the old table, but its first commit never gets through. The drop is
    // rolled back with the rest, so the rows of the run above are expected at the end.
    const RunResult stopped =
        run(writer("dataBaseMode='1' tableMode='0' timeOut='0' commitInterval='2'"), {newRows});
    other.execute("COMMIT");
    EXPECT_EQ(stopped.state, RunningState::Stopped);
    EXPECT_EQ(stopped.errors(), "");
    EXPECT_THAT(stopped.all(), Not(Has("another run")));
    EXPECT_EQ(rows(), oldRows + "; 3|c; 4|d; 5|e");
}

TEST_F(Write, AnOldFileIsReplacedOnlyWhenNoOneElseIsWritingIt)
{
    SqliteFile other = connect();
    // BEGIN IMMEDIATE takes the write lock at once, so there is an open change that replacing the
    // file would destroy.
    other.execute("BEGIN IMMEDIATE; INSERT INTO t VALUES (9, 'other')");
    for (const Table& input : {newRows, noRows}) {
        QElapsedTimer clock;
        clock.start();
        const RunResult refused = run(writer("timeOut='300'"), {input});
        // The timeout counts in milliseconds and has to be used up before the run gives up, with
        // rows to write as well as without.
        EXPECT_GE(clock.elapsed(), 300);
        EXPECT_TRUE(refused.failed());
        EXPECT_THAT(refused.errors(),
                    AllOf(Has("Error: cannot delete old sqlite database"), Has("database is locked")));
    }
    other.execute("COMMIT");
    EXPECT_EQ(rows(), oldRows + "; 9|other");

    // Once the other writer has committed, the file is replaced under its eyes, not behind its back.
    other.execute("BEGIN IMMEDIATE; DELETE FROM t WHERE id = 9");
    // Commits after 200 ms while the run below is waiting with its default timeout, so the run
    // succeeds only if it tries again. The thread is joined before the connection is used here
    // again.
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.execute("COMMIT");
    });
    const RunResult waited = run(writer(), {newRows});
    committer.join();
    EXPECT_TRUE(waited.succeeded()) << waited.all();
    // Asked through the connection that was open all along: it finds the new rows because the file
    // was rewritten in place.
    EXPECT_EQ(other.query("SELECT id, name FROM t"), "3|c; 4|d; 5|e");
    EXPECT_EQ(other.query("SELECT name FROM sqlite_master"), "t");

    // A file that is no database cannot be locked or emptied through SQLite, and is replaced
    // nevertheless.
    writeFile("a.db", "no database");
    EXPECT_TRUE(run(writer(), {newRows}).succeeded());
    EXPECT_EQ(rows(), "3|c; 4|d; 5|e");

    // A link goes, and its target stays as it is; new rows take the link's place.
    QFile::link(path("a.db"), path("link.db"));
    EXPECT_TRUE(run("<writeSQLite fileName='link.db' table='t'/>", {noRows}).succeeded());
    // QFileInfo::exists follows a link and is false for one whose target is missing, so the second
    // condition is needed to show that the link itself is gone.
    EXPECT_FALSE(QFileInfo::exists(path("link.db")) || QFileInfo(path("link.db")).isSymLink());
    EXPECT_EQ(rows(), "3|c; 4|d; 5|e");
    QFile::link(path("a.db"), path("link.db"));
    EXPECT_TRUE(run("<writeSQLite fileName='link.db' table='t'/>", {Table{{"id"}, {{"7"}}}}).succeeded());
    EXPECT_FALSE(QFileInfo(path("link.db")).isSymLink());
    EXPECT_EQ(SqliteFile(path("link.db")).query("SELECT id FROM t"), "7");
    EXPECT_EQ(rows(), "3|c; 4|d; 5|e");
}

// A process that dies in the middle of a transaction leaves its journal beside the file, for the next
// connection to undo. A run without a journal that wrote over it first would have its rows undone by that
// one.
TEST_F(Write, AJournalThatADeadWriterLeftIsUndoneBeforeTheRowsThatFollow)
{
    Table input{{"id:K", "name"}, {}};
    // 200 rows with the keys 3 to 202, which spread over twenty transactions at a commitInterval
    // of 10.
    for (int id = 3; id < 203; ++id)
        input.rows.push_back({id, "new"});
    for (const int lockingMode : {0, 2, 3}) {
        SCOPED_TRACE(lockingMode);
        // Makes t anew and without rows: section() takes the text of oldTables up to its first
        // semicolon, which is the CREATE TABLE alone. The peer's rows in other are cleared for the
        // next round as well.
        execute("DROP TABLE t; " + oldTables.section(';', 0, 0) + "; DELETE FROM other");
        ActionItem& action =
            add(writer(QString("dataBaseMode='1' tableMode='2' commitInterval='10' lockingMode='%1'")
                           .arg(lockingMode)),
                {input});
        // Between two of the run's transactions: a writer that has spilled its pages into the file dies.
        const RunResult result = run(action, 101, [&] {
            {
                SqliteFile mortal = connect();
                // With a cache of one page SQLite must write changed pages into the file before
                // the commit, and it first saves their old content in the journal. Without that
                // spill the journal would have nothing on disk worth undoing.
                mortal.execute(
                    "PRAGMA cache_size = 1; BEGIN; INSERT INTO other WITH RECURSIVE n(i) AS (SELECT "
                    "1 UNION ALL SELECT i + 1 FROM n LIMIT 3000) SELECT zeroblob(100) FROM n; "
                    "UPDATE t SET name = 'peer'");
                // The copy has to be made while the transaction is open, because closing the
                // connection rolls it back and removes the journal.
                ASSERT_TRUE(QFile::copy(path("a.db-journal"), path("left-journal")));
            }
            // Puts the copy in place after the connection has closed. The file now looks as if its
            // writer had died, and the next connection that honours the journal writes the saved
            // pages back.
            ASSERT_TRUE(QFile::rename(path("left-journal"), path("a.db-journal")));
        });
        ASSERT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
        // All rows of the run must be there, those from before the interruption and those after
        // it. If the journal were played back after later writes, it would take some of them away
        // or damage the file, which the integrity check would show.
        EXPECT_EQ(query("SELECT count(*), min(id), max(id) FROM t WHERE name = 'new'"), "200|3|202");
        EXPECT_EQ(query("SELECT count(*) FROM t WHERE name <> 'new'"), "0");
        EXPECT_FALSE(QFileInfo::exists(path("a.db-journal")));
    }
}

// A connection that keeps the old file open reads its schema again at the version that the file has once its
// content was replaced; the new file must never have the version of the old one.
TEST_F(Write, AConnectionThatKeepsTheReplacedFileOpenSeesItsNewTables)
{
    // Each CREATE TABLE raises the schema version of the file by one, so each round replaces a
    // file of another version. A new file with a fixed version would coincide with the old one in
    // some round, and the open connection would go on using its old schema.
    for (int extraTables = 0; extraTables < 6; ++extraTables) {
        SCOPED_TRACE(extraTables);
        QFile::remove(path("a.db"));
        execute(oldTables);
        for (int n = 0; n < extraTables; ++n)
            execute(QString("CREATE TABLE x%1(a); INSERT INTO x%1 VALUES (%1)").arg(n));
        SqliteFile stale = connect();
        // Makes the connection read and keep the schema. Without this query it would have nothing
        // outdated to hold on to.
        EXPECT_EQ(stale.query("SELECT count(*) FROM other"), "0");
        ASSERT_TRUE(run(writer(), {newRows}).succeeded());
        std::string error;
        try {
            stale.query("SELECT count(*) FROM other");
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // With an outdated schema the query would look for the table at its old place in the file
        // and return a number or a misleading error. This message proves that the schema was read
        // again.
        EXPECT_EQ(error, "no such table: other");
        EXPECT_EQ(stale.query("SELECT id FROM t"), "3; 4; 5");
    }
}

TEST_F(Write, ABusyFileIsTriedAgainUntilAStop)
{
    const QString warning = "Warning: database is busy. Waiting 1sec. before retry";
    SqliteFile other = connect();
    other.execute("BEGIN IMMEDIATE");
    // Stops the run from within its first wait. Giving up on the user's request is not a failure,
    // so no error may be reported.
    when(warning, [&] { parameters.stop(); });
    const RunResult stopped = run(writer(intoOldTable + "timeOut='0'"), {newRows});
    EXPECT_EQ(stopped.state, RunningState::Stopped);
    EXPECT_EQ(stopped.errors(), "");

    // The lock from above is still held. It goes at the first warning, so one retry is enough and
    // exactly that one warning is expected.
    when(warning, [&] { other.execute("COMMIT"); });
    const RunResult result = run(writer(intoOldTable + "timeOut='0'"), {newRows});
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
    EXPECT_EQ(result.warnings(), warning);
    EXPECT_EQ(rows(), oldRows + "; 3|c; 4|d; 5|e");
}

TEST_F(Write, AReaderOfTheSameFileDoesNotHoldUpTheRows)
{
    // 4000 zero bytes become 8000 hex digits, so 500 rows make about 4 MB. The reader is therefore
    // still fetching from the file while its first rows are being written.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 500) "
            "INSERT INTO other SELECT hex(zeroblob(4000)) FROM n"); // more than SQLite's cache holds
    ActionItem& reader =
        add("<readSQLite fileName='a.db'><sql>SELECT x AS name FROM other</sql></readSQLite>");
    // The huge timeout means that a run that waited for its own reader would hang visibly and not
    // pass after a short delay.
    EXPECT_TRUE(run(addAfter(reader, writer(intoOldTable + "timeOut='999999999'"))).succeeded());
    // The 2 old rows and the 500 that were read.
    EXPECT_EQ(query("SELECT count(*) FROM t"), "502");
}

TEST_F(Write, AReaderOfTheSameFileThatHoldsItsLockFailsTheRunAtOnceAndIsNamed)
{
    ActionItem& reader = add("<readSQLite fileName='a.db'><sql>SELECT id, name FROM t</sql></readSQLite>");
    QElapsedTimer clock;
    clock.start();
    const RunResult result = run(addAfter(reader, writer("timeOut='20000'")));
    // Far below the timeout of 20 seconds: the reader that holds the lock feeds this very action,
    // so waiting could never help and the run has to give up early.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(result.errors(),
              "Error: cannot delete old sqlite database '" + path("a.db") +
                  "'.\nSQLite says: database is locked, file '" + path("a.db") + "'\nThe file is locked by " +
                  reader.label() +
                  " in the same chain of this graph, which cannot let it go while this action waits: read "
                  "and write the file in two chains, or write into a table that exists, in fewer rows than "
                  "commitInterval.");
    EXPECT_EQ(rows(), oldRows);
}

// Shows when a writer publishes and what is in the file by then. The query goes through the bench
// and not through the writer's own connection, so rows that are not yet committed would be missing
// from the count.
class Publisher : public ActionWriteSQLite {
public:
    explicit Publisher(SqliteBench& bench)
        : ActionWriteSQLite(XMLNode::parseString("<w table='t' dataBaseMode='1' tableMode='4' timeOut='0'/>"),
                            &bench.parameters),
          bench(bench)
    {
    }

    // The XML names no file, so the path comes from here, and it has to be the file that
    // publishDataset() queries.
    QString outputDatabasePath() const override { return bench.path("a.db"); }
    void publishDataset() override { published.append(bench.query("SELECT count(*) FROM t")); }

    SqliteBench& bench;
    QStringList published;
};

TEST_F(Write, OnlyCommittedRowsArePublished)
{
    // Puts a new source and a new publisher into the graph for each call, so the returned list
    // holds the publications of that one run. The graph owns both of them.
    const auto publications = [&](const Input& input) {
        auto& publisher = static_cast<Publisher&>(graph.add(std::make_unique<Publisher>(*this)));
        graph.connect(graph.add(std::make_unique<TableSource>(input, &parameters)), publisher, 0);
        run(publisher);
        return publisher.published;
    };
    EXPECT_EQ(publications(noRows), QStringList());
    // A stopped run publishes nothing even though the rows before the stop stay in the file, so
    // they are deleted below before the next count.
    EXPECT_EQ(publications({newRows, Ending::Stop}), QStringList());
    execute("DELETE FROM t WHERE id > 2");
    {
        SqliteFile other = connect();
        other.execute("BEGIN; SELECT * FROM t");
        // The reader's open transaction keeps the commit from going through. The rows have been
        // handed to SQLite by then, but nobody else could see them, so nothing may be published.
        EXPECT_EQ(publications(newRows), QStringList());
    }
    // One publication for the whole run, made when all rows are visible: 2 old rows and 3 new
    // ones. A higher count would mean that rows of an earlier run had stayed.
    EXPECT_EQ(publications(newRows), QStringList{"5"});
}

} // namespace
