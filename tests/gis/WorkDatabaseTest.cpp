/*
 * Tests how SpatiaLite gets loaded and how the SQLite work database behaves. The loader tests
 * offer libraries that do not fit, load from two threads at once, and start the host program with
 * a wrong library placed before the system's. The fixture opens a private database for each
 * further test, which runs statements, registers geometry columns or fills a table beyond the
 * cache, and its workbench gathers the logged lines that the tests compare.
 */
#include "gis/WorkDatabase.h"

#include "common/SqlText.h"
#include "support/Programs.h"
#include "support/Workbench.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(SpatialiteLoader, SkipsWhatIsNotSpatialiteAndTriesAgain)
{
    SpatialiteApi api;
    // The first name cannot be opened, and the second is SQLite itself, which lacks SpatiaLite's
    // functions. Neither may leave the api half filled, since the same object is loaded again
    // below.
    loadSpatialite(api, {"no such library", "libsqlite3.so.0"});
    EXPECT_FALSE(isSpatialiteLoaded(api));

    const auto load = [&] {
        loadSpatialite(api, QStringList{"libsqlite3.so.0"} + spatialiteLibraryCandidates());
    };
    // Both threads load into the same api, which must be complete when this thread's call returns,
    // whichever came first. The jthread is declared after api and load, so it is joined before
    // they go.
    std::jthread other(load);
    load();
    EXPECT_TRUE(isSpatialiteLoaded(api));
    EXPECT_TRUE(api.load_shapefile && api.dump_shapefile && api.gaiaSpatialite2GPKG &&
                api.gaiaGPKG2Spatialite);
}

TEST(SpatialiteLoader, ARunWithoutTheLibraryIsRefused)
{
    // Another library under its name hides the system's.
    const Workbench bench;
    Dl_info other;
    // Looks up which file holds sqlite3_step in this process, to have a real library that is not
    // SpatiaLite. The link gives it SpatiaLite's file name, and LD_LIBRARY_PATH has the host
    // program find it before the system's.
    ASSERT_TRUE(dladdr(dlsym(RTLD_DEFAULT, "sqlite3_step"), &other));
    ASSERT_TRUE(QFile::link(other.dli_fname, bench.path("libspatialite.so.7")));
    bench.writeFile("graph.xml", "<Graph><Actions><ExpandGIS id='1'/></Actions></Graph>");

    const ProgramResult host = runProgram(
        "env", {"LD_LIBRARY_PATH=" + bench.directory.path(), hostProgram(), "run", bench.path("graph.xml")});
    EXPECT_EQ(host.exitCode, 1);
    EXPECT_THAT(host.err, Has("ERROR: Cannot load/find Spatialite engine:\nI am searching for '" +
                              spatialiteLibraryPath() + "'.\nPlease install (or update)"));
}

class WorkDatabaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test's body, so no test goes on
        // without SpatiaLite or an open database.
        ASSERT_TRUE(isSpatialiteAvailable());
        ASSERT_EQ(database.openPrivate(), SQLITE_OK);
    }

    /// Makes a table of these geometries, and returns the type and SRID that it gets registered with.
    QString registered(const QString& table, const QStringList& wkts, int kind, bool debug)
    {
        execSqlite(database.get(), "create table " + sqlIdentifier(table) + "(geometry blob)");
        // For a text that it cannot parse, GeomFromText gives NULL, so "unparsable" adds a row
        // without a geometry.
        for (const QString& wkt : wkts)
            execSqlite(database.get(),
                       "insert into " + sqlIdentifier(table) + " values(GeomFromText('" + wkt + "',31370))");
        // A true result means failure. A column that was merely left alone returns false and shows
        // up below as "unregistered".
        if (makeGeometryColumn("Test", database.get(), false, debug, {}, kind, table))
            return "failed";
        SqliteStatement query;
        prepareSqlite(query, database.get(),
                      "select geometry_type||' '||srid from geometry_columns where f_table_name=" +
                          sqlLiteral(table));
        return sqlite3_step(query.get()) == SQLITE_ROW ? sqliteColumnText(query.get(), 0) : "unregistered";
    }

    Workbench bench;
    WorkDatabase database;
};

TEST_F(WorkDatabaseTest, RunsOneStatementAndLogsItsValues)
{
    int last = 0;
    // Only the first statement runs, or "nonsense" would fail the call. The last integer among the
    // values is 7, and it stays in last although a real number, a null and a text follow it. In
    // the log, 1.23456789 is cut to six significant digits.
    EXPECT_EQ(execSpatialSql(database.get(), "values (5),(7),(1.23456789),(null),('é'); nonsense", "L", true,
                             &last),
              0);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(bench.logged.at(LogDetail), QStringList({"L:5", "L:7", "L:1.23457", "L:NULL", "L:é"}));

    execSqlite(database.get(), "create table t(a not null)");
    // A statement that fails while it runs returns SQLite's own code. A text that holds no
    // statement, or that does not parse, returns 1.
    EXPECT_EQ(execSpatialSql(database.get(), "insert into t values(null)", "L", false), SQLITE_CONSTRAINT);
    EXPECT_EQ(execSpatialSql(database.get(), "-- nothing", "L", false), 1);
    EXPECT_EQ(execSpatialSql(database.get(), "nonsense", "L", false), 1);
    EXPECT_TRUE(makeGeometryColumn("L", database.get(), true, false, "insert into t values(null)", 0));
    // The two inserts that break the constraint add no SQLite message here. The second shows up
    // only through the last line, which makeGeometryColumn adds.
    EXPECT_EQ(bench.logged.errors(), "Error SQLite: the statement is empty\n"
                                     "Error SQLite: SQL error or missing database\n"
                                     "Could not Make Geometry Column (4)");
}

