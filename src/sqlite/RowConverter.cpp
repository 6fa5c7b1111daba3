/*
 * Picks a target for each result column from its declared type, then turns rows into output cells
 * through the caster. SqliteReader asks for the targets of each query with columns, but passes
 * only the first accepted set to setColumns. Rows of later queries are converted with that stored
 * set.
 */
#include "sqlite/RowConverter.h"

#include <algorithm>

CastPolicies RowConverter::policiesOf(const ActionReadSQLite& action)
{
    CastPolicies policies = action;
    policies.wholePastIntegers = true;
    policies.roundedIntegerRemedy = "Read the column as text (castModeInt 0) to keep every digit.";
    return policies;
}

RowConverter::Target RowConverter::targetOf(const char* declaredType) const
{
    using Action = ActionReadSQLite;
    const QByteArray type = QByteArray(declaredType).toUpper();
    const auto has = [&](auto... words) { return (type.contains(words) || ...); };
    const auto cast = [](int mode, Target asDouble) {
        return mode == Action::CastToText ? Target::Text : mode == Action::CastToKey ? Target::Key : asDouble;
    };
    const Target integer = cast(action.castModeInt, Target::IntegerAsDouble);
    const Target real = cast(action.castModeReal, Target::RealAsDouble);

    // Tested before INT, which POINT contains. The match is exact: 'point' goes on to the INT test
    // and is treated as a real there, like 'FLOATING POINT'.
    if (qstrcmp(declaredType, "POINT") == 0 || has("MULTI"))
        return Target::Text;
    if (has("INT"))
        return has("POINT") ? real : integer;
    if (has("CHAR", "CLOB", "TEXT", "POLY", "STRING"))
        return Target::Text;
    if (has("REAL", "FLOA", "DOUB"))
        return real;
    return has("BOOL") ? integer : Target::Text;
}

char RowConverter::typeOf(Target target)
{
    // Both double targets share F, so a later query can pass the type check with INTEGER where the
    // first had REAL.
    return target == Target::Key ? 'K' : target == Target::Text ? 'U' : 'F';
}

void RowConverter::setColumns(const std::vector<Target>& targets)
{
    // Targets {Text, Key, Text} give the order 1, 2, 0: by target, and within one target from the
    // last column to the first.
    for (int i = int(targets.size()) - 1; i >= 0; --i)
        columns.push_back({i, targets[i]});
    std::ranges::stable_sort(columns, {}, &Column::target);
}

bool RowConverter::convert(sqlite3_stmt* statement)
{
    caster.beginRow();
    Cell* cells = output.getAllColForWrite();
    for (const Column column : columns) {
        const Cell cell = toCell(statement, column);
        if (!cell)
            return true;
        cells[column.index] = cell;
    }
    return false;
}

Cell RowConverter::toCell(sqlite3_stmt* statement, Column column)
{
    switch (column.target) {
    case Target::Key:
        return caster.toKey(statement, column.index);
    case Target::RealAsDouble:
        return caster.toDouble(statement, column.index, action.castToReal1);
    case Target::IntegerAsDouble:
        return caster.toDouble(statement, column.index, action.castToReal2);
    default:
        return caster.toText(statement, column.index);
    }
}
