/*
 * Runs the CreateTable action on small tables and checks which statement it generates, whether it
 * executes it, and which rows it passes on. The tests of the first fixture need no database,
 * mostly because mode 5 returns the statement as a row; the others run on the engines named below
 * them. In mode 3 the types depend on all the rows, so the action keeps the rows in a spool file,
 * creates the table and then replays them to the action that follows. Some tests watch, damage or
 * overfill that spool.
 */
#include "Upserting.h"
#include "host/GraphRun.h"
#include "odbc/ActionCreateTable.h"
#include "support/FileSizeLimit.h"
#include "support/HostileNames.h"

#include <QDir>

namespace {

// Attributes and content go in as XML, unescaped, so a test has to write them as a graph file
// would hold them.
QString createTable(const QString& attributes, const QString& content = {})
{
    return "<CreateTable odbcName='db' tableName='t' " + attributes + '>' + content + "</CreateTable>";
}

// Each column is another case: a key, whole numbers, numbers with an exponent, a number followed
// by texts, nothing but missing values, and floating-point cells. The order of the rows matters
// for 's', whose first row alone looks like a number.
const Table mixed{{"id:K", "n", "x", "s", "none", "f:F"},
                  {{12345, "-123456", "1", "7", missing, 0.5},
                   {missing, missing, "2.5e1", QString(20, 'a'), missing, missing},
                   {7, "1", missing, "", missing, 2}}};

class CreateTableText : public testing::Test {
protected:
    QString statement(const QString& attributes, const QString& content, const Table& input)
    {
        const RunResult result = bench.run(createTable("opMode='5' " + attributes, content), {input});
        EXPECT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(result.table.columns, QStringList{"mySQL"});
        // Any other number of rows yields an empty text, so that the caller's comparison fails
        // instead of an index running out of range.
        return result.table.rows.size() == 1 ? result.table.rows[0][0].text() : QString();
    }

    Workbench bench;
};

TEST_F(CreateTableText, FitsTheValues)
{
    // A measured length is stretched by a factor and an addend: 's' with 20 characters gets 20 *
    // 1.2 + 10 = 34, and 'n' with the 7 of "-123456" gets 7 * 1 + 5 = 12. A column without any
    // value gets dec(6), the same as one that holds a single digit.
    EXPECT_EQ(statement("", "", mixed), "CREATE TABLE t (\n  id dec(11),\n  n dec(12),\n  x float(53),\n"
                                        "  s varchar(34),\n  none dec(6),\n  f float(53)\n)\n");
    // With the factor 1 and the addend 0 a length stays as measured, which shows the limit: 1000
    // is still written as a number, 1001 becomes max. The automatic key is an extra column after
    // those of the input.
    EXPECT_EQ(
        statement("useFloat53='0' varCharF1='1' varCharF2='0' includeDropStatement='1'",
                  "<PK hasAutoIncrementPK='1' name='pk'/>",
                  {{"a", "b", "f:F"}, {{QString(1000, 'a'), QString(1001, 'b'), 1}}}),
        "DROP TABLE IF EXISTS t;\nCREATE TABLE t (\n  a varchar(1000),\n  b varchar(max),\n  f float(24),\n"
        "  pk INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY\n)\n");
}

TEST_F(CreateTableText, WarnsOfNumbersThatTheFloatingPointTypeWouldChange)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. It brings a warning in 'b', which
    // 2.5 makes floating-point, but none in 'i', which holds whole numbers only. 0.1 is no exact
    // double either, yet it reads back as 0.1, and that is what counts. 'own' has a declaration
    // from the user and brings no warning.
    const Table numbers{{"d", "u", "b", "ok", "i", "own"},
                        {{"1234567890123456789012345678.0123456789", "18446744073709551615",
                          "9007199254740993", "0.1", "9007199254740993", "1.00000000000000001"},
                         {"1.5", "1", "2.5", "2", "1", "1"},
                         {"-0.000", "2", "3", "1e300", "2", "2"}}};
    const QString warning =
        "Warning: CreateTable: column '%1' holds numbers, which become a floating-point type "
        "(%2), but 1 of its numbers, on row %3 (%4), does not read back as written from it. "
        "Give the column a declaration of its own, such as numeric or a text, to keep every "
        "digit.";
    const QString own = "<ManualDeclarations><Vars><item>own</item></Vars><Declarations><item>numeric</item>"
                        "</Declarations></ManualDeclarations>";
    const auto warnings = [&](const QString& attributes) {
        const RunResult result = bench.run(createTable("opMode='5' " + attributes, own), {numbers});
        EXPECT_TRUE(result.succeeded()) << result.all();
        return result.at(LogWarning);
    };
    EXPECT_EQ(warnings(""), (QStringList{warning.arg("d", "float(53)", "1", numbers.rows[0][0].text()),
                                         warning.arg("u", "float(53)", "1", "18446744073709551615"),
                                         warning.arg("b", "float(53)", "1", "9007199254740993")}));
    // The narrower type adds one warning, for the 1e300 in row 3 of 'ok', far beyond its largest
    // value of about 3.4e38. 0.1 still reads back, so the count stays at 1.
    EXPECT_EQ(warnings("useFloat53='0'"),
              (QStringList{warning.arg("d", "float(24)", "1", numbers.rows[0][0].text()),
                           warning.arg("u", "float(24)", "1", "18446744073709551615"),
                           warning.arg("b", "float(24)", "1", "9007199254740993"),
                           warning.arg("ok", "float(24)", "3", "1e300")}));
}

