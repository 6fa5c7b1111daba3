#include "Reading.h"
#include "support/Programs.h"

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

class ReadQueries : public ReadingTest {
protected:
    ReadQueries()
    {
        db.execute("create table t (n integer, x double precision)");
        db.execute("insert into t values (1, 0.5), (2, 1.5), (3, 2.5)");
    }

    RunResult readColumn(const QString& attributes, Input input)
    {
        return bench.run("<readODBC odbcname='db' colSQL='q' " + attributes + "/>", {input});
    }

    RunResult readScript(const QString& script, const QString& attributes = {})
    {
        return bench.run("<readODBC odbcname='db' mode='1' " + attributes + "><javascript>" + script +
                         "</javascript></readODBC>");
    }
};

TEST_P(ReadQueries, FixedTextLosesItsCommentsAndGetsItsVariables)
{
    bench.parameters.variables["least"] = "2";
    ActionItem& action =
        bench.add(readXml("-- the large ones\nselect n from t where n >= ${least}", "inLog='1'"));
    for (int run = 0; run < 2; ++run) {
        const RunResult result = bench.run(action);
        EXPECT_EQ(result.table, (Table{{"n"}, {{"2"}, {"3"}}}));
        EXPECT_THAT(result.at(LogDetail),
                    ElementsAre("ODBC: About to execute:\nselect n from t where n >= ${least}"));
        EXPECT_THAT(result.at(LogInfo),
                    ElementsAre(Has("1 Columns:\nselect n from t where n >= 2"), Has("2 Rows Processed")));
    }
}

TEST_P(ReadQueries, OnlyTheGraphsOwnTextReadsTheEnvironmentAndTheLogNeverShowsIt)
{
    qputenv("READ_TEST_SECRET", "hunter2");
    bench.parameters.variables["least"] = "2";
    const QString sql = "select '${READ_TEST_SECRET}:${least}' as p";
    const RunResult fixed = read(sql);
    EXPECT_EQ(fixed.table, (Table{{"p"}, {{"hunter2:2"}}}));
    EXPECT_THAT(fixed.at(LogInfo), Contains(Has("1 Columns:\nselect '********:2' as p")));
    EXPECT_THAT(fixed.all(), Not(Has("hunter2")));

    const Table fromData{{"p"}, {{"${READ_TEST_SECRET}:2"}}};
    const RunResult fromColumn = readColumn("mode='2'", Table{{"q"}, {{sql}}});
    EXPECT_EQ(fromColumn.table, fromData);
    EXPECT_THAT(fromColumn.warnings(), Has("${READ_TEST_SECRET} has no value (no --set or Variable;"));
    EXPECT_EQ(readColumn("mode='3'", Table{{"q"}, {{sql}}}).table, fromData);
    const RunResult scripted = readScript("function getSQL(i) { return \"" + sql + "\"; }");
    EXPECT_EQ(scripted.table, fromData);
    EXPECT_THAT(scripted.all(), Not(Has("hunter2")));
}

