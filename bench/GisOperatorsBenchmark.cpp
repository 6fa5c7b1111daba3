// The GIS row operators, joinGIS and ConcaveHull, fed by a source that costs next to nothing.

#include "GisRows.h"

#include "gis/GeometryCells.h"
#include "gis/WorkDatabase.h"
#include "host/GraphRun.h"

#include <cmath>
#include <random>

namespace {

/// A work database as the actions set it up, with one statement.
struct BareQuery {
    // The order matters: setUp may make the tables that sql names, and a statement can only be
    // prepared once its tables exist.
    explicit BareQuery(const QString& sql, const QString& setUp = {})
    {
        require(isSpatialiteAvailable() && database.open() == SQLITE_OK &&
                    execSqlite(database.get(), "select InitSpatialMetadata(1);" + setUp) == SQLITE_OK &&
                    prepareSqlite(statement, database.get(), sql) == SQLITE_OK,
                "failed: " + sql);
    }

    /// Column 0, valid until the next call.
    QByteArray operator()(const QByteArray& blob)
    {
        sqlite3_stmt* query = statement.get();
        // Reset here and not after the step, because a reset would end the life of the column's
        // bytes that the caller still reads.
        sqlite3_reset(query);
        // SQLite makes no copy of a static blob, so the caller's bytes must last through the step
        // below.
        sqlite3_bind_blob(query, 1, blob.constData(), blob.size(), SQLITE_STATIC);
        // The condition is tested outside require(), so that the message is not built for each row
        // of a timed loop.
        if (sqlite3_step(query) != SQLITE_ROW)
            require(false, sqlite3_errmsg(database.get()));
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, 0));
        return QByteArray::fromRawData(bytes, sqlite3_column_bytes(query, 0));
    }

    // Declared before the statement, so that it is destroyed after it.
    WorkDatabase database;
    SqliteStatement statement;
};

QByteArray blobOf(const QString& wkt)
{
    // One database serves all calls, so the spatial metadata is set up only once.
    static BareQuery parse("select GeomFromText(cast(?1 as text),4326)");
    const QByteArray blob = parse(wkt.toLatin1());
    // A deep copy, since the bytes that parse() returns are gone at its next call.
    return {blob.constData(), blob.size()};
}

/// A polygon of 32 corners, a different one for each number.
QString starWkt(int number)
{
    QStringList corners;
    for (int i = 0; i <= 32; ++i) {
        // Corner 32 has the angle and radius of corner 0, which closes the ring as a polygon
        // needs. The radii alternate, so the outline is a star. Number 250 has its centre at 5,
        // 0.02, and its first corner at 5.45, 0.02.
        const double angle = i % 32 * M_PI / 16, radius = i % 2 ? 0.5 : 0.45;
        corners << QString("%1 %2")
                       .arg(number % 100 * 0.1 + radius * std::cos(angle))
                       .arg(number / 100 * 0.01 + radius * std::sin(angle));
    }
    return "POLYGON((" + corners.join(',') + "))";
}

const Benchmark rowOperators("gis row operators", [] {
    const struct {
        const char* element;
        const char* sql;
        int rowCount;
    } operators[] = {
        {"ExpandGIS distance='0.1'", "select CastToMulti(ST_Buffer(?001,0.1,5))", 10000},
        {"SimplifyGIS", "select CastToMulti(ST_Simplify(?001,0.03))", 100000},
        {"reprojectGIS SRIDDestination='3857'", "select transform(gg,3857) as pp from (select (?001) as gg)",
         50000},
        {"ConvertGIS geometryFormatDest='2'", "select AsWKT(?001)", 50000},
        {"GeometryInfo",
         "select ST_GeometryType(gg),ST_NPoints(gg),ST_IsValid(gg),ST_NRings(gg),NumGeometries(gg),ST_SRID(gg),"
         "ST_Dimension(gg),ST_NDims(gg),ST_Is3D(gg),ST_IsEmpty(gg),ST_IsSimple(gg) from (select ?001 as gg)",
         50000},
    };
    for (const auto& op : operators) {
        std::vector<QByteArray> blobs;
        Texts input;
        for (int i = 0; i < op.rowCount; ++i) {
            // Only the first 1,000 polygons are parsed. Later rows repeat them, so row 2345 has
            // the blob of row 345, and the copies share their bytes.
            blobs.push_back(i < 1000 ? blobOf(starWkt(i)) : blobs[i % 1000]);
            input.add("", blobs.back().toBase64());
        }
        const QString element = op.element;
        // The query is built within the timed loop, because runAction() also starts from a new
        // workbench each time.
        const auto bare = [&] {
            BareQuery query(op.sql);
            for (const QByteArray& blob : blobs)
                query(blob);
        };
        report({.name = QString("%1, %2k polygons").arg(element.section(' ', 0, 0)).arg(op.rowCount / 1000),
                .times = compare([&] { runAction('<' + element + "/>", {&input}, blobs.size()); }, bare),
                .target = 1.2});
    }
});

