// joinGIS: table B goes into the work table "tmp_poly". Only its geometries and keys do; its other cells
// are kept beside the database, under the id.

#include "gis/JoinRun.h"
#include "gis/SpatialOrder.h"

namespace {

// Ids take parameter 1 and the geometry starts at 2. Its number of parameters varies with the
// format, so the nominal key comes after it.
constexpr int idParameter = 1;
constexpr int geometryParameter = 2;

int nominalParameter(int format)
{
    // For a format of four parameters, the geometry fills 2 to 5 and the key is number 6.
    return geometryParameter + parameterCount(format);
}

// An int8 primary key, unlike an "integer primary key", is no alias of the rowid. The rows can
// thus be renumbered in spatial order later while their ids stay.
QString createTableText(bool hasNominal, char nominalType)
{
    if (!hasNominal)
        return "create table tmp_poly(id int8 not null, geometry blob)";
    // The column types agree with what `bindNominal` binds: a double for 'F', an int64 for 'K' and
    // text for the rest.
    const char* type = nominalType == 'F' ? "double" : nominalType == 'K' ? "int8" : "text";
    return QString("create table tmp_poly(id int8 not null primary key, nominal %1, geometry blob)")
        .arg(type);
}

} // namespace

// Returns true when the load must not go on. A null `b` is an empty table: the loop is skipped,
// and the empty work table is still indexed, since the query needs its cache.
bool ActionJoinGIS::loadTableB(const OneRow* b)
{
    if (execSqlite(run->database.get(), createTableText(run->nominalIndexB >= 0, run->nominalType)))
        return failUnlessStopped("Could not init spatial metadata(2)");
    const auto execute = [&](const char* sql) {
        const int code = execSqlite(run->database.get(), sql);
        return code != SQLITE_OK && failUnlessStopped("Error SQLite: " + sqliteErrorText(code));
    };
    SqliteStatement insert;
    // In one transaction: the end of each walks every page that has changed since the database was made.
    if (prepareInsert(insert) || execute("BEGIN"))
        return true;
    for (qint64 rowIndex = 0; b; b = getNextRowFromInPin(1), ++rowIndex)
        if (insertRowOfB(insert.get(), *b, rowIndex))
            return true;
    // SQLite refuses to commit while a write statement is in progress, so the insert goes first. A
    // stopped run leaves before the commit and the indexing.
    insert.reset();
    if (!isRunning() || execute("COMMIT"))
        return true;
    return indexTableB();
}

bool ActionJoinGIS::prepareInsert(SqliteStatement& insert)
{
    if (!isGeometryFormat(geometryB))
        return failOnFormat(geometryB, everyFormat, "GIS error: geometry not yet supported", "geometryB");
    // `insertRowOfB` binds a user's statement by the same numbers as the built one: the id at 1,
    // the geometry from 2, then the key.
    if (userInsert)
        return prepare(insert, run->database, userInsertSQL, 1);
    const QString geometry = multiGeometrySql(geometryB, geometryParameter);
    const QString sql = run->nominalIndexB < 0
                            ? "INSERT INTO tmp_poly(id, geometry) VALUES(?001," + geometry + ')'
                            : "INSERT INTO tmp_poly(id, nominal, geometry) VALUES(?001," +
                                  sqlParameter(nominalParameter(geometryB)) + ',' + geometry + ')';
    logCommand(1, sql);
    return prepare(insert, run->database, sql);
}

// True ends the whole load; false goes on to the next row, even when this one was left out.
bool ActionJoinGIS::insertRowOfB(sqlite3_stmt* insert, const OneRow& b, qint64 rowIndex)
{
    // SQLite takes no new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(insert);
    // A row without its key is left out with no warning, and uses up no id.
    if (run->bindNominal(insert, nominalParameter(geometryB), b, run->nominalIndexB))
        return false;
    const char* error = nullptr;
    if (bindGeometry(run->geometry, geometryB, insert, b.cell(run->geometryIndexB), geometryParameter,
                     &error)) {
        // A fatal error ends the run even when errors on B are to be ignored.
        if (run->geometry.fatal)
            return fail();
        return rejectRowOfB(
            run->bindErrorsOfB,
            QString("JoinGIS BIND error inserting geometry on row %1 from pin 1 (%2%3).")
                .arg(rowIndex)
                .arg(error, misreadCell(geometryB, b.cell(run->geometryIndexB), "geometryB")));
    }
    // The id is `firstId` plus the row's index in `rowsOfB`, which `runQueries` subtracts again.
    // If row 1 fails to bind, rows 0 and 2 get the indexes 0 and 1. The count must therefore be
    // read before the append.
    sqlite3_bind_int64(insert, idParameter, Run::firstId + run->rowsOfB.size());
    run->rowsOfB.append(b);
    // A geometry that cannot be computed is bound as NULL, which would never match: it is not inserted.
    return (run->geometry.outOfReach || sqlite3_step(insert) != SQLITE_DONE) &&
           rejectRowOfB(run->insertErrorsOfB,
                        QString("JoinGIS GIS error inserting geometry on row %1 from pin 1.").arg(rowIndex));
}

// Returns false, with a warning, only when errors are ignored and the run is still going.
// Otherwise the row's error becomes the run's.
bool ActionJoinGIS::rejectRowOfB(CappedWarning& warnings, const QString& message)
{
    if (!ignoreErrorOnB || !isRunning())
        return failUnlessStopped(message);
    hasWarning = true;
    warnings.report([&] { return message; });
    return false;
}

bool ActionJoinGIS::indexTableB()
{
    // The order of the steps matters. Renumbering comes first, because the cache refers to rows by
    // their rowid and the key index stores rowids too.
    sqlite3* database = run->database.get();
    const int geometryCount = putInSpatialOrder(database);
    if (geometryCount < 0 ||
        (run->nominalIndexB >= 0 && execSqlite(database, "create index indx_nominal on tmp_poly(nominal)")))
        return failUnlessStopped("Could not create index");
    if (makeGeometryColumn(logLabel, database, userMakeGeom, debug, userMakeGeomSQL, geometryB))
        return fail();
    // A table without any geometry has no type to be registered by, yet the query needs its cache.
    if (geometryCount == 0)
        execSqlite(database,
                   "delete from tmp_poly; select RecoverGeometryColumn('tmp_poly','geometry',0,'POINT')");
    return execSpatialSql(database, "SELECT CreateMbrCache('tmp_poly','geometry')",
                          logLabel + ":CreateSpatialIndex", debug) &&
           failUnlessStopped("Could not init spatial metadata(5)");
}