TEST_F(CreateTableText, TakesKeysDeclarationsAndAChoiceOfColumnsAndKeepsNamesInTheirQuotes)
{
    const QString content =
        "<ColumnsToProcess processPartOfTheColumns='1'><item>a]);</item><item>id</item></ColumnsToProcess>"
        "<PK><item>id</item><item>a]);</item></PK><ManualDeclarations><Vars><item>id</item></Vars>"
        "<Declarations><item>serial</item></Declarations></ManualDeclarations>";
    // The columns stand in the order of the input, not in that of the list that chooses them.
    // Inside the brackets a ']' is doubled, or the name would end there and its rest would be read
    // as SQL. The key column with a declaration of its own gets no NOT NULL added.
    EXPECT_EQ(
        statement("quote='['", content, {{"id", "other", "a]);"}, {{"1", "1", "1"}}}),
        "CREATE TABLE t (\n  [id] serial,\n  [a]]);] dec(6) NOT NULL,\n  PRIMARY KEY (id,[a]]);])\n)\n");
}

TEST_F(CreateTableText, ComesFromTheUsersScriptUnlessItIsLocked)
{
    const QString content = "<SQL>as typed</SQL><JavaScript>function run() { var c = columns[0];"
                            "return [c.name, c.type, c.len, c.isPK, mmax(1, '7', NaN), mmax()].join(); }"
                            "</JavaScript>";
    // mmax takes '7' as a number and passes over NaN; without arguments it returns NaN.
    EXPECT_EQ(statement("", content, {{"a"}, {{"xyz"}}}), "a,A,3,0,7,NaN");
    // A column named 'key' is refused when a statement is generated, but the locked text is used
    // whatever the input's names are.
    EXPECT_EQ(statement("lockSQL='1'", content, {{"key"}, {{"xyz"}}}), "as typed");
}

TEST_F(CreateTableText, ExecutesNoStatementOfFewerThanThreeCharacters)
{
    // The link "db" does not exist here: only a statement that is executed can fail.
    const struct {
        // null must not come out as the word of four letters, which would be long enough to be
        // executed. 'ab' and 'abc' stand on either side of the limit.
        QString returned;
        bool executed;
    } cases[] = {{"", false}, {"return null;", false}, {"return 'ab';", false}, {"return 'abc';", true}};
    for (const auto& [returned, executed] : cases) {
        auto& action = bench.add<ActionCreateTable>(
            createTable("opMode='4'", "<JavaScript>function run() { " + returned + " }</JavaScript>"),
            {Table{{"a"}, {{"1"}}}});
        const RunResult result = bench.run(action);
        EXPECT_EQ(result.failed(), executed) << returned << result.all();
        if (!executed) {
            EXPECT_TRUE(result.all().isEmpty() && action.sqlText.size() < 3 && result.table.rows.size() == 1)
                << returned << action.sqlText;
        }
    }
}