TEST_P(ReadQueries, SqlFromTheInputMayNotCallWhatReachesBeyondTheDatabase)
{
    const bool isSqlite = GetParam() == Engine::SQLite;
    const QString mark = bench.path("loaded");
    qputenv("EXTENSION_PROBE_MARK", mark.toUtf8());
    const QString written = bench.path("written"), source = bench.path("source");
    // A row for t, which LOAD DATA LOCAL would add.
    QFile file(source);
    file.open(QIODevice::WriteOnly);
    file.write("9\t1.5\n");
    file.close();
    struct Case {
        QString sql;
        const char* refusal; ///< on that engine; the others' servers refuse such SQL themselves
        Engine engine = Engine::SQLite;
    };
    const Case calls[] = {
        {QString("SELECT load_extension('%1') AS x").arg(EXTENSION_PROBE), "calls load_extension()"},
        {QString("select \"Blob_Export\" /* ( */ (x'41', '%1') as x").arg(written), "calls blob_export()"},
        {QString("select length([blob_import] -- (\n('%1')) as x").arg(source), "calls blob_import()"},
        {"select hex(`fts3_tokenizer`('simple')) as x", "calls fts3_tokenizer()"},
        {"pragma trusted_schema = 1", "sets trusted_schema"},
        {"PRAGMA temp_store_directory = '" + bench.path("") + "'", "sets temp_store_directory"},
        // The driver reads ODBC's escapes out of the text before SQLite gets it, and other forms than the
        // plain one in ways of its own: these two call blob_export there.
        {QString("select {fn blob_export}(x'41', '%1') as x").arg(written), "calls blob_export()"},
        {QString("select blob_{x}export(x'41', '%1') as x").arg(written), "begins no plain ODBC escape"},
        {QString("select {'x 1'} || ' , blob_export(x'41', '%1') as w -- '").arg(written),
         "begins no plain ODBC escape"},
        {QString("{fn }ATTACH '%1' AS a").arg(written), "attaches a database (ATTACH)"},
        {QString("VACUUM INTO '%1'").arg(written), "copies the database into a file (VACUUM INTO)"},
        {QString("LOAD DATA LOCAL INFILE '%1' INTO TABLE t").arg(source), "reads a local file",
         Engine::MariaDB},
    };
    for (const auto& [sql, refusal, engine] : calls) {
        const bool isRefused = GetParam() == engine;
        for (const char* mode : {"mode='2'", "mode='3'"}) {
            const RunResult result = readColumn(mode, Table{{"q"}, {{"select 1 as x"}, {sql}}});
            EXPECT_TRUE(result.failed()) << mode << sql;
            EXPECT_EQ(result.errors().contains(refusal), isRefused) << mode << sql << result.all();
        }
        // Refused or failed at the server, it is that statement's status, and the run goes on.
        const RunResult status = readColumn("mode='5'", Table{{"q"}, {{sql}, {"select 1 as x"}}});
        EXPECT_TRUE(status.succeeded()) << sql << status.all();
        EXPECT_THAT(status.table.column("_Status"), ElementsAre(4, 0)) << sql;
        EXPECT_EQ(status.warnings().contains(refusal), isRefused) << sql << status.all();
    }
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_EQ(db.query("select count(*) from t").rows, Rows{{"3"}});
    EXPECT_FALSE(QFile::exists(written));

    // The words alone are no call.
    const QString words[] = {"SELECT 'load_extension is blocked' AS w", "select 1 as fts3_tokenizer_uses",
                             "select 'blob_export(x''41'', ''f'')' as w -- blob_import('f')"};
    for (const QString& sql : words) {
        for (const char* mode : {"mode='2'", "mode='3'"})
            EXPECT_EQ(readColumn(mode, Table{{"q"}, {{sql}}}).table.rows.size(), 1u) << mode << sql;
        EXPECT_THAT(readColumn("mode='5'", Table{{"q"}, {{sql}}}).table.column("_Status"), ElementsAre(0));
    }

    if (!isSqlite)
        return;
    // Nor may a view or a trigger of the file, for the graph's own SQL either, which may call them itself.
    db.execute(QString("create view v as select blob_export(x'41', '%1') as x").arg(written));
    db.execute(QString("create trigger tr after update on t begin select blob_export(x'41', '%1'); end")
                   .arg(written));
    // A default or a generated column SQLite computes without asking: the table is not used.
    db.execute(QString("create table d(a, b default (blob_export(x'41', '%1')))").arg(written));
    db.execute(QString("create table r(a, b default (length(blob_import('%1'))))").arg(source));
    const std::pair<RunResult, const char*> refused[] = {
        {read("select * from v"), "not authorized to use function: blob_export"},
        {read("update t set x = x where n = 1"), "not authorized to use function: blob_export"},
        {read("insert into d(a) values (1)"), "not authorized"},
        {read("insert into r(a) values (1)"), "not authorized"},
        {readColumn("mode='2'", Table{{"q"}, {{"select * from v"}}}), "unsafe use of blob_export()"},
    };
    for (const auto& [result, refusal] : refused) {
        EXPECT_TRUE(result.failed()) << result.all();
        EXPECT_THAT(result.warnings(), Has(refusal));
    }
    EXPECT_FALSE(QFile::exists(written));
    // A table that only bears the name of one is used.
    db.execute("create table blob_export(id integer primary key, v); create index eval on blob_export(v)");
    db.execute(
        "create table kid(id, e references blob_export (id)); insert into blob_export values (1, 'kept')");
    EXPECT_EQ(read("select v from blob_export union all select e from kid").table.rows, Rows{{"kept"}});
    EXPECT_TRUE(read(QString("select blob_export(x'41', '%1') as x").arg(written)).succeeded());
    ASSERT_TRUE(QFile::remove(written));
    // Nor one that SQL from the input would write as text, in the schema of temporary tables, which is always
    // trusted.
    const RunResult rewritten = readColumn(
        "mode='5'",
        Table{
            {"q"},
            {{"PRAGMA writable_schema = ON"},
             {"CREATE TEMP VIEW w AS SELECT 1 AS x"},
             {QString(
                  "UPDATE sqlite_temp_master SET sql = 'CREATE VIEW w AS SELECT blob_export(x''41'', ''%1'') "
                  "AS x' WHERE name = 'w'")
                  .arg(written)},
             {"PRAGMA temp.schema_version = 77"},
             {"SELECT * FROM w"}}});
    EXPECT_THAT(rewritten.table.column("_Status"), ElementsAre(4, 1, 4, 1, 0));
    EXPECT_THAT(rewritten.warnings(), Has("sets writable_schema"));
    EXPECT_FALSE(QFile::exists(written));
    const QString load = QString("SELECT load_extension('%1') AS x").arg(EXTENSION_PROBE);
    EXPECT_TRUE(read(load).succeeded());
    EXPECT_TRUE(QFile::exists(mark));
}

