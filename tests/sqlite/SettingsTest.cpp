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
    for (const QString attribute : {"mode='4'", "openMode='-1'", "lockingMode='3'", "castModeInt='3'",
                                    "castToReal2='4'", "floatToString='%s'", "floatToString='%f%f'"}) {
        const RunResult result = SqliteBench().read("select 1", attribute);
        EXPECT_TRUE(result.failed());
        EXPECT_THAT(result.errors(), Has('\'' + attribute.section('=', 0, 0) + '\''));
    }
    for (const QString attribute :
         {"operation='4'", "dataBaseMode='2'", "tableMode='6'", "lockingMode='-1'", "commitInterval='0'"}) {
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

TEST(Settings, TheHeapLimitIsRaisedAndNeverLowered)
{
    SqliteBench bench;
    bench.read("select 1", "memMax='5000'");
    bench.run(bench.writer("memMax='200'"), {Table{}});
    EXPECT_EQ(sqlite3_soft_heap_limit64(-1), 5000LL << 20);
}

} // namespace
