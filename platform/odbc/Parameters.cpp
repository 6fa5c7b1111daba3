#include "odbcapi/Parameters.h"

#include <iterator>

namespace {

using Kind = OdbcDriver::Kind;

bool isBinary(SQLSMALLINT sqlType)
{
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

ParamDescription naturalBinding(SQLSMALLINT cType)
{
    if (cType == SQL_C_DOUBLE)
        return {.sqlType = SQL_DOUBLE, .cType = cType, .columnSize = 15};
    if (cType == SQL_C_SBIGINT)
        return {.sqlType = SQL_BIGINT, .cType = cType, .columnSize = 19};
    return {.sqlType = SQLSMALLINT(cType == SQL_C_WCHAR ? SQL_WVARCHAR : SQL_VARCHAR), .cType = cType};
}

bool keepsDescribedType(const OdbcDriver& driver, SQLSMALLINT cType, SQLSMALLINT sqlType)
{
    if (sqlType == SQL_UNKNOWN_TYPE || driver.kind == Kind::MariaDB || driver.kind == Kind::SQLite)
        return false;
    // PostgreSQL's driver would parse a timestamp itself, and drop its zone; the server does it right.
    // Only for bytea is the driver needed, to decode hexadecimal digits. A double that is sent as
    // SQL_DOUBLE would reach a NUMERIC with 15 digits.
    return driver.kind != Kind::PostgreSQL || !isTextCType(cType) || isBinary(sqlType);
}

} // namespace

SQLRETURN describeParameter(SQLHSTMT statement, int i, ParamDescription& description)
{
    return SQLDescribeParam(statement, i + 1, &description.sqlType, &description.columnSize,
                            &description.decimalDigits, &description.nullable);
}

SQLRETURN describeResultColumn(SQLHSTMT statement, const OdbcDriver& driver, int i,
                               ParamDescription& description)
{
    SQLWCHAR name[256] = {}; // PostgreSQL's driver fails without room for the name
    SQLSMALLINT length = 0;
    const SQLRETURN result =
        SQLDescribeColW(statement, i + 1, name, std::size(name), &length, &description.sqlType,
                        &description.columnSize, &description.decimalDigits, &description.nullable);
    // SQLite's driver takes DECIMAL, which it does not know, for a text.
    if (SQL_SUCCEEDED(result) && driver.kind == Kind::SQLite &&
        SQL_SUCCEEDED(
            SQLColAttributeW(statement, i + 1, SQL_DESC_TYPE_NAME, name, sizeof name, &length, nullptr)) &&
        fromOdbcText(name).startsWith("dec", Qt::CaseInsensitive))
        description.sqlType = SQL_DECIMAL;
    return result;
}

ParamDescription bindingFor(const OdbcDriver& driver, SQLSMALLINT cType, ParamDescription described)
{
    described.cType = cType;
    // PostgreSQL's driver calls money SQL_FLOAT too, and in a block would cast to float8, which money
    // refuses.
    if (driver.kind == Kind::PostgreSQL && described.sqlType == SQL_FLOAT && !isTextCType(cType))
        return {.sqlType = SQL_VARCHAR, .cType = cType, .columnSize = 32};
    return keepsDescribedType(driver, cType, described.sqlType) ? described : naturalBinding(cType);
}
