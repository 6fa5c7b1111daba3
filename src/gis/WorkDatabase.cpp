/*
 * Opens the SQLite connection of a run with SpatiaLite's functions, runs spatial SQL on it and
 * registers geometry columns. Registration tries one geometry type after another until
 * RecoverGeometryColumn accepts one, guided by the first geometry in the table. Each try goes
 * through `execSpatialSql`, which sends SpatiaLite's messages to the log and hands back the
 * function's answer. When no type fits, the table is queried for what it does hold, to explain the
 * failure.
 */
#include "gis/WorkDatabase.h"

#include "common/SqlText.h"
#include "gis/GeometryReach.h"
#include "host/MainUI.h"
#include "host/StandardErrorToLog.h"

namespace {

QString firstValueText(sqlite3_stmt* statement)
{
    switch (sqlite3_column_type(statement, 0)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int(statement, 0));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(statement, 0));
    case SQLITE_NULL:
        return "NULL";
    default:
        return sqliteColumnText(statement, 0);
    }
}

// Returns true, which stands for failure here, so that a caller can log and leave in one
// statement.
bool logError(const QString& message)
{
    MainUI::addLog(LogError, message);
    return true;
}

/// One try at registering a geometry column.
struct Attempt {
    QString type;
    // Goes into the error message, to tell which try failed.
    const char* errorNumber = "4";
    // When empty, the argument is left out of the call.
    QString dimension = {};
};

// Both the type and the SRID are taken through this clause. SRID() is NULL for what is no
// geometry, so such rows are passed over.
QString fromFirstGeometry(const QString& table)
{
    return " from " + sqlIdentifier(table) + " where SRID(geometry) is not null limit 1";
}

/// The type and dimension of the table's first geometry; empty without one.
Attempt ownTypeOf(sqlite3* database, const QString& table)
{
    SqliteStatement query;
    prepareSqlite(query, database,
                  "select GeometryType(geometry),CoordDimension(geometry)" + fromFirstGeometry(table));
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW)
        return {};
    // Only the first word is the type: "POINT Z" gives "POINT", and the dimension is asked for
    // separately.
    return {sqliteColumnText(query.get(), 0).section(' ', 0, 0), "4f", sqliteColumnText(query.get(), 1)};
}

// Kinds 0 and 1 have a fixed type and a single try. For the others the table's own type decides.
std::vector<Attempt> attemptsFor(int geometryKind, const Attempt& own, bool debug)
{
    if (geometryKind == 0 || geometryKind == 1)
        return {{geometryKind == 0 ? "POINT" : "POLYGON"}};
    std::vector<Attempt> attempts = {{"MULTIPOLYGON"},
                                     {"POLYGON", "4b"},
                                     {"MULTIPOINT", "4c"},
                                     {"MULTILINESTRING", "4d"},
                                     {"POINT", "4e"}};
    if (own.type.isEmpty())
        return attempts;
    // The other types can only fail, with a complaint on standard error. Only the debug log misses them.
    if (!debug)
        std::erase_if(attempts,
                      [&](const Attempt& a) { return a.type != own.type || own.dimension != "XY"; });
    // Polygons in XY keep just the "POLYGON" try. Polygons in XYZ, or a type not in the list such
    // as LINESTRING, leave it empty, and the table's own type and dimension are tried. With
    // `debug` the whole list stays and the own type comes last.
    if (debug || attempts.empty())
        attempts.push_back(own);
    return attempts;
}

// The SRID comes from a subquery, so a table without a geometry yields no row and the function is
// not called at all.
QString recoverSql(const QString& table, const Attempt& attempt)
{
    const QString dimension = attempt.dimension.isEmpty() ? "" : ',' + sqlLiteral(attempt.dimension);
    return "select RecoverGeometryColumn(" + sqlLiteral(table) + ",'geometry',gg," +
           sqlLiteral(attempt.type) + dimension + ") from (select SRID(geometry) as gg" +
           fromFirstGeometry(table) + ')';
}

} // namespace

int WorkDatabase::open(const QString& path, int flags)
{
    close();
    // One thread at a time uses a run's connection. SpatiaLite's tables have triggers that call its
    // functions. The actions' commands are the graph's own SQL.
    const int code =
        openSqlite(connection, path, flags | SQLITE_OPEN_NOMUTEX, SqliteSchema::Trusted, SqliteReach::OwnSql);
    if (code != SQLITE_OK)
        return code;
    // If this throws, the connection stays with the object and `close` releases it.
    cache = registerSpatialite(connection.get());
    return registerReachFunction(connection.get());
}

int WorkDatabase::openPrivate()
{
    const int code = open({});
    // A negative cache_size counts in KiB, a positive one in pages.
    return code == SQLITE_OK ? execSqlite(get(), QString("PRAGMA cache_size=-%1").arg(cacheKiB)) : code;
}