TEST_F(CreateTableText, AFailingScriptOrARefusedNameFailsTheRun)
{
    // The scripts fail at three stages: when they are parsed, when 'run' is looked up, and when it
    // runs, there because the one chosen column 'b' is not in the input. The last two cases are
    // column names that are refused, 'key' whatever its case.
    const struct {
        QString content, column, error;
    } cases[] = {
        {"<JavaScript>(</JavaScript>", "a", "while initializing the SQL-generation script\nSyntaxError"},
        {"<JavaScript>var run;</JavaScript>", "a", "script:\nThere exists no 'run' function"},
        {"<ColumnsToProcess processPartOfTheColumns='1'><item>b</item></ColumnsToProcess>", "a",
         "while running the SQL-generation script\nTypeError"},
        {"", "a\tint);drop\ttable\tx;/*", "contains a '\t' char"},
        {"", "KEY", "one column is named 'key'"},
    };
    for (const auto& [content, column, error] : cases) {
        const RunResult result = bench.run(createTable("opMode='5'", content), {Table{{column}, {{"1"}}}});
        EXPECT_TRUE(result.failed() && result.hasError) << error;
        EXPECT_THAT(result.errors(), Has(error));
        EXPECT_TRUE(result.table.rows.empty());
    }
}

TEST_F(CreateTableText, AMetaDataRunOnlyExamines)
{
    // The type checked is that of 's' in the mixed table. Mode 2 goes by the first row, "7", a
    // number of length 1, while mode 3 reads on and finds a text of length 20.
    for (const auto& [mode, type] : {std::pair{"2", MetaInfo('0', 1)}, {"3", MetaInfo('A', 20)}}) {
        auto& action = bench.add<ActionCreateTable>(createTable(QString("opMode='%1'").arg(mode)), {mixed});
        action.metaOnly = true;
        const RunResult result = bench.run(action);
        EXPECT_TRUE(result.succeeded() && result.table.rows.empty() && action.sqlText.isEmpty());
        EXPECT_EQ(action.inputMeta.types[3], type);
    }
}

TEST_F(CreateTableText, SavesWhatItRead)
{
    const QString xml =
        "<CreateTable id='1' minVersion='2.32' odbcName='a' tableName='t' includeDropStatement='1' opMode='3' "
        "varCharF1='1.2' varCharF2='10' integerF1='1' integerF2='5' quote='['>\n  <SQL>a&lt;b</SQL>\n"
        "  <ColumnsToProcess processPartOfTheColumns='1'><item>c</item></ColumnsToProcess>\n"
        "  <PK name='id' pkIsNotNull='0'><item>k</item></PK>\n  <ManualDeclarations>\n"
        "    <Vars><item>v</item><item>w</item></Vars>\n"
        "    <Declarations><item></item><item>d</item></Declarations>\n  </ManualDeclarations>\n</CreateTable>\n";
    auto& action = bench.add<ActionCreateTable>(xml);
    // A script that differs from the built-in one in white space only still counts as built-in, so
    // the saved XML has no script in it.
    action.generationScript.replace("\n", "\n ");
    EXPECT_EQ(savedXml(action), xml);

    action.generationScript = "function run() { return 1 < 2; } // why\n";
    // A script of the user's own has to reach the copy unchanged, with its comment and its line
    // end.
    const std::unique_ptr<ActionItem> copy(action.clone());
    EXPECT_EQ(dynamic_cast<ActionCreateTable&>(*copy).generationScript, action.generationScript);
}

TEST_F(CreateTableText, SavesATableNameFromTheEnvironmentAsWritten)
{
    qputenv("CREATE_TABLE_SECRET", "hidden");
    const QString name = "${CREATE_TABLE_SECRET}_t";
    auto& action =
        bench.add<ActionCreateTable>("<CreateTable odbcName='db' opMode='5' tableName='" + name + "'/>",
                                     {Table{{"hidden_t_id"}, {{"1"}}}});
    const RunResult result = bench.run(action);
    ASSERT_TRUE(result.succeeded()) << result.all();
    const QString statement = "CREATE TABLE hidden_t (\n  hidden_t_id dec(6)\n)\n";
    ASSERT_EQ(result.table.rows.size(), 1u);
    EXPECT_EQ(result.table.rows[0][0].text(), statement);
    EXPECT_EQ(action.sqlTextToRun(), statement);
    // Also where the secret is only a part of a word.
    const QString saved = savedXml(action);
    // The variable also replaces its value in the column name, although that name came from the
    // input and never held the reference.
    EXPECT_THAT(saved, Has("<SQL>CREATE TABLE " + name + " (&#10;  " + name + "_id dec(6)&#10;)&#10;</SQL>"));
    EXPECT_THAT(saved, testing::Not(Has("hidden")));

    // What it saved runs as what it generated.
    auto& stored = bench.add<ActionCreateTable>(saved);
    EXPECT_EQ(stored.sqlTextToRun(), statement);
    // Unset only here, since the stored statement above needs the variable to expand its
    // reference, and so that later tests in the process do not see it.
    qunsetenv("CREATE_TABLE_SECRET");
}

