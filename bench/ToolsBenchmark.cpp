// The whole host against the program that a user would otherwise pick for the same job, start-up included.

#include "Benchmark.h"

#include "support/Databases.h"
#include "support/Programs.h"

namespace {

const QString articles = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "SELECT i AS id, i * 0.37 AS price, 'article ' || i AS name, "
                         "(i % 80) || '.5 ' || (i % 170) || '.25' AS place FROM n";

/// Runs in the bench's directory, with the host as $0, and throws the output away.
Work shell(const Workbench& bench, const QString& command)
{
    return [line = "cd " + bench.directory.path() + " && { " + command + "; } >/dev/null"] {
        const ProgramResult result = runProgram("bash", {"-c", line, hostProgram()});
        require(result.exitCode == 0, line + ": " + result.err);
    };
}

Work host(const Workbench& bench, const QString& graph, const QString& options = {})
{
    bench.writeFile("graph.xml", ("<Graph>" + graph + "</Graph>").toUtf8());
    return shell(bench, "\"$0\" run graph.xml " + options);
}

void race(const QString& name, const Work& ours, const Work& theirs, const Work& setUp = {})
{
    report(
        {.name = name, .times = compare(ours, theirs, {.count = 3, .clock = Clock::Wall, .setUp = setUp})});
}

const Benchmark sqlite("tools sqlite3", [] {
    const Workbench bench;
    // The columns of the first table have no declared type, those of the second have one.
    shell(bench, "sqlite3 in.sqlite \"CREATE TABLE t AS " + articles.arg(1000000) +
                     "; CREATE TABLE typed(id INTEGER, price REAL, name TEXT, place TEXT);"
                     " INSERT INTO typed SELECT * FROM t\"")();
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

const Benchmark ogr2ogr("tools ogr2ogr", [] {
    const Workbench bench;
    const QString wire = "</Actions><Wire from='1' to='2'/>";
    host(bench, "<Actions><readSQLite id='1' fileName=':memory:'><sql>" +
                    articles.arg(100000).toHtmlEscaped() +
                    "</sql></readSQLite>"
                    "<saveShapeGIS id='2' fileName='in.shp' geometryCol='place' geometryFormat='0'/>" +
                    wire)();
    race("shapefile to GeoPackage, 100k points, against ogr2ogr",
         host(bench, "<Actions><loadShape id='1' fileName='in.shp'/>"
                     "<saveShapeGIS id='2' fileName='out.gpkg' outputMode='2'/>" +
                         wire),
         shell(bench, "ogr2ogr -lco SPATIAL_INDEX=NO out.gpkg in.shp"), shell(bench, "rm -f out.gpkg"));
});

} // namespace