// Only SQLite's driver loads extensions.
using ExtensionQueries = ReadQueries;

// A link may have the driver load an extension, SpatiaLite for one: what it offers that reaches outside the
// connection, or crashes the program, is refused as on the plug-in's own connections.
TEST_P(ExtensionQueries, SqlFromTheInputMayNotCallWhatAnExtensionOfTheLinkOffers)
{
    qputenv("SPATIALITE_SECURITY", "relaxed");
    db.addLink(bench, "spatial", "LoadExt=mod_spatialite");
    const QString written = bench.path("written");
    const QString texts[] = {
        QString("select BlobToFile(x'41', '%1') as x").arg(written),
        QString("select SqlProc_Execute(SqlProc_FromText('VACUUM INTO ''%1''')) as x").arg(written),
        "select MD5TotalChecksum(1) as x",
        "create virtual table temp.v using VirtualText('" + bench.path("t.csv") + "', 'UTF-8', 0)",
        "select AsText(MakePoint(1, 2)) as x",
    };
    Table input{{"q"}, {}};
    for (const QString& sql : texts)
        input.rows.push_back({sql});
    const RunResult status = bench.run("<readODBC odbcname='spatial' colSQL='q' mode='5'/>", {input});
    qunsetenv("SPATIALITE_SECURITY");
    EXPECT_TRUE(status.succeeded()) << status.all();
    EXPECT_THAT(status.table.column("_Status"), ElementsAre(4, 4, 4, 4, 0));
    EXPECT_THAT(status.warnings(), AllOf(Has("calls BlobToFile(), which SQL from the input may not"),
                                         Has("calls SqlProc_Execute()"), Has("calls MD5TotalChecksum()"),
                                         Has("makes a virtual table of VirtualText")));
    EXPECT_FALSE(QFile::exists(written));
}

TEST_P(ReadQueries, StatementWithoutResultIsAnErrorOnlyWhenNotAllowed)
{
    for (const char* sql : {"update t set x = 0 where n = 9", "update t set x = x + 1"}) {
        const RunResult allowed = read(sql);
        EXPECT_TRUE(allowed.succeeded());
        EXPECT_THAT(allowed.warnings(), Has("ODBC warning: The query returned zero column."));
        const RunResult refused = read(sql, "allowNullOutput='0'");
        EXPECT_TRUE(refused.failed());
        EXPECT_THAT(refused.warnings(), Has("ODBC Error: The query returned zero column."));
    }
    EXPECT_EQ(db.query("select x from t where n = 1").rows, Rows{{2.5}});
    EXPECT_TRUE(read("select n from t where n = 9", "allowNullOutput='0'").succeeded());
    EXPECT_TRUE(readColumn("mode='3'", Table{{"q"}, {{"delete from t"}}}).failed());
}

TEST_P(ReadQueries, SplitTextRunsItsStatementsInTurn)
{
    const RunResult result = read("select x from t where n = 9; select n from t where n = 1;\n-- then\n"
                                  "insert into t values (4, 0); ; select n from t where n > 2 order by n",
                                  "mode='4' inLog='1'");
    EXPECT_TRUE(result.succeeded()) << result.all();
    EXPECT_EQ(result.table, (Table{{"n"}, {{"1"}, {"3"}, {"4"}}}));
    EXPECT_EQ(result.at(LogDetail).value(2),
              "ODBC: About to execute Statement 3:\ninsert into t values (4, 0)");
}