const Benchmark rowOperatorMemory("gis row operator memory", [] {
    // The row counts are a factor of 50 apart, which shows whether the peak grows with the number
    // of rows.
    for (int rowCount : {10000, 500000}) {
        const QString graph = "<Graph><Actions><readSQLite id='1' fileName=':memory:'><sql>"
                              "with n(i) as (select 1 union all select i+1 from n limit %1) "
                              "select 'LINESTRING(0 0,1 '||i||',2 0)' as Geometry from n</sql></readSQLite>"
                              "<SimplifyGIS id='2' geometryFormat='2'/><ConvertGIS id='3'/></Actions>"
                              "<Wire from='1' to='2'/><Wire from='2' to='3'/></Graph>";
        report({.name = QString("SimplifyGIS + ConvertGIS, %1k lines").arg(rowCount / 1000),
                .peakMiB = peakMemoryOfHost(Workbench(), graph.arg(rowCount))});
    }
});

// Each point is the middle of a unit square and so lies in exactly one of the 250 x 200 = 50,000
// squares: "37.5 120.5" falls in "37 120 38 121". That is why the join must give one row for each
// point.
const Benchmark join("gis join", [] {
    constexpr int columns = 250, rows = 200, pointCount = 200000;
    std::mt19937 random(1);
    Texts points, inOrder, shuffled;
    for (int i = 0; i < pointCount; ++i)
        points.add("", QString("%1.5 %2.5").arg(random() % rows).arg(random() % columns));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            inOrder.add("square", QString("%1 %2 %3 %4").arg(y).arg(x).arg(y + 1).arg(x + 1));
    shuffled.rows = inOrder.rows;
    // Both inputs hold the same squares, so the ratio shows what the order of B costs. The join in
    // order stands in for the bare loop.
    std::ranges::shuffle(shuffled.rows, random);

    const auto joinWith = [&](const Texts& b) {
        runAction("<joinGIS joinColA='Geometry' joinColB='Geometry' geometryB='1'/>", {&points, &b},
                  pointCount);
    };
    report({.name = "joinGIS, 200k x 50k, B shuffled / in order",
            .times = compare([&] { joinWith(shuffled); }, [&] { joinWith(inOrder); }, {.count = 3}),
            .target = 2});
});

const Benchmark hulls("gis hulls", [] {
    constexpr int groupCount = 20000, groupSize = 10;
    std::mt19937 random(1);
    Texts input;
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < groupCount * groupSize; ++i) {
        const auto [x, y] = points.emplace_back(random() % 90, random() % 90);
        // The text has y before x, while MakePoint in the bare loop takes x first. Dividing by the
        // group size gives points 0 to 9 the id 0 and points 10 to 19 the id 1.
        input.add(QString::number(i / groupSize), QString("%1 %2").arg(y).arg(x));
    }
    const auto bare = [&] {
        // The set-up makes the table before the statements that use it are prepared, and opens a
        // transaction, so that the inserts are not committed one by one.
        BareQuery hull("SELECT ST_ConvexHull( ST_Collect(geometry)) FROM tmp_poly",
                       "create table tmp_poly(geometry blob); begin");
        SqliteStatement insert, clear;
        prepareSqlite(insert, hull.database.get(), "insert into tmp_poly values(MakePoint(?1,?2,4326))");
        prepareSqlite(clear, hull.database.get(), "delete from tmp_poly");
        for (std::size_t i = 0; i < points.size(); ++i) {
            sqlite3_bind_double(insert.get(), 1, points[i].first);
            sqlite3_bind_double(insert.get(), 2, points[i].second);
            sqlite3_step(insert.get());
            sqlite3_reset(insert.get());
            // Goes on to the hull only after the tenth point of a group, first at i = 9.
            if ((i + 1) % groupSize != 0)
                continue;
            // This statement has no parameter, so the empty blob has no effect on the result.
            if (hull({}).isEmpty())
                require(false, "no hull");
            // The call leaves the select on its row, so it is ended before the table that it reads
            // is emptied for the next group.
            sqlite3_reset(hull.statement.get());
            sqlite3_step(clear.get());
            sqlite3_reset(clear.get());
        }
    };
    const QString xml = "<ConcaveHull partition='id' checkSort='0'/>";
    report({.name = "ConcaveHull, 20k groups of 10 points",
            .times = compare([&] { runAction(xml, {&input}, groupCount); }, bare),
            .target = 1.2});
});

} // namespace
