#pragma once

// What a driver says of a statement's parameters, and the types with which values must be bound to them.

#include "odbcapi/Driver.h"

struct ParamDescription {
    SQLSMALLINT sqlType = SQL_UNKNOWN_TYPE;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLULEN columnSize = 0; ///< 0: as much as the buffer holds
};

inline bool isTextCType(SQLSMALLINT cType)
{
    return cType == SQL_C_WCHAR || cType == SQL_C_CHAR;
}

/// Parameter i, from 0, of a prepared statement. MariaDB's and SQLite's drivers call every one a text.
SQLRETURN describeParameter(SQLHSTMT statement, int i, ParamDescription& description);

/// Column i, from 0, of a result, as the parameter that would write it.
SQLRETURN describeResultColumn(SQLHSTMT statement, const OdbcDriver& driver, int i,
                               ParamDescription& description);

/// How values of a C type reach a parameter unchanged. The type is SQL_C_DOUBLE, SQL_C_SBIGINT,
/// SQL_C_WCHAR or SQL_C_CHAR. `described` may be left empty.
ParamDescription bindingFor(const OdbcDriver& driver, SQLSMALLINT cType, ParamDescription described = {});
