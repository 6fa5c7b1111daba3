/*
 * Works out, from the settings and the input's columns, which columns become parameters of the
 * statement and which go to the output. `select` fills the lists, `choose` turns a problem with
 * them into a failed run, and `describeUpsertOutput` reads them, so it must come after one of the
 * two. The lists are appended to, so an object serves for one selection only.
 */
#include "odbc/UpsertColumns.h"

#include "common/ColumnNames.h"
#include "common/WriteStatements.h"

bool UpsertColumns::choose(ActionUpsertODBC& action, const OneRow& row)
{
    if (const QString missing = select(action, row); !missing.isEmpty())
        return action.fail(QString("ERROR: column '%1' not found.\n").arg(missing));
    // REPLACE takes any name that cannot change the statement.
    const auto refuses =
        action.operation == ActionUpsertODBC::Replace ? checkBareColumnNames : checkColumnNames;
    return refuses(action.allowStrangeChars, paramNames, action.quote) && action.fail();
}

QString UpsertColumns::select(const ActionUpsertODBC& action, const OneRow& row)
{
    const QStringList keys = action.usesKeys() ? action.keyCols : QStringList();
    // A DELETE writes no values, so its only parameters are the keys.
    if (action.operation != ActionUpsertODBC::Delete)
        statementColumns =
            action.writeAllColumns ? withoutKeys(row.getColNamesDeep(), keys) : action.updateCols;
    paramNames = statementColumns + keys;
    for (const QString& name : paramNames) {
        // Position i here belongs to `paramNames[i]`; other code relies on the two lists running
        // in parallel.
        paramInputColumns.append(row.getIndexOfColumn(name));
        if (paramInputColumns.last() < 0)
            return name;
    }
    // For an input id, a, b, c with the parameters a, id, this gives 1, 0 and, when all passes
    // through, then 2, 3.
    outputColumns = paramInputColumns;
    for (int i = 0; action.passThroughAll && i < row.numberOfColumns(); ++i)
        if (!paramInputColumns.contains(i))
            outputColumns.append(i);
    return {};
}

PinOutMetaData UpsertColumns::describeUpsertOutput(const ActionUpsertODBC& action, const OneRow& row) const
{
    const PinOutMetaData& input = row.metaData();
    PinOutMetaData output;
    for (int i : outputColumns) {
        output.names.append(input.names[i]);
        output.types.append(input.types[i]);
        // `value` gives an empty default where the input has fewer date formats than columns.
        output.dateFormats.append(input.dateFormats.value(i));
    }
    output.names.append(action.statusName);
    // A skipped row overtakes those that wait in the block, or for their commit.
    const bool keepsOrder =
        action.writeAllRows || std::max(action.rowSetBufferSize, action.commitInterval) <= 1;
    if (keepsOrder && action.writeAllColumns)
        output.sortInfos = input.sortInfos;
    return output;
}
