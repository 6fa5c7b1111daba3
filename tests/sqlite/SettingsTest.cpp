#include "SqliteTest.h"

namespace {

TEST(Settings, DefaultsAreNotSaved)
{
    Workbench bench;
    EXPECT_EQ(savedXml(bench.add("<readSQLite id='1'/>")),
              "<readSQLite id='1' minVersion='2.08' fileName='' spatialite='0'>\n</readSQLite>\n");
    EXPECT_EQ(savedXml(bench.add("<writeSQLite id='2'/>")),
              "<writeSQLite id='2' minVersion='2.08' fileName='' table='Table1'>\n"
              "  <keyCols></keyCols>\n  <updateCols></updateCols>\n</writeSQLite>\n");

    bench.parameters.fileVersion = 2.3;
    EXPECT_THAT(savedXml(bench.add("<readSQLite/>")), Has("spatialite='1'"));
    EXPECT_THAT(savedXml(bench.add("<readSQLite spatialite='0'/>")), Has("spatialite='0'"));
}

TEST(Settings, EveryOneIsSavedAsItWasRead)
{
    for (const QString xml :
         {"<readSQLite id='1' minVersion='3.34' mode='3' openMode='2' allowNullOutput='0' allowError='1' "
          "verbose='0' nMaxRunJS='0' memMax='9' maxNColumn='8' lockingMode='1' firstRowOnly='1' timeOut='7' "
          "blobMode='2' castModeInt='2' castModeReal='0' castFromInt1='0' castFromInt2='1' castFromInt3='0' "
          "castFromInt4='2' castToReal1='1' castToReal2='2' fileName='a.db' colSQL='q' floatToString='%f' "
          "spatialite='1'>\n<sql>\nselect 1 &lt; 2 &amp; 3 > 1\n</sql>\n<javascript>\nf()\n</javascript>\n"
          "<attach>\n  <db f='b&amp;.db' a='b'/>\n  <db f='c.db' a=''/>\n</attach>\n</readSQLite>\n",
          "<writeSQLite id='1' minVersion='2.08' operation='1' dataBaseMode='1' tableMode='4' memMax='9' "
          "lockingMode='2' writeAll='0' commitInterval='5' writeAllRows='0' testCol='c' testValue='v' "
          "createDir='1' timeOut='7' fileName='a.db' table='t'>\n  <keyCols><item>k</item></keyCols>\n"
          "  <updateCols><item>a</item><item>b</item></updateCols>\n</writeSQLite>\n"})
        EXPECT_EQ(savedXml(Workbench().add(xml)), xml);
}

TEST(Settings, ReaderContractsItsFilesAndHasAPinForSqlFromAColumn)
{
    Workbench bench;
    ActionItem& reader =
        bench.add(QString("<readSQLite fileName='%1'><attach><x f='%2' a=' b '/></attach></readSQLite>")
                      .arg(bench.path("a.db"), bench.path("b.db")));
    EXPECT_THAT(savedXml(reader), testing::AllOf(Has("fileName='a.db'"), Has("<db f='b.db' a='b'/>")));
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(bench.add(QString("<readSQLite mode='%1'/>").arg(mode)).nInputPins, mode / 2);
}

TEST(Settings, ThoseThatMakeNoSenseRefuseTheRun)
{
    for (const QString attribute : {"mode='4'", "openMode='-1'", "castModeInt='3'", "castModeReal='-1'",
                                    "floatToString='%s'", "floatToString='%f%f'"}) {
        const RunResult result = SqliteBench().read("select 1", "id='5' " + attribute);
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has('\'' + attribute.section('=', 0, 0) + '\''));
    }
    EXPECT_EQ(SqliteBench().read("select 1", "id='5' mode='4'").errors(),
              "ERROR: readSQLite #5: the attribute 'mode' is 4; it must be from 0 to 3.");
    for (const QString attribute : {"operation='4'", "commitInterval='0'"}) {
        SqliteBench bench;
        bench.writeFile("a.db", "old");
        EXPECT_THAT(bench.run(bench.writer(attribute), {Table{{"a"}, {{"x"}}}}).errors(),
                    Has('\'' + attribute.section('=', 0, 0) + '\''));
        EXPECT_EQ(bench.readFile("a.db"), "old");
    }
    EXPECT_EQ(SqliteBench().read("x").errors(), "ERROR: SQLite SQL statement is empty.");
    EXPECT_EQ(SqliteBench().read("", "mode='1'", "<javascript>function getSQL(i) {}</javascript>").errors(),
              "ERROR: SQLite Javascript code is empty.");
}

