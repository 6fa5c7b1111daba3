/*
 * Collects what the driver says about each column of a result and decides how its values are to be
 * read. `describeColumns` gets the count and has `describeColumn` ask for one column at a time; a
 * single failure gives up the whole list.
 */
#include "odbcapi/Columns.h"

namespace {

constexpr SQLULEN smallestLongSize = 0xFFFFFF;
constexpr SQLSMALLINT nameLimit = 2000;

OdbcColumn::Kind kindOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return OdbcColumn::Kind::Double;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return OdbcColumn::Kind::Binary;
    // Integers, decimals and dates land here, so exact numbers are not rounded through a double.
    default:
        return OdbcColumn::Kind::Text;
    }
}

bool isLong(const OdbcColumn& column, const OdbcDriver& driver)
{
    // Relies on `kind` being set already. Size 0 counts as long only for a driver that describes
    // unbounded columns so.
    return column.kind != OdbcColumn::Kind::Double &&
           (column.sqlType == SQL_LONGVARCHAR || column.sqlType == SQL_WLONGVARCHAR ||
            column.size >= smallestLongSize || (column.size == 0 && driver.describesUnboundedAsZero()));
}

std::optional<OdbcColumn> describeColumn(const OdbcStatement& statement, SQLUSMALLINT number)
{
    OdbcColumn column;
    const auto describe = [&](auto function, auto* name) {
        SQLSMALLINT length = 0;
        return function(statement, number, name, nameLimit, &length, &column.sqlType, &column.size,
                        &column.decimalDigits, &column.nullable);
    };
    SQLRETURN result = SQL_ERROR;
    if (statement.driver().needsUtf8Calls()) {
        // One unit more than the driver is told of, and zeroed, so the name is terminated even if
        // the call fails.
        SQLCHAR name[nameLimit + 1] = {};
        result = describe(SQLDescribeCol, name);
        column.name = QString::fromUtf8(reinterpret_cast<const char*>(name));
    } else {
        SQLWCHAR name[nameLimit + 1] = {};
        result = describe(SQLDescribeColW, name);
        column.name = fromOdbcText(name);
    }
    // SQL_SUCCESS_WITH_INFO, the answer for a name cut short, counts as a failure too.
    if (result != SQL_SUCCESS)
        return std::nullopt;
    column.kind = kindOf(column.sqlType);
    column.isLong = isLong(column, statement.driver());
    return column;
}

} // namespace

std::optional<OdbcColumns> describeColumns(const OdbcStatement& statement)
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &count)))
        return std::nullopt;
    OdbcColumns columns;
    // ODBC numbers result columns from 1. A count of 0 gives an empty list, which is not a
    // failure.
    for (int number = 1; number <= count; ++number) {
        const std::optional<OdbcColumn> column = describeColumn(statement, number);
        if (!column)
            return std::nullopt;
        columns.push_back(*column);
    }
    return columns;
}
