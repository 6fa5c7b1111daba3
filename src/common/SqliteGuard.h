#pragma once

#include <QStringList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

/// Who may call the functions and use the virtual-table modules that reach outside the connection: that
/// open a file that an argument names, load a library, open a connection of their own or run SQL that they
/// are given. A view, a trigger and a table of a file never may.
enum class SqliteReach {
    Nowhere, ///< no SQL of the connection, which comes from the input or from the plug-in itself
    /// none either, while nothing may be written; but the graph's own SQL may still attach a file, read-only
    OwnFilesOnly,
    OwnSql, ///< the graph's own SQL, as it stands in the graph or as its scripts make it
};

/// Whether SQLite or SpatiaLite says of the function, or of the module, that it reaches outside. The names
/// are what the plug-in's connections offer, measured by calling each one (tests/sqlite/ReachTest).
bool reachesOutside(const char* function);
bool moduleReachesOutside(const char* module);
/// The names of the functions that reach outside, of those that also write a file, of the modules, and of the
/// functions that can crash the program, which are refused where the others are.
enum class ReachingKind { Function, Writing, Module, Crashing };
QStringList reachingNames(ReachingKind kind);

/// From now on every SQLite connection that the process opens, those of SQLite's ODBC driver too, refuses a
/// view or a trigger that calls a function that reaches outside the connection or crashes the program, the
/// driver's `blob_import` and `blob_export` among them: the statement fails with SQLite's "not authorized".
/// The plug-in's own connections replace this with their guard. Called before a driver may connect.
void guardSchemasOfEveryConnection();

/// Gives a new connection its guard, which lives until `dropGuard`. Called by `openSqlite` only.
void guardConnection(sqlite3* database, SqliteReach reach);
void dropGuard(sqlite3* database);

/// After functions or modules were registered on the connection, SpatiaLite's for one: where no SQL may
/// reach outside, those that do are replaced by a refusal, and such modules are dropped. Where the graph's
/// own SQL may, nothing changes: its views and triggers are refused each call as they are compiled.
void sealRegistrations(sqlite3* database);

/// Compiles a statement into `statement` with `compile`, or runs a script of the plug-in's own with it, for a
/// null `statement`. A statement may ATTACH a file also where the connection is read-only; where the graph's
/// own SQL may reach outside, one that uses a table of a file whose definition (generated columns, checks,
/// defaults, indexes, virtual tables) reaches outside is refused: it fails with SQLITE_AUTH and no statement.
/// `sql` is the text compiled: where SQLite names one of its common tables as it names a view, the table is
/// the statement's own.
int compileUnderGuard(sqlite3* database, sqlite3_stmt** statement, const QByteArray& sql,
                      const std::function<int()>& compile);

/// From now on SQL other than the graph's own may not change what SQLite keeps for the whole process, for
/// every connection: where it makes its temporary files, and its memory limits. For a connection that runs
/// SQL from the input; `refuseWrites` does it too.
void refuseProcessSettings(sqlite3* database);

/// From now on a connection that was opened read-only refuses every statement that would write one of its
/// databases, but for the temporary one, or make a file (VACUUM INTO, SpatiaLite's exports); and one that
/// would attach a file unless it is the graph's own SQL. Files attached are read-only as well. The statement
/// fails with SQLite's "not authorized".
void refuseWrites(sqlite3* database);

/// Why the guard refused a statement, for a line after SQLite's message; empty when it did not. Reading it
/// clears it.
QString takeRefusal(sqlite3* database);
