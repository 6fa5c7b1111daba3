#include "oledb/BoundColumns.h"

#include "common/ColumnNames.h"
#include "common/WriteStatements.h"

namespace {

bool lacksColumns(ActionUpsertOleDB& action, const QStringList& written)
{
    if (action.usesKeys() && action.keyCols.isEmpty())
        return action.fail("ERROR: no primary key?");
    if (action.operation == ActionUpsertOleDB::Delete || !written.isEmpty())
        return false;
    return action.fail(action.usesKeys() ? "ERROR: no column to update?" : "ERROR: no column to insert?");
}

} // namespace

bool BoundColumns::choose(ActionUpsertOleDB& action, const OneRow& row)
{
    if (action.usesKeys())
        keys = action.keyCols;
    if (action.operation != ActionUpsertOleDB::Delete)
        written = withoutKeys(action.writeAllColumns ? row.getColNamesDeep() : action.updateCols, keys);
    // A run without writes also serves to learn the columns of an action that is only half set up.
    if (!action.globalParameters->skipDatabaseWrites && lacksColumns(action, written))
        return true;
    for (QStringList* names : {&written, &keys})
        for (QString& name : *names) {
            const int index = row.getIndexOfColumn(name);
            if (index < 0)
                return action.fail(QString("ERROR: column '%1' not found.\n").arg(name));
            indexes.append(index);
            name = row.colName(index);
        }
    // The table's rowset takes the names as the driver quotes them; a statement checks them again where it
    // takes its place.
    const QString quote = action.operation == ActionUpsertOleDB::RowsetInsert ? "\"" : action.quote;
    return checkColumnNames(action.allowStrangeChars, written + keys, quote) && action.fail();
}