TEST_F(WorkDatabaseTest, RegistersAnyOneTypeOfGeometry)
{
    ASSERT_EQ(execSqlite(database.get(), "select InitSpatialMetadata(1)"), SQLITE_OK);
    // The expected text is the geometry type and the SRID: 1 is a point, 2 a linestring, 6 a
    // multipolygon, 7 a collection, and Z adds 1000, so a polygon (3) with Z is 1003. Rows without
    // a geometry do not count towards the type, but a table with nothing else stays unregistered,
    // and two types in one table fail.
    const struct {
        QStringList wkts;
        int kind;
        QString expected;
    } cases[] = {
        {{"POINT(1 2)"}, 0, "1 31370"},
        {{"POINT(1 2)"}, 1, "unregistered"},
        {{"POINT(1 2)"}, 2, "1 31370"},
        {{"unparsable", "MULTIPOLYGON(((0 0,1 0,1 1,0 0)))"}, 4, "6 31370"},
        {{"LINESTRING(0 0,1 1)"}, 4, "2 31370"},
        {{"POLYGON Z((0 0 1,1 0 1,1 1 1,0 0 1))"}, 4, "1003 31370"},
        {{"GEOMETRYCOLLECTION(POINT(1 2),LINESTRING(0 0,1 1))"}, 4, "7 31370"},
        {{"unparsable"}, 4, "unregistered"},
        {{"POINT(1 2)", "LINESTRING(0 0,1 1)"}, 4, "failed"},
    };
    int number = 0;
    // Every case must end the same with and without debug output.
    for (bool debug : {false, true})
        for (const auto& [wkts, kind, expected] : cases) {
            // The spaces need quoting, and the number stands at the end, so a name that got cut
            // short would clash with an earlier table.
            const QString table = "long name " + QString(300, 'x') + QString::number(++number);
            EXPECT_EQ(registered(table, wkts, kind, debug), expected) << wkts.join(',') << debug;
        }
    // SpatiaLite takes no name with a quote, but the statement that asks it is sound.
    EXPECT_EQ(registered("it's \"odd\"", {"POINT(1 2)"}, 4, false), "failed");
    EXPECT_THAT(
        bench.logged.at(LogError),
        testing::Each(Has("Cannot RecoverGeometryColumn(unsupported geometry type?): its geometries have "
                          "the types ")));
}

/// The temporary files of SQLite that this process holds open, as their links show them.
QStringList openTemporaryFiles()
{
    QStringList files;
    // QDir::System keeps links in the list whose target does not exist, as is the case for a file
    // that was deleted while open.
    for (const QFileInfo& link : QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System)) {
        // readlink writes no terminating null, so the buffer starts zeroed and its last byte is
        // held back. SQLite begins the names of its temporary files with "etilqs_".
        char target[4096] = {};
        if (readlink(link.filePath().toUtf8(), target, sizeof target - 1) > 0 && strstr(target, "etilqs_"))
            files << target;
    }
    return files;
}

TEST_F(WorkDatabaseTest, SpillsIntoADeletedFileOnceLarge)
{
    constexpr int rowCount = 12000, rowBytes = 4000; // about 46 MiB, beyond the cache
    ASSERT_EQ(
        execSqlite(database.get(), QString("create table t(b); with n(i) as (select 1 union all select "
                                           "i+1 from n limit %1) insert into t select randomblob(%2) from n")
                                       .arg(rowCount)
                                       .arg(rowBytes)),
        SQLITE_OK);
    // Adding up the lengths reads the whole table again, including the pages that had left the
    // cache: 12000 * 4000 = 48,000,000 bytes.
    EXPECT_EQ(selectInteger(database.get(), "select sum(length(b)) from t"), qint64(rowCount) * rowBytes);
    int cacheBytes = 0, highest = 0;
    sqlite3_db_status(database.get(), SQLITE_DBSTATUS_CACHE_USED, &cacheBytes, &highest, 0);
    // The connection may use 1 MiB more than the configured cache, but not the size of the table.
    EXPECT_LT(cacheBytes, (WorkDatabase::cacheKiB + 1024) * 1024);
    // Deleted at once, the file is left behind by no end of the run.
    const QStringList files = openTemporaryFiles();
    // Without this check the loop below would also pass when nothing had been spilled.
    EXPECT_FALSE(files.isEmpty());
    // Linux adds " (deleted)" to the link of an open file whose name is gone.
    for (const QString& file : files)
        EXPECT_TRUE(file.endsWith(" (deleted)")) << file.toStdString();
    database.close();
    EXPECT_EQ(openTemporaryFiles(), QStringList());
}

} // namespace
