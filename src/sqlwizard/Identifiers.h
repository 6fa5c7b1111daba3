#pragma once

#include <QString>

/// Puts the name between quotes unless it is a plain identifier or "*", or the quote is empty.
QString quoteIdentifier(const QString& name, const QString& quote);

/// Takes one pair of brackets, double quotes, backticks or acute accents away.
QString unquoteIdentifier(const QString& name);
QStringList unquoteIdentifierList(QStringList names);

/// What closes a name that this character opens; null when it opens none.
QChar closerOfName(QChar opener);
