#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

/// Where quoted texts, quoted names and comments begin and end.
enum class SqlDialect {
    Any,    ///< also PostgreSQL's $tag$ quotes, and brackets that may be an array's
    Sqlite, ///< '', "", ``, [] and the two comments, and nothing else
};

/// The text with what lies inside its quotes and comments made blanks, the opening characters kept. With a
/// quote left open, the text is returned as it is.
QString blankQuotesAndComments(QString sql, SqlDialect dialect);

/// The place of the first character at or after `from` that is neither a blank nor in one of SQLite's
/// comments; the end of the text if there is none.
int afterBlanksAndComments(const QByteArray& sql, int from);

/// Drops the lines that begin with "--" in their first column, unless they lie inside a quoted text.
QString removeSQLCommentLines(QString sql);

/// The statements of a script, trimmed, without the empty ones. A ';' inside quotes or a comment ends no
/// statement, unless the quotes do not balance. `totalLength` gets the sum of their lengths.
QVector<QString> splitSQLStatements(const QString& script, unsigned* totalLength = nullptr);

/// Whether a script surely only reads, in any dialect: queries that call none but well-known functions.
bool isPlainQuery(const QString& script);
/// The same for SQLite, whose quotes and comments are known and so hide nothing, and which may call
/// SpatiaLite's functions that only compute.
bool isPlainSqliteQuery(const QString& script);

/// "name", with its double quotes doubled.
QString sqlIdentifier(QString name);

/// 'text', with its single quotes doubled.
QString sqlLiteral(QString text);
