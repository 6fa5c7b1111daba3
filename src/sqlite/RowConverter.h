#pragma once

#include "common/SqliteCaster.h"
#include "sqlite/ActionReadSQLite.h"

/// Gives the result columns of readSQLite their types, and turns its result rows into cells.
class RowConverter {
public:
    /// In the order in which the columns of a row are converted.
    enum class Target { Key, RealAsDouble, IntegerAsDouble, Text };

    RowConverter(ActionReadSQLite& action, OneRow& output, FloatFormat floatFormat)
        : action(action), output(output), caster(action, output, policiesOf(action), std::move(floatFormat))
    {
    }

    /// What a column of that declared type becomes. An expression has none, and becomes a text.
    Target targetOf(const char* declaredType) const;
    static char typeOf(Target target);

    /// One target for each result column.
    void setColumns(const std::vector<Target>& targets);
    /// Sets the first cells of the output row, which stay valid until the next call.
    /// Returns true when a value has failed the run.
    bool convert(sqlite3_stmt* statement);

private:
    struct Column {
        int index;
        Target target;
    };

    static CastPolicies policiesOf(const ActionReadSQLite& action);
    Cell toCell(sqlite3_stmt* statement, Column column);

    const ActionReadSQLite& action;
    OneRow& output;
    SqliteCaster caster;
    std::vector<Column> columns;
};
