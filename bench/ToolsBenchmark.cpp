// The whole host against the program that a user would otherwise pick for the same job, start-up included.

#include "Benchmark.h"

#include "support/Databases.h"
#include "support/Programs.h"

namespace {

// Runs the host as a process of its own and races it by the wall clock against sqlite3, isql,
// ogr2ogr and a spatial join in SQL. Both sides are shell commands in the bench's directory, made
// by `host` and `shell`, and they share the input files that lie there. Making such a command does
// not run it: the inputs are made by calling it at once, while `race` passes it on to be timed.
// The conversions also have the host's peak memory taken at growing sizes.
const QString articles = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "SELECT i AS id, i * 0.37 AS price, 'article ' || i AS name, "
                         "(i % 80) || '.5 ' || (i % 170) || '.25' AS place FROM n";

/// Runs in the bench's directory, with the host as $0, and throws the output away.
Work shell(const Workbench& bench, const QString& command)
{
    // The braces put the output of each command in the line under the one redirection, and what
    // goes to the error output is left for the message. The line is built now and kept by value,
    // so the work does not need `command` later. Bash takes the argument after the line as $0.
    return [line = "cd " + bench.directory.path() + " && { " + command + "; } >/dev/null"] {
        const ProgramResult result = runProgram("bash", {"-c", line, hostProgram()});
        require(result.exitCode == 0, line + ": " + result.err);
    };
}

Work host(const Workbench& bench, const QString& graph, const QString& options = {})
{
    // The graph is written when the work is made, not when it runs. Every graph of a bench goes to
    // the same file, so a work must have had its runs before `host` is called again for that
    // bench.
    bench.writeFile("graph.xml", ("<Graph>" + graph + "</Graph>").toUtf8());
    return shell(bench, "\"$0\" run graph.xml " + options);
}

void race(const QString& name, const Work& ours, const Work& theirs, const Work& setUp = {},
          double target = 0)
{
    report({.name = name,
            .times = compare(ours, theirs, {.count = 3, .clock = Clock::Wall, .setUp = setUp}),
            .target = target});
}

const Benchmark sqlite("tools sqlite3", [] {
    const Workbench bench;
    // The columns of the first table have no declared type, those of the second have one.
    shell(bench, "sqlite3 in.sqlite \"CREATE TABLE t AS " + articles.arg(1000000) +
                     "; CREATE TABLE typed(id INTEGER, price REAL, name TEXT, place TEXT);"
                     " INSERT INTO typed SELECT * FROM t\"")();
    // The same rows are read from both tables, so the two results differ only by the declared
    // types.
    for (const auto& [table, name] : {std::pair{"t", "SQLite to CSV, 1M rows, against sqlite3"},
                                      {"typed", "SQLite to CSV, 1M typed rows, against sqlite3"}}) {
        const QString sql = QString("SELECT * FROM ") + table;
        race(name,
             host(bench,
                  "<Actions><readSQLite id='1' fileName='in.sqlite'><sql>" + sql +
                      "</sql></readSQLite></Actions>",
                  "--print 1"),
             shell(bench, "sqlite3 -csv in.sqlite '" + sql + "'"));
    }
});

const Benchmark isql("tools isql", [] {
    const Workbench bench;
    const PrivateServer server(Engine::PostgreSQL);
    TestDatabase db(server);
    // Only the %1 of `articles` is filled in: its other percent signs are followed by a space,
    // which `arg` leaves alone.
    db.execute("CREATE UNLOGGED TABLE t AS " + articles.arg(500000));
    const QString link = db.connectionString("UseDeclareFetch=1;Fetch=1000");
    race("PostgreSQL to CSV, 500k rows, against isql",
         host(bench,
              "<ODBCLinks><Link name='db' connectionString='" + link +
                  "'/></ODBCLinks><Actions><readODBC id='1' odbcname='db' rowSetBufferSize='1000'>"
                  "<sql>SELECT * FROM t</sql></readODBC></Actions>",
              "--print 1"),
         shell(bench, "echo 'SELECT * FROM t' | isql -k '" + link + "' -b -d, -q | tail -1 | grep ^500000,"));
});

/// in.shp, written by GDAL.
void writeShapefile(const Workbench& bench, int pointCount)
{
    // The coordinates are worked out from the id, as numbers: point 171 lies at x 1.25, y 11.5.
    // They stay within 0.25 to 169.25 and 0.5 to 79.5, which are valid degrees.
    const QString points = "SELECT id, price, name, (id % 170) + 0.25 AS x, (id % 80) + 0.5 AS y FROM (" +
                           articles.arg(pointCount) + ')';
    // Removes all of the last size's input first, the GeoPackage made from it included, as a
    // shapefile is several files of one name.
    shell(bench, "rm -f in.* && sqlite3 -csv -header :memory: \"" + points +
                     "\" > in.csv && ogr2ogr -a_srs EPSG:4326 -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y "
                     "-oo AUTODETECT_TYPE=YES in.shp in.csv")();
}

const QString shapefileToGeoPackage = "<Actions><loadShape id='1' fileName='in.shp'/>"
                                      "<saveShapeGIS id='2' fileName='out.gpkg' outputMode='2'/>"
                                      "</Actions><Wire from='1' to='2'/>";

/// in.gpkg, written by GDAL from in.shp: the table "in", with the geometry column "geom".
const QString geoPackageToShapefile = "<Actions><loadGeoPkg id='1' fileName='in.gpkg' tableName='in'/>"
                                      "<saveShapeGIS id='2' fileName='out.shp' geometryCol='geom'/>"
                                      "</Actions><Wire from='1' to='2'/>";

const Benchmark ogr2ogr("tools ogr2ogr", [] {
    const Workbench bench;
    // The largest file only shows that the memory does not grow.
    for (int count : {100000, 1000000, 2000000, 4000000}) {
        writeShapefile(bench, count);
        // Must follow `writeShapefile`, whose points it converts, so that both directions work on
        // the same data.
        shell(bench, "rm -f in.gpkg && ogr2ogr -lco SPATIAL_INDEX=NO in.gpkg in.shp")();
        // 100000 becomes "100k" and 2000000 becomes "2M".
        const QString points =
            count < 1000000 ? QString("%1k").arg(count / 1000) : QString("%1M").arg(count / 1000000);
        // At 4,000,000 points there is no race, only the two measures of memory below.
        if (count <= 2000000) {
            race("shapefile to GeoPackage, " + points + " points, against ogr2ogr",
                 host(bench, shapefileToGeoPackage),
                 shell(bench, "ogr2ogr -lco SPATIAL_INDEX=NO out.gpkg in.shp"),
                 shell(bench, "rm -f out.gpkg"));
            // The set-up removes out.* here, not one file, because the output is a shapefile with
            // its companions.
            race("GeoPackage to shapefile, " + points + " points, against ogr2ogr",
                 host(bench, geoPackageToShapefile), shell(bench, "ogr2ogr out.shp in.gpkg"),
                 shell(bench, "rm -f out.*"), 1.2);
        }
        report({.name = "shapefile to GeoPackage, " + points + " points",
                .peakMiB = peakMemoryOfHost(bench, "<Graph>" + shapefileToGeoPackage + "</Graph>")});
        report({.name = "GeoPackage to shapefile, " + points + " points",
                .peakMiB = peakMemoryOfHost(bench, "<Graph>" + geoPackageToShapefile + "</Graph>")});
    }
});

/// Table a holds points, b the squares of a grid, in rows; both as WKT.
void writeWktTables(const Workbench& bench, int pointCount, int columns, int rows)
{
    // Counts from 0 to one less than the number given.
    const QString numbers =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) ";
    // The coordinates of a point are whole thousandths plus 0.0005, so none lies on an edge of the
    // grid and each falls in exactly one square. With 100 columns, x runs from 0.0005 to 99.9995.
    // Square i has its lower corner at the remainder and the whole quotient of i by the columns:
    // number 205 of 100 columns spans x 5 to 6 and y 2 to 3.
    shell(bench,
          "rm -f wkt.sqlite && sqlite3 wkt.sqlite \"BEGIN; CREATE TABLE a AS " + numbers.arg(pointCount) +
              QString("SELECT i AS id, 'POINT(' || ((abs(random()) % %1) / 1000.0 + 0.0005) || ' ' || "
                      "((abs(random()) % %2) / 1000.0 + 0.0005) || ')' AS wkt FROM n; ")
                  .arg(columns * 1000)
                  .arg(rows * 1000) +
              "CREATE TABLE b AS " + numbers.arg(columns * rows) +
              QString("SELECT i AS id, printf('POLYGON((%d %d,%d %d,%d %d,%d %d,%d %d))', x, y, x + 1, y, "
                      "x + 1, y + 1, x, y + 1, x, y) AS wkt FROM (SELECT i, i % %1 AS x, i / %1 AS y "
                      "FROM n); COMMIT\"")
                  .arg(columns))();
}

