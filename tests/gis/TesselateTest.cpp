/*
 * Runs the tesselateGIS action on small tables of points and compares its rows, warnings and
 * errors with expected ones. The expected cells come from withoutIndex, which works them out in
 * plain SpatiaLite SQL on a database of its own, so the main test holds the action against a
 * second, slower route. The remaining tests cover a single distinct point, malformed points, bad
 * settings or input, and an SQL error forced by a size limit.
 */
#include "GisFiles.h"

#include "gis/WorkDatabase.h"

#include <random>

namespace {

using Tesselate = GisFiles;

Table pointsOf(const Row& cells)
{
    // The table's size is read before each row is added, so the ids count from 0 and equal the row
    // numbers that the warnings name.
    Table table{{"id:K", "Points"}, {}};
    for (const Value& cell : cells)
        table.rows.push_back({int(table.rows.size()), cell});
    return table;
}

/// What trying every point against every cell gives.
Rows withoutIndex(const Table& points, const QString& geometry)
{
    WorkDatabase database;
    database.open();
    QString sql =
        "SELECT InitSpatialMetadata(1, 'NONE'), InsertEpsgSrid(4326); CREATE TABLE s(id, text, geometry);";
    // A point's text is latitude, then longitude: "50.5 4.25" becomes MakePoint(4.25, 50.5, 4326),
    // because x comes first there, while the text column keeps the order of the input.
    for (const Row& row : points.rows)
        sql += QString("INSERT INTO s VALUES(%1, '%2 %3', MakePoint(%3, %2, 4326));")
                   .arg(row[0].number())
                   .arg(row[1].text().section(' ', 0, 0), row[1].text().section(' ', 1));
    // The diagram is one multipolygon. ElementaryGeometries splits it into a row for each cell,
    // but works only on a registered geometry column, so RecoverGeometryColumn has to come before
    // it.
    sql +=
        "CREATE TABLE m AS SELECT ST_VoronojDiagram(ST_Collect(geometry), 0, .5) AS geometry FROM s;"
        "SELECT RecoverGeometryColumn('m', 'geometry', 4326, 'MULTIPOLYGON');"
        "CREATE TABLE sp AS SELECT geometry FROM ElementaryGeometries WHERE f_table_name = 'm' AND origin_rowid = 1";
    EXPECT_EQ(execSqlite(database.get(), sql), SQLITE_OK);
    SqliteStatement query;
    // SQLite keeps the tables of a CROSS JOIN in the order written. So s is the outer loop and the
    // rows follow the input, which the test compares in order.
    prepareSqlite(query, database.get(),
                  "SELECT id, text, hex(" + geometry +
                      ") FROM s CROSS JOIN sp WHERE ST_Intersects(sp.geometry, s.geometry)");
    Rows rows;
    while (sqlite3_step(query.get()) == SQLITE_ROW)
        rows.push_back(
            {sqlite3_column_int(query.get(), 0), sqliteColumnText(query.get(), 1),
             QString(QByteArray::fromHex(sqliteColumnText(query.get(), 2).toLatin1()).toBase64())});
    return rows;
}

TEST_F(Tesselate, GivesEachPointItsCellInTheOrderOfTheInput)
{
    // The fixed seed gives the same points on every run. They lie on a grid of 1/16 degree, from
    // 50 to 51.9375 and from 4 to 5.9375.
    std::mt19937 random(1);
    Row cells;
    for (int i = 0; i < 200; ++i)
        cells.push_back(QString("%1 %2").arg(50 + random() % 32 / 16.0).arg(4 + random() % 32 / 16.0));
    const Table points = pointsOf(cells);

    const RunResult whole = run("<tesselateGIS limited='0' geometryName='Cell'/>", {points});
    EXPECT_EQ(whole.table.columns, (QStringList{"id:K", "Points", "Cell"}));
    EXPECT_EQ(whole.table.rows.size(), 200u);
    EXPECT_EQ(whole.table.rows, withoutIndex(points, "sp.geometry"));
    // With limited and radius left out, each cell is cut to a circle of 0.1 around its point;
    // ncircle is the third argument of ST_Buffer.
    EXPECT_EQ(run("<tesselateGIS ncircle='3'/>", {points}).table.rows,
              withoutIndex(points, "Intersection(sp.geometry, ST_Buffer(s.geometry, 0.1, 3))"));
}

TEST_F(Tesselate, OneDistinctPointHasItsCircleOrNothing)
{
    // Both spellings give the same point. With one segment to a quarter, the circle of radius 2 is
    // a square with diagonals of 4, whose area is 4 * 4 / 2 = 8.
    const Table points = pointsOf({"50 4", "50;4"});
    RunResult result = run("<tesselateGIS radius='2' ncircle='1'/>", {points});
    EXPECT_EQ(evaluate(result.table.column("Geometry"), "round(Area(g), 6)"), (Row{"8.0", "8.0"}));
    EXPECT_EQ(result.all(), "");

    result = run("<tesselateGIS limited='0'/>", {points});
    EXPECT_EQ(result.table.column("Geometry"), Row(2));
    EXPECT_TRUE(result.succeeded() && result.hasWarning);
}

TEST_F(Tesselate, DropsMalformedPoints)
{
    // Rows 1 and 3 are dropped with a warning each, and the other rows keep their ids, 0 and 2.
    RunResult result = run("<tesselateGIS srid='0'/>", {pointsOf({"0 0", "here", "1 1", missing})});
    EXPECT_EQ(result.table.column("id"), (Row{0, 2})) << result.all();
    EXPECT_THAT(result.at(LogWarning),
                testing::ElementsAre(Has("TesselateGIS BIND error on row 1"), Has("on row 3")));

    result = run("<tesselateGIS/>", {pointsOf({"here"})});
    EXPECT_TRUE(result.succeeded() && result.table.rows.empty()) << result.all();
}

TEST_F(Tesselate, Failures)
{
    const Table points = pointsOf({"0 0", "1 1"});
    const struct {
        QString attributes;
        Input input;
        QString error;
    } cases[] = {
        {"points='where'", points, "Error: Cannot find column 'where' on pin 0."},
        {"radius='1) --'", points, "'radius'"},
        {"", {points, Ending::Failure}, ""},
        {"", pointsOf({"0 0", "1e-149 1e149"}), "the Voronoi diagram of these points cannot be computed"},
    };
    for (const auto& [attributes, input, error] : cases) {
        const RunResult result = run("<tesselateGIS " + attributes + "/>", {input});
        EXPECT_TRUE(result.failed() && result.table.rows.empty()) << attributes;
        EXPECT_THAT(result.errors(), Has(error));
    }
}

TEST_F(Tesselate, AnErrorInTheFinalQueryFailsTheRun)
{
    // In the connections that are opened from now on, a circle of many segments is too big.
    const auto limit = +[](sqlite3* database, char**, const sqlite3_api_routines*) {
        // With 1000 segments to a quarter, a circle has about 4000 points of 16 bytes, some 64,000
        // bytes against the 20,000 allowed here.
        sqlite3_limit(database, SQLITE_LIMIT_LENGTH, 20000);
        return SQLITE_OK;
    };
    // SQLite calls this for each connection that the process opens from now on, so it must be
    // reset after the run or later tests would inherit the limit.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(limit));
    const RunResult result = run("<tesselateGIS ncircle='1000'/>", {pointsOf({"0 0", "1 1"})});
    sqlite3_reset_auto_extension();
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.errors(), "Error SQLite: String or BLOB exceeds size limit");
}

} // namespace
