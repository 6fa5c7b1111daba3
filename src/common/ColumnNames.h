#pragma once

// Column names on their way into a statement. `quote` is the opening identifier quote, or empty.

#include <QStringList>

/// "]" for "[", else the quote itself.
QString closingQuote(const QString& quote);

/// The name between its quotes, with each closing quote inside it doubled; as it is without a quote.
QString quotedColumn(QString name, const QString& quote);

/// Refuses "key", strange characters unless they are allowed, and what `checkBareColumnNames` refuses.
/// Returns true, after logging the first refused name.
bool checkColumnNames(bool allowStrangeChars, const QStringList& names, const QString& quote);

/// Refuses only a name that, written without quotes, could change the meaning of a statement.
bool checkBareColumnNames(bool allowStrangeChars, const QStringList& names, const QString& quote);
