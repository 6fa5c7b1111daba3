/*
 * Copies the features of one table out of each GeoPackage into the loader's database. importFile
 * opens the file read-only on a connection of its own, lets findLayer take the SRID and the
 * geometry column from the file's metadata tables, and then hands a select over the table to
 * importFeatures. The lookup has to come first, as importFeatures is given the name of the
 * geometry column. An empty text stands for success; anything else is the error message.
 */
#include "gis/ActionLoadGeoPkg.h"

#include "common/FilePatterns.h"
#include "common/SqlText.h"
#include "gis/files/GeoPackageImport.h"
#include "gis/files/LockedFiles.h"

namespace {

const CatalogueEntry catalogueEntry{
    .name = "loadGeoPkg",
    .create = makeAction<ActionLoadGeoPkg>,
    .toolTip = "Load Geo Package (.gpkg) files",
    .helpPage = "5_10_8_load_shape",
    .icon = "readGpgk.svg",
    .tags = {"Uncommon"},
    .keywords = {"input", "load", "gis", "gpkg", "geometry", "shape", "point", "coordinate"},
    .fileTypes = {"gpkg"},
};

QString couldNotLoad(int number, const QString& file, const QString& reason)
{
    // The arguments are filled in together, in one pass, so a '%3' in the name of a file stays as
    // it is.
    return QString("loadGeoPackage Error(%1): could not load file '%2': %3")
        .arg(QString::number(number), file, reason);
}

QString cannotUnpack(const QString& file, const QString& reason)
{
    return QString("loadGeoPackage Error(1): cannot unpack geopackage file '%1': %2").arg(file, reason);
}

/// What a file is that cannot be one, such as a shapefile or an empty file: "; it is not a GeoPackage: ...".
QString notGeoPackage(sqlite3* file, const QString& path)
{
    // A damaged GeoPackage is still one.
    if (const int code = sqlite3_errcode(file); code != SQLITE_NOTADB && code != SQLITE_ERROR)
        return {};
    QString kind = kindOfFile(path);
    if (kind.contains("shapefile"))
        kind += ", which loadShape reads";
    else if (kind.contains("SQLite"))
        kind += " without the tables of one, which readSQLite reads";
    return "; it is not a GeoPackage" + (kind.isEmpty() ? QString() : ": " + kind);
}

} // namespace

ActionLoadGeoPkg::ActionLoadGeoPkg(XMLNode node, GlobalParameters* parameters)
    : GisFileLoader(catalogueEntry, node, parameters)
{
    attributes.add("allowError", allowError, false);
    attributes.add("fileNameCol", fileNameCol, "filePath");
    attributes.add("reprojection", reprojection, false);
    attributes.add("tableName", tableName, "tmp_poly");
    castSettings.declare(attributes);
}

QString ActionLoadGeoPkg::importFile(Layer& layer, sqlite3* database, const OneRow*)
{
    // SQLite would open a temporary database of its own.
    if (layer.fileName.isEmpty())
        return couldNotLoad(1, layer.fileName, unnamedFile());
    // The file's connection gets no SpatiaLite functions, which its views could call. A file that another
    // process is writing is waited for, as saveShapeGIS does.
    LockWait wait(*globalParameters);
    // Locals go in reverse order: the connection closes while `wait`, which is attached to it
    // below, still exists.
    SqliteDatabase file;
    if (const int code = openSqlite(file, layer.fileName, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)) {
        const QString problem = whyUnreadable(layer.fileName);
        return couldNotLoad(1, layer.fileName, problem.isEmpty() ? sqliteErrorText(code) : problem);
    }
    interruptWhenStopped(file.get(), globalParameters);
    wait.attach(file.get());
    if (const QString problem = findLayer(layer, file.get()); !problem.isEmpty())
        return problem;

    // Declared after the connection, so that it is finalized before the connection closes.
    SqliteStatement features;
    if (prepareSqlite(features, file.get(), "select * from " + sqlIdentifier(expandString(tableName))))
        return message(Problem::Selection, layer.fileName, {});
    layer.table = featureTable;
    const QString reason = importFeatures(database, features.get(), layer.geometryColumn);
    return reason.isEmpty() ? QString() : cannotUnpack(layer.fileName, reason);
}

// Fills in `srid` and `geometryColumn` from the table's entry in gpkg_geometry_columns, and leaves
// both alone on failure. Error 2 says that this list cannot be queried, error 3 that it has no
// entry for the table; only the latter adds the names that could be chosen.
QString ActionLoadGeoPkg::findLayer(Layer& layer, sqlite3* file) const
{
    const QString table = expandString(tableName);
    const auto notFound = [&](int number) {
        return QString("loadGeoPackage Error(%1): could not find table '%2' inside file '%3'.")
            .arg(QString::number(number), table, layer.fileName);
    };
    // For a table name that is not one of them.
    const auto tablesOf = [&] {
        SqliteStatement names;
        QStringList tables;
        if (prepareSqlite(names, file, "SELECT table_name FROM gpkg_geometry_columns ORDER BY 1") ==
            SQLITE_OK)
            while (sqlite3_step(names.get()) == SQLITE_ROW)
                tables.append(sqliteColumnText(names.get(), 0));
        return tables.isEmpty()
                   ? QString(" It has no table of features.")
                   : ' ' + namesOf(tables, "Its table of features is", "Its tables of features are") +
                         "; tableName chooses one.";
    };
    SqliteStatement query;
    // Preparing is enough, no row is read: it fails if the table is absent. SQLite reads a file
    // only when it needs the schema, so one that is no database may pass the opening and fail here
    // first.
    if (prepareSqlite(query, file, "SELECT srs_id FROM gpkg_spatial_ref_sys"))
        return cannotUnpack(layer.fileName, sqlite3_errmsg(file) + notGeoPackage(file, layer.fileName));
    if (prepareSqlite(query, file,
                      "SELECT srs_id, lower(column_name) FROM gpkg_geometry_columns where table_name=" +
                          sqlLiteral(table) + " COLLATE NOCASE limit 1"))
        return notFound(2);
    // SQLITE_DONE means that the query ran and found nothing. Other codes, as after a stop or for
    // a damaged page, say nothing about the table's name.
    if (const int code = sqlite3_step(query.get()); code != SQLITE_ROW)
        return code == SQLITE_DONE ? notFound(3) + tablesOf()
                                   : cannotUnpack(layer.fileName, sqlite3_errmsg(file));
    layer.srid = sqlite3_column_int(query.get(), 0);
    layer.geometryColumn = sqliteColumnText(query.get(), 1);
    return {};
}

QString ActionLoadGeoPkg::message(Problem problem, const QString& file, const QString& reason) const
{
    if (problem == Problem::Reprojection)
        return couldNotLoad(6, file, reason);
    if (problem == Problem::NoData)
        return QString("GeoPackage error(8): GeoPackage '%1' does not contains data?").arg(file);
    // %1 is the file though %2 comes first in the text. Problems without a branch above end here,
    // and their reason is dropped.
    return QString("loadGeoPackage Error(7): could not open table %2 in file '%1'.")
        .arg(file, sqlIdentifier(expandString(tableName)));
}