class CreateTable : public DatabaseTest {
protected:
    // Any runtime_error of the query counts as a missing table, so false says only that t could
    // not be read.
    bool hasTable()
    try {
        db.query("select * from t");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }

    // Finds only files that still have a name; an open spool without one is found by openSpool().
    QStringList spoolFiles() const { return QDir(bench.directory.path()).entryList({"CreateTableTmp*"}); }

    /// The spool has no name, or lost it as it was opened: it is reached through the handle that the action
    /// holds.
    QString openSpool() const
    {
        // On Linux each entry here is a link to an open file. For a file without a name the link's
        // target does not exist, and QDir lists such broken links only with the System filter.
        const QDir handles("/proc/self/fd");
        for (const QString& handle : handles.entryList(QDir::AllEntries | QDir::System))
            if (const QString target = QFileInfo(handles.filePath(handle)).symLinkTarget();
                target.contains("CreateTableTmp") ||
                (target.startsWith(bench.directory.path() + "/#") && target.endsWith(" (deleted)")))
                return handles.filePath(handle);
        // An empty path means that no spool is open.
        return {};
    }
};

TEST_P(CreateTable, ReplacesTheTableAndReplaysTheRowsIntoIt)
{
    // The old table has none of the input's columns, so the rows fit only if it is really dropped
    // and created anew.
    db.execute("create table t (old integer)");
    ActionItem& create = bench.add(createTable("opMode='3' includeDropStatement='1'"), {mixed});
    // The upsert needs the table to exist when its first row arrives, which holds because the rows
    // wait in the spool until the statement has run.
    const RunResult result = bench.run(bench.addAfter(create, upsert("rowSetBufferSize='2'")));
    ASSERT_TRUE(result.succeeded()) << result.all();
    // The rows come back with the fitted types and not as they were read: "2.5e1" arrives as the
    // number 25.
    EXPECT_EQ(result.table, (Table{{"id:K", "n:0", "x:F", "s:A", "none:0", "f:F", "ODBC_Status_1"},
                                   {{12345, "-123456", 1, "7", missing, 0.5, "OK"},
                                    {missing, missing, 25, QString(20, 'a'), missing, missing, "OK"},
                                    {7, "1", missing, "", missing, 2, "OK"}}}));
    EXPECT_EQ(countRows(db), 3);
    EXPECT_EQ(countRows(db, "t where id=12345 and n=-123456 and x=1 and s='7' and f=0.5"), 1);
    EXPECT_EQ(spoolFiles(), QStringList());
}

TEST_P(CreateTable, EachModeExecutesWhatItShould)
{
    const Table input{{"a"}, {{"1"}, {"2"}}};
    // For the same input, mode 2 declares varchar(50) and mode 4 the fitted dec(6), from 1 * 1 +
    // 5. Mode 3 has the test above.
    const struct {
        int mode;
        QString executed;
    } cases[] = {
        {0, ""}, {1, "create table t (stored_text integer)"}, {2, "a varchar(50)"}, {4, "a dec(6)"}, {5, ""}};
    for (const auto& [mode, executed] : cases) {
        SCOPED_TRACE(mode);
        // The table of the previous mode would otherwise make hasTable() true for a mode that
        // executes nothing.
        db.execute("drop table if exists t");
        const RunResult result = bench.run(
            createTable(QString("opMode='%1'").arg(mode), "<SQL>create table t (stored_text integer)</SQL>"),
            {input});
        ASSERT_TRUE(result.succeeded()) << result.all();
        EXPECT_EQ(hasTable(), !executed.isEmpty());
        // Every text contains the empty one, so for modes 0 and 5 it is the check of the table
        // that counts.
        EXPECT_THAT(result.all(), Has(executed));
        // Modes 0 to 2 pass their input on unchanged, modes 4 and 5 do not.
        EXPECT_EQ(result.table == input, mode < 4);
    }
}

