// The GIS row operators against one set-based statement of the same work in the sqlite3 shell, with
// SpatiaLite's extension module loaded. Both read the same geometries, as WKT or as blobs. And the start of a
// GIS run: the host with one row against the shell with one statement.

#include "GisRows.h"

#include "common/SqlText.h"
#include "common/SqliteHandles.h"
#include "gis/WorkDatabase.h"
#include "support/Programs.h"

#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int rowCount = 100000;

/// A polygon of 40 corners, or a point, a different one for each number.
QString wktOf(bool polygon, int number)
{
    const double x = number % 300 * 0.1, y = number / 300 * 0.01;
    if (!polygon)
        return QString("POINT(%1 %2)").arg(x).arg(y);
    QStringList corners;
    for (int i = 0; i <= 40; ++i) {
        const double angle = i % 40 * M_PI / 20, radius = i % 2 ? 0.05 : 0.045;
        corners << QString("%1 %2").arg(x + radius * std::cos(angle)).arg(y + radius * std::sin(angle));
    }
    return "POLYGON((" + corners.join(',') + "))";
}

/// The file that the shell reads: the table t, with the geometry g as WKT or as a blob, and a point x, y.
/// The texts that the action reads, the same geometries, as WKT or in Base64.
struct Geometries {
    Geometries(const Workbench& bench, bool polygons, bool wkt) : file(bench.path("peer.sqlite"))
    {
        texts.columns = QStringList{"id", "Geometry", "Point"};
        QFile::remove(file);
        WorkDatabase database;
        SqliteStatement insert, parse;
        std::vector<std::pair<QString, QString>> values;
        require(isSpatialiteAvailable() && database.open(file) == SQLITE_OK &&
                    execSqlite(database.get(), "create table t(g, x, y); begin") == SQLITE_OK &&
                    prepareSqlite(insert, database.get(), "insert into t values(?1, ?2, ?3)") == SQLITE_OK &&
                    prepareSqlite(parse, database.get(), "select GeomFromText(?1, 4326)") == SQLITE_OK,
                "cannot make " + file);
        for (int i = 0; i < rowCount; ++i) {
            const QByteArray text = wktOf(polygons, i).toLatin1();
            sqlite3_reset(parse.get());
            sqlite3_bind_text(parse.get(), 1, text.constData(), text.size(), SQLITE_STATIC);
            require(sqlite3_step(parse.get()) == SQLITE_ROW, "cannot parse " + text);
            const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(parse.get(), 0)),
                                  sqlite3_column_bytes(parse.get(), 0));
            const double x = i % 300 * 0.1 + 0.02, y = i / 300 * 0.01 + 0.1;
            sqlite3_reset(insert.get());
            if (wkt)
                sqlite3_bind_text(insert.get(), 1, text.constData(), text.size(), SQLITE_STATIC);
            else
                sqlite3_bind_blob(insert.get(), 1, blob.constData(), blob.size(), SQLITE_STATIC);
            sqlite3_bind_double(insert.get(), 2, x);
            sqlite3_bind_double(insert.get(), 3, y);
            require(sqlite3_step(insert.get()) == SQLITE_DONE, "cannot insert");
            values.push_back(
                {wkt ? QString(text) : QString(blob.toBase64()), QString("%1 %2").arg(y).arg(x)});
        }
        require(execSqlite(database.get(), "commit") == SQLITE_OK, "cannot commit");
        // The rows are made after the texts' scraps, which would otherwise be scattered among them.
        for (const auto& [geometry, point] : values)
            texts.add({"", geometry, point});
    }

    QString file;
    Texts texts;
};

/// The processor time that the shell reports for what each run of an action does too: setting up SpatiaLite
/// on a new connection (the library is loaded on another one first, as a process loads it once) in a new
/// private database, which reads the file's table, with the spatial tables where the action makes them; then
/// for the statement. What it prints is thrown away.
double shellTime(const QString& file, const QString& statement, bool spatialTables)
{
    QProcess shell;
    shell.start("sqlite3", QStringList{});
    shell.write((".load mod_spatialite\n.connection 1\n.open ''\n.output /dev/null\n.timer on\n"
                 "select load_extension('mod_spatialite');\nattach " +
                 sqlLiteral(file) + " as geometries;\n" +
                 (spatialTables ? "select InitSpatialMetadata(1);\n" : "") + statement + ";\n")
                    .toUtf8());
    shell.closeWriteChannel();
    require(shell.waitForFinished(-1) && shell.exitCode() == 0,
            "sqlite3: " + shell.readAllStandardError() + statement);
    const QString out = shell.readAllStandardOutput();
    double seconds = 0;
    int statements = 0;
    static const QRegularExpression time(R"(Run Time: real \S+ user (\S+) sys (\S+))");
    for (auto match = time.globalMatch(out); match.hasNext(); ++statements) {
        const QRegularExpressionMatch m = match.next();
        seconds += m.captured(1).toDouble() + m.captured(2).toDouble();
    }
    require(statements == 3 + spatialTables, "sqlite3 did not time its statements: " + out);
    return seconds;
}

