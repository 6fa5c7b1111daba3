/*
 * Turns the losses tallied during a run into warnings in the log of the action that owns them.
 * Both forms of report differ only in how a column number becomes a name, and hand that lookup to
 * reportNamed. It empties the tally and has describe word each loss, from a table indexed by the
 * loss's kind.
 */
#include "common/ValueLosses.h"

#include "common/ConnectorAction.h"

template<class NameOf>
void ValueLosses::reportNamed(ConnectorAction& owner, NameOf nameOf)
{
    // The tally is emptied before the first warning goes out, so a second report logs nothing
    // unless new losses were noted in between.
    for (const Loss& loss : std::exchange(losses, {}))
        owner.warn(QString("Warning: %1: column '%2': %3 %4")
                       .arg(owner.getName(), nameOf(loss.column), describe(loss), loss.remedy)
                       .trimmed());
}

void ValueLosses::report(ConnectorAction& owner, const OneRow& row)
{
    // A column number beyond the row gives an empty name instead of reading past its columns.
    reportNamed(owner,
                [&](int column) { return column < row.numberOfColumns() ? row.colName(column) : QString(); });
}

void ValueLosses::report(ConnectorAction& owner, const QStringList& columnNames)
{
    // value() gives an empty string for an index outside the list, so no check of the range is
    // needed.
    reportNamed(owner, [&](int column) { return columnNames.value(column); });
}

QString ValueLosses::describe(const Loss& loss)
{
    // By kind: for one value, and for several. %1 is the first with its row, %2 how many.
    static constexpr struct {
        const char* one;
        const char* many;
    } words[] = {
        {"1 integer %1 lies beyond 2^53, and was rounded to the nearest floating-point number.",
         "%2 integers, %1, lie beyond 2^53, and were rounded to the nearest floating-point number."},
        {"1 value %1 could not be read as a number, and is missing.",
         "%2 values, %1, could not be read as numbers, and are missing."},
        {"1 value %1 did not fit, and is replaced by DBSTATUS_S_TRUNCATED.",
         "%2 values, %1, did not fit, and are replaced by DBSTATUS_S_TRUNCATED."},
        {"1 value %1 could not be read, and is replaced by that status.",
         "%2 values, %1, could not be read, and are replaced by their status."},
        {"1 text %1 was read as the number at its start, and the rest of it dropped.",
         "%2 texts, %1, were read as the number at their start, and the rest of each dropped."},
        {"1 value %1 was stored as NULL, as SQLite stores it.",
         "%2 values, %1, were stored as NULL, as SQLite stores them."},
        {"1 key %1 matched no row: SQLite takes it for NULL, which equals nothing.",
         "%2 keys, %1, matched no row: SQLite takes them for NULL, which equals nothing."},
    };
    const bool isOne = loss.count == 1;
    // Three losses, the first on row 7 with the text abc, give "the first on row 7 (abc)". Both
    // arguments go in at once, so a "%1" within the value itself is not taken for a place to fill.
    const QString first = QString(isOne ? "on row %1 (%2)" : "the first on row %1 (%2)")
                              .arg(QString::number(loss.firstRow), loss.firstValue);
    // The kind is the index, unchecked: a new Kind needs its pair of texts at the same position in
    // the table.
    const auto& text = words[int(loss.kind)];
    return isOne ? QString(text.one).arg(first) : QString(text.many).arg(first, QString::number(loss.count));
}