void WorkDatabase::close()
{
    // The connection goes first, because its SpatiaLite functions refer to the cache until it is
    // closed.
    connection.reset();
    cache.reset();
}

// Returns 0 on success. A statement that cannot be prepared is logged here; a failure while
// stepping is only returned, for the caller to report.
int execSpatialSql(sqlite3* database, const QString& sql, const QString& label, bool debug, int* intResult)
{
    SqliteStatement statement;
    int code = prepareSqlite(statement, database, sql);
    // SQLite prepares blank text or a mere comment without an error but gives no statement, hence
    // the two messages.
    if (!statement)
        return logError(code == SQLITE_OK ? emptyStatement : "Error SQLite: " + sqliteErrorText(code));
    // The redirection lasts for a single step, so it has ended before a row is logged below.
    const auto step = [&] {
        // SpatiaLite's functions write some of their messages to standard error, whatever it is told.
        const StandardErrorToLog output;
        return sqlite3_step(statement.get());
    };
    while ((code = step()) == SQLITE_ROW) {
        // With several rows the last integer wins. Without one, the caller's initial value stays.
        if (intResult && sqlite3_column_type(statement.get(), 0) == SQLITE_INTEGER)
            *intResult = sqlite3_column_int(statement.get(), 0);
        if (debug)
            MainUI::addLog(LogDetail, label + ':' + firstValueText(statement.get()));
    }
    return code == SQLITE_DONE ? 0 : code;
}

QString emptyCommandMessage(const QString& label, int number)
{
    return QString("%1: Command (%2) is empty: write it, or set it back to \"Auto\".").arg(label).arg(number);
}

void logSpatialCommand(const QString& label, int number, const QString& sql)
{
    MainUI::addLog(LogInfo, label + QString(": About to execute Command (%1):\n").arg(number) + sql);
}

// `table` goes into the SQL as it is, so a name that needs quotes must come quoted.
QString geometriesOf(sqlite3* database, const QString& table)
{
    const qint64 rows = selectInteger(database, "SELECT count(*) FROM " + table);
    if (rows == 0)
        return "no input row had a geometry that could be read";
    const qint64 geometries = selectInteger(
        database, QString("SELECT count(*) FROM %1 WHERE GeometryType(geometry) IS NOT NULL").arg(table));
    if (geometries == 0)
        return QString("none of its %1 rows has a geometry that can be read").arg(rows);
    QStringList kinds;
    // The two lists are built in this order, which the message relies on. A mix of points and
    // polygons reads "POINT, POLYGON"; a query that fails gives an empty text.
    for (const char* kind : {"GeometryType", "Srid"}) {
        SqliteStatement query;
        prepareSqlite(query, database,
                      QString("SELECT group_concat(k, ', ') FROM (SELECT DISTINCT %1(geometry) AS k FROM %2 "
                              "WHERE k IS NOT NULL ORDER BY k)")
                          .arg(kind, table));
        kinds << (query && sqlite3_step(query.get()) == SQLITE_ROW ? sqliteColumnText(query.get(), 0)
                                                                   : QString());
    }
    return QString("its geometries have the types %1 and the SRIDs %2").arg(kinds[0], kinds[1]);
}

// True means failure, and the reason is then already in the log.
bool makeGeometryColumn(const QString& label, sqlite3* database, bool userMode, bool debug,
                        const QString& userSql, int geometryKind, const QString& tableName)
{
    if (userMode) {
        // An empty command is caught first, to get a message that names it. One that does not
        // compile falls through to `execSpatialSql`, which logs SQLite's error.
        if (SqliteStatement statement; prepareSqlite(statement, database, userSql) == SQLITE_OK && !statement)
            return logError(emptyCommandMessage(label, 2));
        return execSpatialSql(database, userSql, label + ":UserRecoverGeometry", debug) &&
               logError("Could not Make Geometry Column (4)");
    }

    for (const Attempt& attempt : attemptsFor(geometryKind, ownTypeOf(database, tableName), debug)) {
        const QString sql = recoverSql(tableName, attempt);
        if (debug)
            logSpatialCommand(label, 2, sql);
        // Starts as a success, because a table without geometries returns no row to overwrite it.
        // The first try then ends the loop without an error.
        int recovered = 1;
        // An SQL error ends the search at once, whereas an answer of 0 only means that the type
        // does not fit and leads to the next try.
        if (execSpatialSql(database, sql, label + ":RecoverGeometry", debug, &recovered))
            return logError(QString("Could not init spatial metadata(%1)").arg(attempt.errorNumber));
        // Kinds 0 and 1 have no other type to try, so they end here whatever the answer.
        if (recovered || geometryKind == 0 || geometryKind == 1)
            return false;
    }
    return logError(
        "Cannot RecoverGeometryColumn(unsupported geometry type?): " +
        geometriesOf(database, tableName.isEmpty() ? QString("tmp_poly") : sqlIdentifier(tableName)));
}