const Benchmark againstShell("gis row operators against sqlite3", [] {
    const QString info =
        "ST_GeometryType(gg),ST_NPoints(gg),ST_IsValid(gg),ST_NRings(gg),NumGeometries(gg),"
        "ST_SRID(gg),ST_Dimension(gg),ST_NDims(gg),ST_Is3D(gg),ST_IsEmpty(gg),ST_IsSimple(gg)";
    // {G} is the geometry as the action makes it of a cell, {M} its multi form. The shell prints a blob's
    // bytes up to the first zero, which is a geometry's first byte, so a geometry is printed in hexadecimal,
    // as the action writes it in Base64 (this shell has no Base64). The shell reads the blobs as they are:
    // its only decoder of a text, SpatiaLite's CastToBlob(g,1), would take longer than most of the
    // statements. Only reprojectGIS needs the spatial tables, where SpatiaLite looks its SRIDs up.
    const struct {
        const char* element;
        QString statement;
        bool fromBlob = true, fromWkt = true, spatialTables = false;
    } operators[] = {
        {"ExpandGIS distance='0.01'", "select hex(CastToMulti(ST_Buffer({G},0.01,5))) from t"},
        {"SimplifyGIS", "select hex(CastToMulti(ST_Simplify({G},0.03))) from t"},
        {"reprojectGIS SRIDDestination='3857'", "select hex(transform({M},3857)) from t", true, true, true},
        {"ConvertGIS geometryFormatDest='2'", "select AsWKT({G}) from t", true, false},
        {"ConvertGIS geometryFormatDest='4'", "select hex({M}) from t", false, true},
        {"GeometryInfo", "select " + info + " from (select {M} as gg from t limit -1 offset 0)"},
        {"ClosestPoint pointCol='Point'",
         "select ST_X(c),ST_Y(c) from (select ST_ClosestPoint({G},MakePoint(x,y,4326)) as c from t limit -1 offset 0)"},
    };
    const Workbench bench;
    for (bool polygons : {false, true})
        for (bool wkt : {true, false}) {
            const Geometries geometries(bench, polygons, wkt);
            for (const auto& op : operators) {
                if (!(wkt ? op.fromWkt : op.fromBlob))
                    continue;
                const QString g = wkt ? "ST_GeomFromText(g,4326)" : "g";
                QString statement = op.statement;
                statement.replace("{M}", wkt ? "CastToMulti(" + g + ")" : g).replace("{G}", g);
                const QString element = QString("<%1 geometryFormat='%2'/>").arg(op.element).arg(wkt ? 2 : 4);
                Times times{INFINITY, INFINITY};
                for (int round = 0; round < 3; ++round) {
                    times.floor =
                        std::min(times.floor, shellTime(geometries.file, statement, op.spatialTables));
                    times.ours = std::min(
                        times.ours,
                        bestTime([&] { runAction(element, {&geometries.texts}, rowCount); }, {.count = 1}));
                }
                report({.name = QString("%1, 100k %2 in %3, against sqlite3")
                                    .arg(QString(op.element).section(' ', 0, 0),
                                         polygons ? "polygons" : "points", wkt ? "WKT" : "Base64"),
                        .times = times,
                        .target = 1.2});
            }
        }
});

/// Ten runs of a program, each of which must succeed.
Work tenRuns(const QString& program, const QStringList& arguments)
{
    return [=] {
        for (int i = 0; i < 10; ++i) {
            const ProgramResult result = runProgram(program, arguments);
            require(result.exitCode == 0 && !result.out.isEmpty(), program + ": " + result.err);
        }
    };
}

const Benchmark start("gis start against sqlite3", [] {
    const Workbench bench;
    const QString point = "POINT(4.35 50.85)",
                  buffer = "CastToMulti(ST_Buffer(ST_GeomFromText('%1',4326),0.5,5))";
    const QString reader =
        "<readSQLite id='1' fileName=':memory:'><sql>SELECT '" + point + "' AS Geometry</sql></readSQLite>";
    bench.writeFile("plain.xml", ("<Graph><Actions>" + reader + "</Actions></Graph>").toUtf8());
    bench.writeFile("gis.xml", ("<Graph><Actions>" + reader +
                                "<ExpandGIS id='2' geometryFormat='2' distance='0.5'/></Actions>"
                                "<Wire from='1' to='2'/></Graph>")
                                   .toUtf8());
    // Each prints its row. For the action, the shell loads the module and runs the action's statement.
    const auto shell = [&](const QString& sql, bool spatial) {
        return tenRuns("sqlite3",
                       QStringList{":memory:"} +
                           (spatial ? QStringList{"-cmd", ".load mod_spatialite"} : QStringList{}) +
                           QStringList{sql});
    };
    const Rounds rounds{.count = 5, .clock = Clock::Wall};
    report({.name = "readSQLite, one row, 10 runs, against sqlite3",
            .times = compare(tenRuns(hostProgram(), {"run", bench.path("plain.xml"), "--print", "1"}),
                             shell("select '" + point + "'", false), rounds)});
    report({.name = "ExpandGIS, one row, 10 runs, against sqlite3",
            .times = compare(tenRuns(hostProgram(), {"run", bench.path("gis.xml"), "--print", "2"}),
                             shell("select hex(" + buffer.arg(point) + ")", true), rounds),
            .target = 1.5});
});

} // namespace
