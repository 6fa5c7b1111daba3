#pragma once

#include "odbcapi/Handles.h"

#include <optional>

/// A column of a result, as the driver describes it.
struct OdbcColumn {
    /// How its values are read: as doubles, as text (all exact numbers and dates too), or as bytes.
    enum class Kind { Double, Text, Binary };

    QString name;
    SQLSMALLINT sqlType = SQL_UNKNOWN_TYPE;
    SQLULEN size = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    Kind kind = Kind::Text;
    /// Too long, or of too uncertain a length, for a slot in a block.
    bool isLong = false;
};
using OdbcColumns = std::vector<OdbcColumn>;

/// The columns of the statement's result; none for a statement without a result.
/// Nothing when the driver fails: the statement has the reason.
std::optional<OdbcColumns> describeColumns(const OdbcStatement& statement);
