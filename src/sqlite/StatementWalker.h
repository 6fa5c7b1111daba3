#pragma once

#include "common/SqliteHandles.h"

/// Compiles the statements of a text one after another. SQLite says where each one ends, so the ';' of a
/// trigger's body or of a quoted text ends none.
class StatementWalker {
public:
    StatementWalker(sqlite3* database, const QString& sql) : database(database), text(sql.toUtf8()) {}

    /// Returns SQLite's result code. After the last statement it succeeds and leaves the handle empty.
    int prepareNext(SqliteStatement& statement);
    /// Whether a statement follows the one that was compiled last.
    bool hasMore() const;
    /// The text of the statement that was compiled last, also when that failed.
    QString current() const;

private:
    int endOfBrokenStatement() const;

    sqlite3* database;
    QByteArray text;
    int start = 0;
    int end = 0;
};
