#pragma once

#include <QString>
#include <QVector>

/// Drops the lines that begin with "--" in their first column, unless they lie inside a quoted text.
QString removeSQLCommentLines(QString sql);

/// The statements of a script, trimmed, without the empty ones. A ';' inside quotes or a comment ends no
/// statement, unless the quotes do not balance. `totalLength` gets the sum of their lengths.
QVector<QString> splitSQLStatements(const QString& script, unsigned* totalLength = nullptr);

/// Whether a script surely only reads, in any dialect: queries that call none but well-known functions.
bool isPlainQuery(const QString& script);

/// "name", with its double quotes doubled.
QString sqlIdentifier(QString name);

/// 'text', with its single quotes doubled.
QString sqlLiteral(QString text);