TEST_P(CreateTable, TheErrorOfAnyStatementFailsTheRun)
{
    // The errors arise in the second and in the third statement, so the success of the first must
    // not settle the outcome. The second text begins with a drop because the first may have left
    // its table behind.
    for (const QString sql :
         {"create table t (a int); create table t (a int); create table u (a int)",
          "drop table if exists t; create table t (a int); insert into nowhere values (1)"}) {
        const RunResult result =
            bench.run(createTable("lockSQL='1'", "<SQL>" + sql + "</SQL>"), {numbered(1)});
        EXPECT_TRUE(result.failed()) << sql;
        EXPECT_THAT(result.warnings(), Has("'ExecDirect'"));
        EXPECT_THAT(result.all(), Has("Error\n" + sql));
        EXPECT_TRUE(result.table.rows.empty());
    }
}

TEST_P(CreateTable, AHostileColumnNameRunsNothing)
{
    // Set up before the first hostile name and looked at after the last, so that one check covers
    // all the runs between.
    const QString mark = watchProbe(bench);
    expectBareNamesRefused(bench, [](const QString& attributes) { return createTable(attributes); },
                           {"opMode='4'"});
    // Bare names have to be refused before anything is executed, so not even a harmless part of a
    // statement may have made the table.
    EXPECT_FALSE(hasTable());
    for (const HostileName& hostile : hostileQuotedNames(db.engine)) {
        SCOPED_TRACE(hostile.name.toStdString());
        // A table left from the previous name must not pass for the one of this name.
        db.execute("drop table if exists t");
        const QString quoting = "allowStrangeChars='1' quote='" + hostile.quote + "'";
        ActionItem& create =
            bench.add(createTable("opMode='3' " + quoting), {Table{{hostile.name, "v"}, {{"1", "2"}}}});
        const RunResult result = bench.run(bench.addAfter(create, upsert(quoting)));
        // The statement that creates the table is run whole, which SQLite's driver does not look into.
        if (hostile.quote == "[" && db.engine == Engine::SQLite) {
            EXPECT_TRUE(result.failed());
            EXPECT_FALSE(hasTable());
            continue;
        }
        // The column has to carry the hostile name to the letter. This is checked apart from the
        // row, which does not arrive where sqliteRefuses() says so.
        EXPECT_EQ(db.query("select * from t").columns, (QStringList{hostile.name, "v"}));
        EXPECT_EQ(countRows(db), sqliteRefuses(db, hostile) ? 0 : 1) << result.all();
    }
    EXPECT_FALSE(somethingRan(db, mark));
}

ON_EVERY_ENGINE(CreateTable);

using CreateTableOnMariaDB = CreateTable;

TEST_P(CreateTableOnMariaDB, TheAutoIncrementKeyCounts)
{
    const Table input{{"v"}, {{"a"}, {"b"}}};
    ActionItem& create = bench.add(createTable("opMode='3'", "<PK hasAutoIncrementPK='1'/>"), {input});
    ASSERT_TRUE(bench.run(bench.addAfter(create, upsert(""))).succeeded());
    // The input has no 'id': an automatic key without a name is called that, and the database
    // fills it with 1 and 2.
    EXPECT_EQ(db.query("select id, v from t order by id").rows, (Rows{{"1", "a"}, {"2", "b"}}));
}

TEST_P(CreateTableOnMariaDB, AProcedureThatFailsAfterItsFirstResultFailsTheRun)
{
    // The result of the select comes before the error of the insert, so the action has to go
    // through all the results of a statement to notice that it failed.
    db.execute("create procedure bad() begin select 1; insert into nowhere values (1); end");
    const RunResult result = bench.run(createTable("lockSQL='1'", "<SQL>call bad()</SQL>"), {numbered(1)});
    EXPECT_TRUE(result.failed());
    EXPECT_THAT(result.warnings(), Has("nowhere"));
}

ON_ENGINES(CreateTableOnMariaDB, Engine::MariaDB);

using CreateTableOnPostgreSQL = CreateTable;

TEST_P(CreateTableOnPostgreSQL, ANoticeOfTheDriverIsAWarningOfASuccess)
{
    // The table does not exist yet, so the drop statement makes the server send a notice that it
    // is skipping it.
    const RunResult result = bench.run(createTable("includeDropStatement='1'"), {numbered(1)});
    ASSERT_TRUE(result.succeeded()) << result.all();
    EXPECT_TRUE(result.hasWarning && !result.hasError);
    EXPECT_THAT(result.warnings(), Has("'ExecDirect'"));
    EXPECT_THAT(result.warnings(), Has("skipping"));
    EXPECT_TRUE(hasTable());
}

