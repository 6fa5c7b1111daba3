/*
 * Hands out SQL texts one at a time from the origin that the factory fixed. `next` checks that the
 * run goes on, lets the origin's reader fetch a text and counts it; the count is also the index of
 * the next list item or getSQL call. Before sending, `toSend` fails the run on a refused text,
 * while `isRefused` only warns. The column helpers use the row and index that the last `next`
 * left.
 */
#include "common/QuerySource.h"

#include <algorithm>

QuerySource QuerySource::ofTexts(ConnectorAction& action, QStringList texts)
{
    QuerySource source(action, Origin::Texts, {});
    source.texts = std::move(texts);
    return source;
}

QuerySource QuerySource::ofScript(ConnectorAction& action, QString script, QString label, int maxCalls,
                                  Announcement announcement)
{
    QuerySource source(action, Origin::Script, announcement);
    source.scriptSource = std::move(script);
    source.scriptLabel = std::move(label);
    source.maxCalls = maxCalls;
    return source;
}

QuerySource QuerySource::ofColumn(ConnectorAction& action, QString column, Announcement announcement,
                                  Extensions extensions)
{
    QuerySource source(action, Origin::Column, announcement);
    source.columnName = std::move(column);
    source.extensions = extensions;
    return source;
}

std::optional<QString> QuerySource::next()
{
    if (!action->isRunning())
        return std::nullopt;
    const std::optional<QString> sql = origin == Origin::Texts    ? nextOfTexts()
                                       : origin == Origin::Script ? nextOfScript()
                                                                  : nextOfColumn();
    // Counted after the fetch, so the first call asks for index 0. A blank cell counts too, as it
    // gives an empty text.
    given += sql.has_value();
    return sql;
}

std::optional<QString> QuerySource::nextOfTexts() const
{
    return given < texts.size() ? std::optional(texts[int(given)]) : std::nullopt;
}

std::optional<QString> QuerySource::nextOfScript()
{
    // With a limit of 3, getSQL(0) to getSQL(2) are called and the fourth `next` ends here,
    // without failing the run.
    if (maxCalls != 0 && given == maxCalls)
        return std::nullopt;
    if (!script)
        script = GetSQLScript::load(action, scriptSource, scriptLabel);
    const std::optional<QString> sql = script ? script->getSQL(int(given)) : std::nullopt;
    // A script that a stop has ended has not failed.
    if (!sql && action->isRunning())
        action->fail();
    // An empty text ends a script's sequence, whereas an empty cell is passed on and the next row
    // follows.
    if (!sql || sql->isEmpty())
        return std::nullopt;
    announce(QString(" (with i=%1):\n%2\n").arg(QString::number(given), *sql));
    return sql;
}

std::optional<QString> QuerySource::nextOfColumn()
{
    row = action->getNextRowFromInPin(0);
    if (!row)
        return std::nullopt;
    // Looked up on the first row only; later rows and the column helpers reuse the index.
    if (column < 0)
        column = row->getIndexOfColumn(columnName);
    if (column < 0) {
        action->fail("ERROR: column '" + columnName + "' not found.\n");
        return std::nullopt;
    }
    const QString sql = row->col(column).trimmed();
    if (!sql.isEmpty())
        announce(":\n" + sql);
    return sql;
}

std::optional<QString> QuerySource::toSend(const QString& text, bool expand) const
{
    // Expansion comes before the check, so that what a variable brings in is checked as well.
    const QString sent = expand ? expanded(text).trimmed() : text;
    if (const QString reason = refusal(sent); !reason.isEmpty()) {
        action->fail("ERROR: " + reason);
        return std::nullopt;
    }
    return sent;
}

bool QuerySource::isRefused(const QString& sent)
{
    const QString reason = refusal(sent);
    if (!reason.isEmpty())
        refusals.report([&] { return "WARNING: " + reason + " Its status is that of a failed statement."; });
    return !reason.isEmpty();
}

QString QuerySource::refusal(const QString& sent) const
{
    // An empty reason means accepted, as for every list or script text.
    if (origin != Origin::Column || extensions == Extensions::RefusedByTheEngine)
        return {};
    const QString reason = refusalOfInputSql(sent, client);
    return reason.isEmpty() ? reason : QString("the SQL of column '%1' %2.").arg(columnName, reason);
}

void QuerySource::announce(const QString& details) const
{
    if (announcement.speaker)
        MainUI::addLog(announcement.level, announcement.speaker + (": About to execute" + details));
}

void QuerySource::addOtherColumns(OneRow& output) const
{
    for (int i = 0; i < row->numberOfColumns(); ++i)
        if (i != column)
            output.addColumn(row->colName(i), row->getMetaType(i));
}

void QuerySource::carryOtherCells(OneRow& output) const
{
    const Cell* cells = row->getAllCol();
    const int count = row->numberOfColumns();
    // The other columns must be the output's last: with 5 output cells and 3 input columns, SQL in
    // column 1, cells 0 and 2 go to 3 and 4.
    Cell* destination = output.getAllColForWrite() + output.numberOfColumns() - (count - 1);
    destination = std::copy(cells, cells + column, destination);
    std::copy(cells + column + 1, cells + count, destination);
}
