#pragma once

#include <QStringList>

#include <vector>

class ConnectorAction;
class OneRow;

/// The values of a run that a reader hands on, or that a writer stores, changed: a rounded integer, a marker
/// in the place of a text, a number read from the start of a longer text, a NaN that SQLite stores as NULL.
/// They are counted as the rows pass, by column and kind, and told at the end of the run in one warning each,
/// with the first row and how many.
class ValueLosses {
public:
    /// In the order of the words that tell of them.
    enum class Kind { RoundedInteger, Unreadable, Cut, Marked, RestDropped, StoredAsNull, KeyMatchesNothing };

    /// `value` gives the first value's text, only for the first. `remedy` is a literal, ended by '.'.
    template<class Value>
    void note(Kind kind, int column, qint64 row, Value value, const char* remedy)
    {
        for (Loss& loss : losses)
            if (loss.kind == kind && loss.column == column) {
                ++loss.count;
                return;
            }
        losses.push_back({kind, column, row, 1, value(), remedy});
    }

    /// Logs a warning for each, named after the action and the row's columns, then forgets them.
    void report(ConnectorAction& owner, const OneRow& row);
    /// The same, with the columns' names.
    void report(ConnectorAction& owner, const QStringList& columnNames);

private:
    struct Loss {
        Kind kind;
        int column;
        qint64 firstRow;
        qint64 count;
        QString firstValue;
        const char* remedy;
    };

    static QString describe(const Loss& loss);
    template<class NameOf>
    void reportNamed(ConnectorAction& owner, NameOf nameOf);

    std::vector<Loss> losses;
};