ON_ENGINES(CreateTableOnPostgreSQL, Engine::PostgreSQL);

using CreateTableOnSQLite = CreateTable;

TEST_P(CreateTableOnSQLite, ExecutesNothingWithoutRowsAfterAFailureOrWithoutWrites)
{
    for (const char* mode : {"opMode='3'", "opMode='4'"}) {
        // No rows, an input that fails and one that is stopped: in none of these cases is there a
        // complete input to fit the types to, so neither mode may pass on a row or create the
        // table.
        for (const Input& input :
             {Input(numbered(0)), {numbered(2), Ending::Failure}, {numbered(2), Ending::Stop}})
            EXPECT_TRUE(bench.run(createTable(mode), {input}).table.rows.empty());
    }
    bench.parameters.skipDatabaseWrites = true;
    EXPECT_EQ(bench.run(createTable("opMode='3'"), {numbered(2)}).table.rows.size(), 2u);
    // This also covers the runs in the loop above, as a table made by one of them would still be
    // there.
    EXPECT_FALSE(hasTable());
    EXPECT_EQ(spoolFiles(), QStringList());
}

TEST_P(CreateTableOnSQLite, ASpoolThatCannotBeWrittenOrIsCutOrDamagedFailsTheRun)
{
    ActionItem& action = bench.add(createTable("opMode='3' includeDropStatement='1'"), {numbered(10000)});
    // The length of row 2271 takes the bytes 49996 to 50003.
    const std::pair<std::function<void(QFile&)>, QString> damages[] = {
        {[](QFile& spool) { spool.resize(50001); }, "it is cut in the length of row 2271."},
        {[](QFile& spool) {
             // Hits the upper three bytes of the length, 50001 to 50003, and leaves the lower
             // five, which hold the true length of 15: -2^40 + 15 = -1099511627761. The cut at
             // 50001 leaves the same five bytes of eight.
             spool.open(QIODevice::ReadWrite) && spool.seek(50001) && spool.write(QByteArray(16, '\xff'));
         },
         "row 2271 has a length of -1099511627761 bytes"},
    };
    for (const auto& [damage, reason] : damages) {
        // Each run has to log its own reason, so the errors of the one before are removed.
        bench.logged.entries.clear();
        GraphRun run(bench.graph);
        bool isNameless = false;
        // Called for the rows that the action hands out, so the damage is done while the spool is
        // being read back and lies far ahead of the first rows.
        run.watch(action, [&](const OneRow&) {
            // Not even a forced exit can leave it behind.
            isNameless = isNameless || (spoolFiles().isEmpty() && !openSpool().isEmpty());
            // The path of the handle opens the very file that the action reads. Once cut to 50001
            // bytes, the file fails this condition and is not cut again.
            if (QFile spool(openSpool()); spool.size() > 50001)
                damage(spool);
        });
        EXPECT_EQ(run.execute(action), GraphRun::Outcome::Failed);
        EXPECT_TRUE(isNameless);
        EXPECT_THAT(bench.logged.errors(), Has("cannot be read back: " + reason));
    }
    // The spool is made in the directory of the graph, so a directory that does not exist makes
    // its opening fail.
    bench.parameters.graphDir = bench.path("absent");
    EXPECT_THAT(bench.run(action).errors(), Has("Cannot open temp file"));
}

TEST_P(CreateTableOnSQLite, AFullDiskFailsTheRunWithTheSystemsReason)
{
    // The spool of 200 rows reaches the disk when it is closed, that of 10000 while it is written.
    for (const int rows : {200, 10000}) {
        ActionItem& action = bench.add(createTable("opMode='3'"), {numbered(rows)});
        RunResult result;
        {
            // The limit ends with this block, so that it applies to the run and not to the checks
            // after it.
            const FileSizeLimit full(1000);
            result = bench.run(action);
        }
        EXPECT_TRUE(result.failed()) << rows;
        // Whether the write or the close fails, the message has to name the file and give the
        // system's reason, and no spool may stay behind.
        EXPECT_THAT(result.errors(), Has("the temp file '" + bench.path("CreateTableTmp"))) << rows;
        EXPECT_THAT(result.errors(), Has(".gel_quorvela' cannot be written: File too large.")) << rows;
        EXPECT_EQ(spoolFiles(), QStringList());
    }
}

ON_ENGINES(CreateTableOnSQLite, Engine::SQLite);

} // namespace