/// The values that the panels do not offer, where what any other value does is said.
TEST(Settings, OtherValuesDoWhatIsSaidOfThem)
{
    const QString key = "Column 'v' cannot be converted to key on row 0 (value=%1).";
    const QString real = "Column 'v' cannot be converted to double on row 0 (value=abc).";
    const struct {
        const char* type;
        const char* value;
        const char* attributes;
        std::optional<Value> cell; ///< nothing when the run fails
        QString message = {};
    } casts[] = {
        {"INT", "'abc'", "castModeInt='2' castFromInt1='7'", missing, key.arg("abc")},
        {"INT", "-5", "castModeInt='2' castFromInt2='-1'", missing, "Negative Number: " + key.arg(-5)},
        {"INT", "4294967294", "castModeInt='2' castFromInt3='3'", missing,
         "Out of range: " + key.arg("4294967294")},
        {"REAL", "12.5", "castModeReal='2' castFromInt4='7'", missing},
        {"REAL", "'abc'", "castToReal1='-1'", std::nullopt, real},
        {"INT", "'abc'", "castToReal2='4'", std::nullopt, real},
        {"BLOB", "x'abcdef'", "blobMode='3'", "q83v"},
    };
    for (const auto& [type, value, attributes, cell, message] : casts) {
        SCOPED_TRACE(attributes);
        SqliteBench bench;
        bench.execute(QString("CREATE TABLE t(v %1); INSERT INTO t VALUES (%2)").arg(type, value));
        const RunResult result = bench.read("SELECT v FROM t", attributes);
        EXPECT_EQ(result.failed(), !cell);
        EXPECT_EQ(result.table.rows, cell ? std::vector<Row>{{*cell}} : std::vector<Row>{});
        EXPECT_EQ(cell ? result.warnings() : result.errors(), message);
    }

    // No journal mode is set, and none restored.
    SqliteBench bench;
    bench.execute("PRAGMA journal_mode = WAL; CREATE TABLE t(v); INSERT INTO t VALUES (1)");
    const RunResult read = bench.read("SELECT v FROM t", "openMode='1' lockingMode='7'");
    EXPECT_TRUE(read.succeeded()) << read.all();
    const RunResult written =
        bench.run(bench.writer("dataBaseMode='1' tableMode='4' lockingMode='9'"), {Table{{"v:K"}, {{2}}}});
    EXPECT_TRUE(written.succeeded()) << written.all();
    EXPECT_EQ(bench.query("PRAGMA journal_mode; SELECT v FROM t"), "wal");
    EXPECT_EQ(bench.query("SELECT v FROM t"), "1; 2");

    // No file is replaced, and no table dropped, emptied or made.
    const RunResult kept = bench.run(bench.writer("dataBaseMode='2' tableMode='6'"), {Table{{"v:K"}, {{3}}}});
    EXPECT_TRUE(kept.succeeded()) << kept.all();
    EXPECT_EQ(bench.query("SELECT v FROM t"), "1; 2; 3");
    const RunResult none = bench.run(
        "<writeSQLite fileName='a.db' table='u' dataBaseMode='1' tableMode='-1'/>", {Table{{"v"}, {{"x"}}}});
    EXPECT_THAT(none.errors(), Has("no such table: u"));

    // No limit below 0, as at 0.
    const RunResult script = bench.read(
        "", "mode='1' nMaxRunJS='-1'",
        "<javascript>function getSQL(i) { return i &lt; 3 ? 'select ' + i + ' as v' : ''; }</javascript>");
    EXPECT_EQ(script.table.column("v"), (Row{"0", "1", "2"}));
}

TEST(Settings, TheHeapLimitIsRaisedAndNeverLowered)
{
    SqliteBench bench;
    bench.read("select 1", "memMax='5000'");
    bench.run(bench.writer("memMax='200'"), {Table{}});
    EXPECT_EQ(sqlite3_soft_heap_limit64(-1), 5000LL << 20);
}

} // namespace
