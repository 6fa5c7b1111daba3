/*
 * Learns the type of each parameter of the prepared upsert. `describe` asks the driver for one
 * parameter after another, and from the first that it cannot describe it turns to a SELECT on the
 * target table. If the settings ask for it, floating-point input columns are then checked against
 * the types found. The bool functions that do this return true when the run must end.
 */
#include "odbc/UpsertDescriber.h"

#include "common/ColumnNames.h"

namespace {

// No row meets this condition, so the SELECT yields its column descriptions and no data.
const QString noRows = "WHERE 1=0";

bool countsAsNumber(const ParamDescription& description)
{
    constexpr SQLSMALLINT types[] = {SQL_WLONGVARCHAR, SQL_REAL,    SQL_FLOAT,    SQL_DOUBLE,
                                     SQL_DECIMAL,      SQL_NUMERIC, SQL_SMALLINT, SQL_INTEGER};
    return std::ranges::count(types, description.sqlType) > 0;
}

} // namespace

bool UpsertDescriber::describe(const OneRow& row)
{
    const int count = columns.paramNames.size();
    paramDescriptions.resize(count);
    int described = 0;
    // Anything but a plain SQL_SUCCESS ends the loop, even success with a message. If the third of
    // 5 parameters fails, `described` is 2, and parameters 2 to 4 are taken from the table.
    while (described < count &&
           describeParameter(session.statement, described, paramDescriptions[described]) == SQL_SUCCESS)
        ++described;
    if (described < count && describeFromTable(described))
        return true;
    for (int i = 0; action.checkMeta && i < count; ++i)
        if (row.getMetaType(columns.paramInputColumns[i]).type == 'F' && refusesType(i))
            return true;
    return false;
}

/// For a driver that cannot describe parameter `first`: it and the later ones are taken from a SELECT.
bool UpsertDescriber::describeFromTable(int first)
{
    // Read before any other call on this statement, which would replace the records of the failed
    // description.
    const OdbcDiagnostics records = session.statement.diagnostics();
    // A driver may fail without leaving a record, and `front` on an empty list is undefined.
    const OdbcDiagnostic reason = records.empty() ? OdbcDiagnostic() : records.front();
    action.warn("WARNING in ODBC Describe Parameter:\nSQLState: " + reason.state +
                "\nDriver Message: " + reason.text.left(200) + "\nReverting to workaround...");

    // A second statement on the same connection leaves the prepared one as it is.
    OdbcStatement select;
    if (select.allocate(session.connection) != SQL_SUCCESS) {
        displayODBCError("AllocDescriptionHandle", session.connection.diagnostics());
        return action.fail();
    }
    QString sql = selectText(columns.paramNames, action.top1 + ' ', action.top2);
    if (!SQL_SUCCEEDED(select.execute(sql))) {
        // The first try limits the rows through the `top1` and `top2` settings. If the database
        // rejects that, the condition that is never true takes their place, and `sql` then holds
        // the text that any later message should show.
        sql = selectText(columns.paramNames, {}, noRows);
        if (!SQL_SUCCEEDED(select.execute(sql)))
            return failStatement(action, "SELECT TO Describe Columns", select.diagnostics(), sql);
    }
    if (MainUI::LoggingInsert(LogInfo, &action, "Success\n" + sql))
        return true;
    // The SELECT names every parameter, so i is the same position in both lists. What the driver
    // did describe, before `first`, is kept.
    for (int i = first; i < columns.paramNames.size(); ++i)
        if (!SQL_SUCCEEDED(
                describeResultColumn(select, session.connection.driver(), i, paramDescriptions[i])))
            return failStatement(action, "Describe Column", select.diagnostics(), sql);
    return false;
}

/// Some drivers call every parameter a text, so the table's own column has the last word.
bool UpsertDescriber::refusesType(int i)
{
    // This is a reference, so the table's answer replaces the driver's and is what the caller
    // later finds in `paramDescriptions`. A DECIMAL column that the driver calls SQL_VARCHAR fails
    // the first test and passes the second.
    ParamDescription& description = paramDescriptions[i];
    if (countsAsNumber(description))
        return false;
    const QString& name = columns.paramNames[i];
    const QString sql = selectText({name}, {}, noRows);
    OdbcStatement select;
    // A lookup that fails is logged and then ends like a mismatch, in the refusal below.
    if (!SQL_SUCCEEDED(select.allocate(session.connection)))
        displayODBCError("AllocDescriptionHandle", session.connection.diagnostics());
    else if (!SQL_SUCCEEDED(select.execute(sql)) ||
             !SQL_SUCCEEDED(describeResultColumn(select, session.connection.driver(), 0, description)))
        displayODBCError("SELECT TO Describe Columns", select.diagnostics());
    else if (countsAsNumber(description))
        return false;
    return action.fail(
        "The meta-type of the column '" + name +
        " inside the Quorvela Graph (i.e.float) is incompatible with the meta-type of the column '" + name +
        "' inside the database (i.e. non-number). Check your CREATE TABLE statement. To remove this error, "
        "open the \"Advanced Parameters\" panel and uncheck the last checkbox at the bottom.");
}

QString UpsertDescriber::selectText(const QStringList& names, const QString& top, const QString& end) const
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(quotedColumn(name, action.quote));
    // For a column a of a table t with `noRows` this gives SELECT a FROM t WHERE 1=0, the name
    // being quoted with `action.quote`.
    return "SELECT " + top + quoted.join(',') + " FROM " + action.expandString(action.table) + ' ' + end;
}

bool failStatement(ConnectorAction& action, const QString& label, const OdbcDiagnostics& diagnostics,
                   const QString& sql)
{
    displayODBCError(label, diagnostics);
    MainUI::LoggingInsert(LogInfo, &action, "Error\n" + sql);
    return action.fail();
}
