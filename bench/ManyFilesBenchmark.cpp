// Readers of a pattern over a folder of many small files. The cost of a file must not grow with the number
// of others beside it: each line is against a loop through the bare API over the same files, and the two
// sizes of folder must give about the same ratio.

#include "Benchmark.h"

#include "gis/Spatialite.h"
#include "gis/WorkDatabase.h"
#include "gis/files/Shapefile.h"
#include "support/Programs.h"
#include "support/SasFiles.h"

#include <QDir>

#include <readstat.h>

namespace {

constexpr int rowsAFile = 10;
constexpr int folderSizes[] = {500, 5000};

/// The folder "n" + count, holding that many copies of the first file, named by their number.
QString fillFolder(const Workbench& bench, int count, const QString& suffixes, const Work& writeFirst)
{
    const QString folder = QString("n%1").arg(count);
    QDir(bench.directory.path()).mkpath(folder);
    writeFirst();
    for (int i = 1; i < count; ++i)
        for (const QString& suffix : suffixes.split(' '))
            require(QFile::copy(bench.path(folder + "/0" + suffix),
                                bench.path(QString("%1/%2%3").arg(folder).arg(i).arg(suffix))),
                    "cannot copy " + suffix);
    return folder;
}

/// The files of the folder with that suffix, as a reader lists them.
QStringList filesIn(const Workbench& bench, const QString& folder, const QString& suffix)
{
    const QDir directory(bench.path(folder));
    QStringList paths;
    for (const QString& name : directory.entryList({'*' + suffix}, QDir::Files, QDir::Name))
        paths.append(directory.filePath(name));
    return paths;
}

void readSasBare(const Workbench& bench, const QString& folder, int count)
{
    int valueCount = 0;
    for (const QString& path : filesIn(bench, folder, ".sas7bdat")) {
        readstat_parser_t* parser = readstat_parser_init();
        readstat_set_value_handler(parser,
                                   [](int, readstat_variable_t*, readstat_value_t, void* values) -> int {
                                       ++*static_cast<int*>(values);
                                       return READSTAT_HANDLER_OK;
                                   });
        readstat_parse_sas7bdat(parser, path.toUtf8(), &valueCount);
        readstat_parser_free(parser);
    }
    require(valueCount == count * rowsAFile * 2, "the bare pass missed values");
}

const Benchmark sasFiles("oledb sas many files", [] {
    const Workbench bench;
    for (const int count : folderSizes) {
        const QString folder = fillFolder(bench, count, ".sas7bdat", [&] {
            writeSasFile(bench.path(QString("n%1/0.sas7bdat").arg(count)), {"n:F", "name"}, rowsAFile,
                         [](int i) {
                             return Row{i, "row " + QString::number(i)};
                         });
        });
        const QString graph =
            "<Graph><Actions><readSAS id='1' fileName='" + folder + "/*.sas7bdat'/></Actions></Graph>";
        // A file costs a connection, a session and a thread for the parser, where the bare loop only parses.
        // Listing the folder for each file made 5,000 files 250 times as slow as the bare loop.
        report({.name = QString("readSAS, %1 files of 10 rows in one folder").arg(count),
                .times = compare([&] { runGraph(bench, graph); }, [&] { readSasBare(bench, folder, count); },
                                 {.count = 3}),
                .target = 12});
    }
});

/// What loadShape must do at the least: each file loaded by SpatiaLite into one work database, read, dropped.
void loadShapesBare(const Workbench& bench, const QString& folder, int count)
{
    WorkDatabase database;
    require(isSpatialiteAvailable() && database.open() == SQLITE_OK &&
                execSqlite(database.get(), "SELECT InitSpatialMetadata(1, 'NONE')") == SQLITE_OK,
            "no work database");
    int rowCount = 0;
    for (QString base : filesIn(bench, folder, ".shp")) {
        base.chop(4);
        SpatialiteMessage message{};
        int loaded = 0;
        require(spatialite.load_shapefile(database.get(), base.toUtf8(), "shapetable", "CP1252", 4326,
                                          "Geometry", 1, 0, 0, 0, &loaded, message.data()),
                message.data());
        SqliteStatement rows;
        prepareSqlite(rows, database.get(), "SELECT * FROM shapetable");
        while (sqlite3_step(rows.get()) == SQLITE_ROW)
            ++rowCount;
        rows.reset();
        execSqlite(database.get(), "SELECT DiscardGeometryColumn('shapetable', 'Geometry');"
                                   "DROP TABLE shapetable");
    }
    require(rowCount == count * rowsAFile, "the bare pass missed rows");
}

/// The points of a small file, for GDAL to write.
void writePointsCsv(const Workbench& bench)
{
    QStringList csv = {"WKT,n,name"};
    for (int i = 0; i < rowsAFile; ++i)
        csv.append(QString("POINT(%1 50),%1,row %1").arg(i));
    bench.writeFile("points.csv", csv.join('\n').toUtf8());
}

Work gdalWrite(const Workbench& bench, const QString& path, const QStringList& options = {})
{
    return [&bench, path, options] {
        const ProgramResult written = runProgram(
            "ogr2ogr",
            QStringList{bench.path(path), bench.path("points.csv"), "-oo", "KEEP_GEOM_COLUMNS=NO"} + options);
        require(written.exitCode == 0, written.err);
    };
}

const Benchmark shapefiles("gis many files", [] {
    const Workbench bench;
    writePointsCsv(bench);
    for (const int count : folderSizes) {
        const QString folder =
            fillFolder(bench, count, ".shp .shx .dbf", gdalWrite(bench, QString("n%1/0.shp").arg(count)));
        const QString graph =
            "<Graph><Actions><loadShape id='1' fileName='" + folder + "/*.shp'/></Actions></Graph>";
        report({.name = QString("loadShape, %1 files of 10 points in one folder").arg(count),
                .times = compare([&] { runGraph(bench, graph); },
                                 [&] { loadShapesBare(bench, folder, count); }, {.count = 3}),
                .target = 1.5});
    }
});

/// Each file opened and its table read through SQLite alone.
void readGeoPackagesBare(const Workbench& bench, const QString& folder, int count)
{
    int rowCount = 0;
    for (const QString& path : filesIn(bench, folder, ".gpkg")) {
        SqliteDatabase file;
        SqliteStatement rows;
        require(openSqlite(file, path, SQLITE_OPEN_READONLY) == SQLITE_OK &&
                    prepareSqlite(rows, file.get(), "SELECT * FROM layer") == SQLITE_OK,
                path);
        while (sqlite3_step(rows.get()) == SQLITE_ROW)
            ++rowCount;
    }
    require(rowCount == count * rowsAFile, "the bare pass missed rows");
}

const Benchmark geoPackages("gis many files geopackages", [] {
    const Workbench bench;
    writePointsCsv(bench);
    for (const int count : folderSizes) {
        const QString folder = fillFolder(bench, count, ".gpkg",
                                          gdalWrite(bench, QString("n%1/0.gpkg").arg(count),
                                                    {"-nln", "layer", "-lco", "SPATIAL_INDEX=NO"}));
        const QString graph = "<Graph><Actions><loadGeoPkg id='1' fileName='" + folder +
                              "/*.gpkg' tableName='layer'/></Actions></Graph>";
        // Each file is copied into the work database, checked and read from there.
        report({.name = QString("loadGeoPkg, %1 files of 10 points in one folder").arg(count),
                .times = compare([&] { runGraph(bench, graph); },
                                 [&] { readGeoPackagesBare(bench, folder, count); }, {.count = 3}),
                .target = 4});
    }
});

} // namespace