TEST_P(ReadQueries, LaterQueryMustHaveTheColumnsOfTheFirst)
{
    const std::pair<QString, QString> cases[] = {
        {"n, x", "wrong number of columns (valid=1/current=2)"},
        {"x", "The column 'x' does not match the name used in previous queries (n)"},
        {"x as n", "The meta-type of the column 'n' does not match"},
    };
    for (const auto& [columns, message] : cases) {
        const RunResult result = read("select n from t; select " + columns + " from t", "mode='4'");
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.table.rows.size(), 3u);
        EXPECT_THAT(result.warnings(), Has(message));
    }
}

TEST_P(ReadQueries, ScriptGivesQueriesUpToItsLimitOrItsEnd)
{
    const QString script =
        "function getSQL(i) { if (i != 3) return 'select n from t where n = ' + (3 - i); }";
    EXPECT_THAT(readScript(script).table.column("n"), ElementsAre("3"));
    EXPECT_THAT(readScript(script, "nMaxRunJS='2'").table.column("n"), ElementsAre("3", "2"));
    EXPECT_THAT(readScript(script, "nMaxRunJS='-1'").table.column("n"), ElementsAre("3", "2", "1"));
    const RunResult all = readScript(script, "nMaxRunJS='0' inLog='1'");
    EXPECT_TRUE(all.succeeded());
    EXPECT_THAT(all.table.column("n"), ElementsAre("3", "2", "1"));
    EXPECT_EQ(all.at(LogDetail).value(1),
              "ODBC: About to execute (with i=1):\nselect n from t where n = 2\n");

    const RunResult thrown = readScript("function getSQL(i) { throw 'no query today'; }", "abortMode='3'");
    EXPECT_TRUE(thrown.failed());
    EXPECT_THAT(thrown.errors(), Has("'getSQL' in the ReadODBC script\nno query today"));
}

TEST_P(ReadQueries, InputGivesQueriesAndMayBeCarriedAlong)
{
    const Table input{{"id:K", "q", "tag"},
                      {{7, "select x from t where n < 3 order by n", "a"},
                       {8, " ", "b"},
                       {9, missing, "c"},
                       {10, "select x from t where n = 3", missing}}};
    EXPECT_EQ(readColumn("mode='2'", input).table, (Table{{"x:F"}, {{0.5}, {1.5}, {2.5}}}));
    EXPECT_EQ(readColumn("mode='3'", input).table,
              (Table{{"x:F", "id:K", "tag"}, {{0.5, 7, "a"}, {1.5, 7, "a"}, {2.5, 10, missing}}}));

    for (const char* mode : {"mode='2'", "mode='5'"}) {
        const RunResult lost = readColumn(mode, Table{{"other"}, {{"select 1"}}});
        EXPECT_TRUE(lost.failed());
        EXPECT_EQ(lost.errors(), "ERROR: column 'q' not found.\n");
        EXPECT_EQ(readColumn(mode, {Table{{"q"}, {}}, Ending::Stop}).state, RunningState::Stopped);
    }
}

TEST_P(ReadQueries, StatusModeTellsHowEachStatementFared)
{
    const Table input{{"q", "id:K"},
                      {{"select n from t", 1},
                       {"select n from t where n = 9", 2},
                       {"insert into t values (9, 0)", 3},
                       {" ", 4},
                       {"select nothing from nowhere", 5},
                       {"select n from t where n = 9", 6},
                       {"delete from t where n = 10", 7}}};
    const RunResult result = readColumn("mode='5'", input);
    EXPECT_TRUE(result.succeeded());
    EXPECT_THAT(result.table.columns, ElementsAre("q", "id:K", "_Status:K"));
    EXPECT_EQ(result.table.column("id"), input.column("id"));
    EXPECT_THAT(result.table.column("_Status"), ElementsAre(0, 1, 1, 3, 4, 0, 1));
    EXPECT_EQ(result.warnings(), "");
    EXPECT_THAT(result.at(LogInfo).value(3), Has("4 status\nselect nothing from nowhere"));
    EXPECT_THAT(result.at(LogInfo).last(), Has("7 Rows Processed"));
}