const Benchmark spatialJoin("tools sqlite3 spatial join", [] {
    const Workbench bench;
    const QString read =
        "<readSQLite id='%1' fileName='wkt.sqlite'><sql>SELECT id, wkt FROM %2</sql></readSQLite>";
    // Made once for both sizes: the graph names only wkt.sqlite, which is opened when the work
    // runs.
    const Work ours = host(bench,
                           "<Actions>" + read.arg(1).arg('a') + read.arg(2).arg('b') +
                               "<joinGIS id='3' joinColA='wkt' joinColB='wkt' geometryA='2' geometryB='2'/>"
                               "</Actions><Wire from='1' to='3'/><Wire from='2' to='3' pin='1'/>",
                           "--print 3");
    // Through SpatiaLite's R-tree, with each point read once.
    const Work theirs = shell(
        bench,
        "sqlite3 -csv :memory: \"SELECT load_extension('mod_spatialite'); SELECT InitSpatialMetadata(1); "
        "ATTACH 'wkt.sqlite' AS f; CREATE TABLE sq(id INTEGER); "
        "SELECT AddGeometryColumn('sq', 'geometry', 4326, 'POLYGON', 'XY'); "
        "INSERT INTO sq SELECT id, GeomFromText(wkt, 4326) FROM f.b; SELECT CreateSpatialIndex('sq', 'geometry'); "
        "CREATE TABLE p AS SELECT id, wkt, GeomFromText(wkt, 4326) AS g FROM f.a; "
        "SELECT p.id, p.wkt, s.id FROM p, sq s WHERE s.rowid IN (SELECT pkid FROM idx_sq_geometry WHERE "
        "xmin <= MbrMaxX(p.g) AND xmax >= MbrMinX(p.g) AND ymin <= MbrMaxY(p.g) AND ymax >= MbrMinY(p.g)) "
        "AND ST_Intersects(s.geometry, p.g) = 1\"");
    // The grids have 100 by 100 and 250 by 200 squares, named 10k and 50k in the results.
    for (const auto& [points, columns, rows, target] :
         {std::tuple(100000, 100, 100, 1.5), std::tuple(200000, 250, 200, 0.0)}) {
        // Replaces the tables that both sides read, so it must come before the race of its size.
        writeWktTables(bench, points, columns, rows);
        race(QString("joinGIS, %1k points in %2k squares, against sqlite3")
                 .arg(points / 1000)
                 .arg(columns * rows / 1000),
             ours, theirs, {}, target);
    }
});

} // namespace
