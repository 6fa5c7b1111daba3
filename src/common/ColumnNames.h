#pragma once

// Column names on their way into a statement. `quote` is the opening identifier quote, or empty.

#include <QStringList>

/// "]" for "[", else the quote itself.
QString closingQuote(const QString& quote);

/// The name between its quotes, with each closing quote inside it doubled; as it is without a quote.
QString quotedColumn(QString name, const QString& quote);

/// Refuses strange characters unless they are allowed, "key", and, without a quote, a name that is not one
/// identifier (as `checkBareColumnNames`, even when strange characters are allowed).
/// Returns true, after logging the first refused name.
bool checkColumnNames(bool allowStrangeChars, const QStringList& names, const QString& quote);

/// Refuses only a name that, written without quotes, is not one identifier: ASCII letters, digits, '_' and
/// '$', and any character beyond ASCII; or one whole identifier between double quotes, whose inner double
/// quotes are doubled. Strange characters are refused first unless they are allowed.
bool checkBareColumnNames(bool allowStrangeChars, const QStringList& names, const QString& quote);