TEST_P(ReadQueries, AbortModeDecidesWhichFailuresEndTheRun)
{
    // g gives a row, s gives none, and x fails. A run's result is its number of rows, or F for a failure.
    const QMap<QChar, QString> sql{
        {'g', "select n from t where n = 1"}, {'s', "select n from t where n = 9"}, {'x', "select from"}};
    // Any other abort mode than the four is the first.
    const std::pair<QString, QString> cases[] = {
        {"", "FFF0F"},   {"s", "00000"},   {"x", "FFF0F"},   {"xg", "1FF11"},
        {"xs", "0FF00"}, {"sxg", "1FF11"}, {"gxg", "22F22"},
    };
    for (const auto& [queries, expected] : cases) {
        Table input{{"q"}, {}};
        for (QChar query : queries)
            input.rows.push_back({sql[query]});
        QString outcomes;
        for (const int abortMode : {0, 1, 2, 3, 7}) {
            const RunResult result = readColumn(QString("mode='2' abortMode='%1'").arg(abortMode), input);
            outcomes += result.failed() ? "F" : QString::number(result.table.rows.size());
            EXPECT_EQ(result.hasWarning, queries.contains('x'));
        }
        EXPECT_EQ(outcomes, expected) << queries;
    }
    const RunResult fixed = read(sql['x'], "abortMode='0'");
    EXPECT_TRUE(fixed.failed());
    EXPECT_THAT(fixed.warnings(), Has("ODBC Error 'Exec':State:"));
    EXPECT_TRUE(read(sql['x'], "abortMode='3'").succeeded());
}

ON_EVERY_ENGINE(ReadQueries);
ON_ENGINES(ExtensionQueries, Engine::SQLite);

ActionReadODBC& load(Workbench& bench, const QString& attributes, double fileVersion = hostVersion)
{
    bench.parameters.fileVersion = fileVersion;
    return bench.add<ActionReadODBC>("<readODBC " + attributes + "> select 1 </readODBC>");
}

TEST(ReadODBCElement, SavesWhatDiffersFromTheDefaults)
{
    Workbench bench;
    EXPECT_EQ(savedXml(load(bench, "")),
              "<readODBC id='0' minVersion='2.08' odbcname=''>\n<sql>\nselect 1\n</sql>\n</readODBC>\n");
    const QString everything =
        "<readODBC id='4' minVersion='3.6' mode='3' abortMode='1' rowSetBufferSize='7' allowNullOutput='0' inLog='1' "
        "useUTF16='0' safeModeforBlob='0' discardUnconvertible='0' encoding='CP1252' memMin='9' nMaxRunJS='0' "
        "odbcname='a&amp;b' colSQL='q'>\n<sql>\na &lt; b &amp; c\n</sql>\n<javascript>\nf()\n</javascript>\n</readODBC>\n";
    EXPECT_EQ(savedXml(bench.add(everything)), everything);
    EXPECT_THAT(savedXml(load(bench, "memMin='2' rowSetBufferSize='-3' useJS='1'")),
                Has("minVersion='2.27' mode='1' rowSetBufferSize='1' memMin='2' odbcname=''>"));
}

TEST(ReadODBCElement, OlderFilesKeepTheirMeaning)
{
    Workbench bench;
    EXPECT_TRUE(load(bench, "useUTF16='0'", 3.51).useUTF16);
    EXPECT_FALSE(load(bench, "useUTF16='0'", 3.52).useUTF16);
    EXPECT_FALSE(load(bench, "useUTF16='0' safeModeforBlob='0'", 3.0).useUTF16);
    EXPECT_THAT(savedXml(load(bench, "", 1.77)), Has("abortMode='0'"));
    EXPECT_EQ(load(bench, "abortMode='2'", 1.77).abortMode, 2);
    EXPECT_EQ(load(bench, "", 1.78).abortMode, 2);
}

TEST(ReadODBCElement, RefusesARunThatCannotWork)
{
    const std::pair<QString, QString> cases[] = {
        {readXml("x"), "ERROR: ODBC SQL statement is empty."},
        {readXml("; ;\n-- none\n;", "mode='4'"), "ERROR: ODBC: no SQL statement?"},
        {"<readODBC mode='1'><javascript>" + QString(41, ';') + "</javascript></readODBC>",
         "ERROR: ODBC Javascript code is empty."},
        {readXml("select 1", "useUTF16='0' encoding='Klingon'"), "Invalid character encoding (Klingon)."},
        {readXml("select 1", "mode='6'"), "the attribute 'mode' is 6"},
        {readXml("select 1", "abortMode='3'"),
         "ERROR ODBC: ODBC link 'db' is undefined. The graph has no ODBC link."},
    };
    for (const auto& [xml, error] : cases) {
        const RunResult result = Workbench().run(xml);
        EXPECT_TRUE(result.failed() && result.hasError) << xml;
        EXPECT_THAT(result.errors(), Has(error));
    }
}

TEST(ReadODBCExample, RunsWithoutAServer)
{
    const ProgramResult result = runHost({"run", EXAMPLES "/odbc-read.xml", "--print", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, Has("\"Łódź\",293.25,\"Poland\""));
}

} // namespace
