#pragma once

#include "common/SqliteGuard.h"

#include <QString>

#include <sqlite3.h>

#include <memory>

class GlobalParameters;

/// A failed write, on a full disk for one, leaves SQLite's journal in place until the file is read again, and
/// until then a connection that may not write cannot read the file. This reads it, which undoes the failed
/// transaction. Returns SQLite's result code: SQLITE_ROW when the file is whole.
int rollBackLeftJournal(sqlite3* database);

struct SqliteCloser {
    void operator()(sqlite3* database) const;
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

/// Dropping it closes the connection, which rolls an open transaction back.
using SqliteDatabase = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteCloser>;

/// Whether the views, triggers, defaults and generated columns of a file may call any function and use any
/// virtual table, or only those that SQLite calls innocuous (which leaves out all of SpatiaLite's).
enum class SqliteSchema { Untrusted, Trusted };

// These return SQLite's result code, and leave the handle empty on a failure.

/// A connection made safe for SQL from rows: it loads no extension, registers no tokenizer by its address,
/// keeps ordinary SQL from corrupting the file (defensive mode), and lets only `reach` call what reaches
/// outside the connection. `systemError`, if given, receives the system's error number of a failure.
int openSqlite(SqliteDatabase& database, const QString& path, int flags,
               SqliteSchema schema = SqliteSchema::Untrusted, SqliteReach reach = SqliteReach::Nowhere,
               int* systemError = nullptr);
/// The first statement of the text. A text without any succeeds with an empty handle.
int prepareSqlite(SqliteStatement& statement, sqlite3* database, const QString& sql);
/// Every statement of the text; their rows are dropped.
int execSqlite(sqlite3* database, const QString& sql);

/// The first value of a query; -1 when it gives no row.
qint64 selectInteger(sqlite3* database, const QString& sql);
/// The first value of a query as text; null when it gives no row or its value is NULL.
QString selectText(sqlite3* database, const QString& sql);

/// From now on a long statement ends with SQLITE_INTERRUPT when the user stops the run. Null ends that.
void interruptWhenStopped(sqlite3* database, const GlobalParameters* parameters);

/// A column of the current row as text; null for NULL.
QString sqliteColumnText(sqlite3_stmt* statement, int column);

/// The English text of a primary result code.
QString sqliteErrorText(int code);
/// What the connection's last failure was, with the system's reason where SQLite has one: "disk I/O error
/// (No space left on device)".
QString sqliteFailure(sqlite3* database);
