#pragma once

#include "common/SqliteHandles.h"
#include "gis/Spatialite.h"

/// A connection with SpatiaLite on it. Declare it before its statements, which must go first.
class WorkDatabase {
public:
    /// Closes what was open, and returns SQLite's result code. No spatial metadata is made.
    int open(const QString& path = ":memory:", int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    /// A database of its own, which no other connection can see. It is held in memory up to `cacheKiB`, and
    /// beyond that in a temporary file that is already deleted, where SQLite puts its temporary files.
    int openPrivate();

    static constexpr int cacheKiB = 16 * 1024;
    void close();

    sqlite3* get() const { return connection.get(); }

private:
    SpatialiteCache cache;
    SqliteDatabase connection;
};

inline constexpr char emptyStatement[] = "Error SQLite: the statement is empty";
/// For a command of the user's, by the number under which the panel shows it, that holds no statement.
QString emptyCommandMessage(const QString& label, int number);

/// Runs the first statement of the text. With `debug`, column 0 of each row is logged after the label; its
/// last integer goes to `intResult`. Returns 0; or 1, with the error logged, for a statement that does not
/// prepare; or the code of the failed step, which is the caller's to report.
int execSpatialSql(sqlite3* database, const QString& sql, const QString& label, bool debug,
                   int* intResult = nullptr);

/// The debug line that shows an action's command 1, 2 or 3.
void logSpatialCommand(const QString& label, int number, const QString& sql);

/// What the geometries of the table (an SQL identifier) are, for a message that they cannot be registered:
/// "no input row had a geometry that could be read", or "its geometries have the types ... and the SRIDs
/// ...".
QString geometriesOf(sqlite3* database, const QString& table);

/// Registers the column "geometry" of a work table with SpatiaLite, by `userSql` in user mode. The kind is 0
/// for points, 1 for polygons, and any other for whatever one type the table holds. A table without any
/// geometry stays unregistered, which is no failure. Returns true, with the error logged, on a failure.
bool makeGeometryColumn(const QString& label, sqlite3* database, bool userMode, bool debug,
                        const QString& userSql, int geometryKind, const QString& tableName = "tmp_poly");
