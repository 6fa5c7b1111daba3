/*
 * Gets a run ready: it connects, learns the table's columns, binds the input columns to them and
 * prepares either a rowset or a statement. open drives these steps in a fixed order, since each
 * needs what the one before has stored: connect settles effectiveOperation and rowsetProperties,
 * describeTable yields the columns, and bindColumns fills the record whose rowSize sizes
 * paramBuffer. A provider without writable rowset properties is moved from rowset inserts to an
 * INSERT statement. reopenTable, closeTable and startTransaction serve again later, between blocks
 * and transactions.
 */
#include "oledb/OleDBTarget.h"

#include "common/ColumnNames.h"
#include "common/WriteStatements.h"
#include "connections/OleDBConnection.h"

#include <QHash>

namespace {

/// By the attribute `isolationLevel`.
constexpr ISOLEVEL isolationLevels[] = {ISOLATIONLEVEL_READUNCOMMITTED, ISOLATIONLEVEL_READCOMMITTED,
                                        ISOLATIONLEVEL_REPEATABLEREAD, ISOLATIONLEVEL_SERIALIZABLE,
                                        ISOLATIONLEVEL_SNAPSHOT};

/// 0 when the provider does not say.
DBPROPFLAGS getOleDBPropertyFlags(const ComPtr<IDBInitialize>& dataSource, DBPROPID id, GUID propertySet)
{
    const DBPROPIDSET asked{&id, 1, propertySet};
    ComPtr<IDBProperties> properties;
    unsigned count = 0;
    TaskMemory<DBPROPINFOSET> sets;
    if (FAILED(dataSource.query(properties)))
        return 0;
    const HRESULT result = properties->GetPropertyInfo(1, &asked, &count, sets.put(), nullptr);
    // Both counts are tested before the first entry is read, as a provider may answer without any
    // set or with an empty one.
    const bool isKnown = !FAILED(result) && count > 0 && sets[0].cPropertyInfos > 0;
    const DBPROPFLAGS flags = isKnown ? sets[0].rgPropertyInfos[0].dwFlags : 0;
    // TaskMemory holds only the outer array. Each set's rgPropertyInfos is an allocation of its
    // own that falls to the caller, and the flags have to be copied out before it goes.
    for (const DBPROPINFOSET& set : std::span(sets.get(), count))
        CoTaskMemFree(set.rgPropertyInfos);
    return flags;
}

DBPROP numberProperty(DBPROPID id, std::int32_t value)
{
    // The fields left out are zero, and a dwOptions of zero is DBPROPOPTIONS_REQUIRED. A provider
    // that cannot meet the property therefore refuses the whole rowset, which describeTable sees
    // as DB_E_ERRORSOCCURRED.
    return {.dwPropertyID = id, .vValue = {.vt = VT_I4, .lVal = value}};
}

DBPROP trueProperty(DBPROPID id)
{
    return {.dwPropertyID = id, .vValue = {.vt = VT_BOOL, .boolVal = VARIANT_TRUE}};
}

QString missingTable(const QString& table)
{
    return QString("\nThe Table '%1' does not exists?").arg(table);
}

/// The columns of a table, found by their names in any letter case.
class TableColumns {
public:
    // Keeps pointers into the described columns, which have to outlive this object.
    explicit TableColumns(std::span<const DBCOLUMNINFO> described)
    {
        for (const DBCOLUMNINFO& column : described) {
            // Ordinal 0 is the bookmark column, which is no column of the table; a column without
            // a name could not be matched.
            if (!column.pwszName || column.iOrdinal == 0)
                continue;
            const QString name = fromOleText(column.pwszName);
            // In byUpperName a later column replaces an earlier one. With "Id" and then "ID" in
            // the table, either spelling finds its own column, while "id" finds the second.
            byName[name] = byUpperName[name.toUpper()] = &column;
            listing += "\n  " + name.toUpper();
        }
    }

    /// The same spelling wins: a table may have both "a" and "A". Null when there is no such column.
    const DBCOLUMNINFO* find(const QString& name) const
    {
        return byName.value(name, byUpperName.value(name.toUpper()));
    }

    // The names in the table's order and in upper case, for the message about a column that is not
    // found.
    QString listing;

private:
    QHash<QString, const DBCOLUMNINFO*> byName;
    QHash<QString, const DBCOLUMNINFO*> byUpperName;
};

} // namespace

bool OleDBTarget::open(const OneRow& row)
{
    if (expandedTable.isEmpty())
        return failSetUp("\nThe TableName is empty.");
    OleDBColumns described;
    // connect goes first because it may turn a rowset insert into a statement, which changes the
    // answer of insertsIntoRowset. For a rowset the transaction starts before describeTable, as
    // the rowset opened there is the one that takes the rows. A statement gets its transaction
    // later, in prepareStatement.
    if (connect() || (insertsIntoRowset() && startTransaction()) || describeTable(described) ||
        bindColumns(row, described.named()))
        return true;
    // rowSize is final only after bindColumns. At 48 bytes a record and a rowSetBufferSize of 100,
    // a statement gets 4800 bytes, a rowset just 48.
    paramBuffer.resize(record.rowSize * (insertsIntoRowset() ? 1 : action.rowSetBufferSize));
    if (!insertsIntoRowset())
        return prepareStatement();
    MainUI::addLog(LogInfo, "About to execute:\n  MANY INSERT's");
    return prepareRowset();
}

bool OleDBTarget::connect()
{
    ComPtr<IDBInitialize> dataSource;
    if (openOleDBConnection(action.oledbName, action.globalParameters, session, "UpsertOleDB", &dataSource))
        return action.globalParameters->runningState == RunningState::Stopped || action.fail();
    interruptWhenStopped(session, *action.globalParameters);
    chooseRowsetProperties(dataSource);
    return false;
}

void OleDBTarget::chooseRowsetProperties(const ComPtr<IDBInitialize>& dataSource)
{
    const auto isWritable = [&](DBPROPID id) {
        return (getOleDBPropertyFlags(dataSource, id, DBPROPSET_ROWSET) & DBPROPFLAGS_WRITE) != 0;
    };
    // Only effectiveOperation changes. action.operation keeps the request, and prepareStatement
    // compares the two to notice the replacement.
    if (insertsIntoRowset() && !(isWritable(DBPROP_IRowsetUpdate) && isWritable(DBPROP_UPDATABILITY)))
        effectiveOperation = ActionUpsertOleDB::Insert;

    // No existing row is read through this rowset, so one is the most it has to offer.
    rowsetProperties = {numberProperty(DBPROP_MAXROWS, 1)};
    if (insertsIntoRowset()) {
        // Inserted rows are held while more are added, and IRowsetUpdate delays them until Update
        // sends the block.
        rowsetProperties.push_back(trueProperty(DBPROP_CANHOLDROWS));
        rowsetProperties.push_back(trueProperty(DBPROP_IRowsetUpdate));
        rowsetProperties.push_back(numberProperty(DBPROP_UPDATABILITY, DBPROPVAL_UP_INSERT));
    } else if (action.statusMode == ActionUpsertOleDB::ForceMultipleResults &&
               isWritable(DBPROP_IMultipleResults)) {
        rowsetProperties.push_back(trueProperty(DBPROP_IMultipleResults));
    }
}

bool OleDBTarget::describeTable(OleDBColumns& described)
{
    const HRESULT result = openRowset();
    // A refused property is final for a rowset insert, which depends on it. A statement needs only
    // the column descriptions, and those can also come from a SELECT.
    if (result == DB_E_ERRORSOCCURRED && insertsIntoRowset())
        return failSetUp(" this INSERT mode is not supported by the current OleDB driver: Please switch to "
                         "the other INSERT mode\n");
    if (result == DB_E_ERRORSOCCURRED)
        return describeThroughSelect(described);
    if (errors.isFatal(result, 651))
        return true;
    // A result that is not fatal may still come without a rowset.
    if (!rowset)
        return failSetUp(missingTable(expandedTable));
    return described.read(rowset.get(), upsertLabel) && action.fail();
}

/// For a provider that refuses the rowset's properties.
bool OleDBTarget::describeThroughSelect(OleDBColumns& described)
{
    MainUI::addLog(LogWarning, "OleDB Upsert: reverting to workaround.");
    const auto fails = [&](const QString& top, const QString& end) {
        ComPtr<IRowset> selected;
        const QString sql = "SELECT " + top + " * FROM " + expandedTable + ' ' + end;
        return executeOleDBCommand(session.get(), sql, selected, described);
    };
    // Few databases know "TOP 1".
    return fails(action.top1, action.top2) && fails({}, "WHERE 1=0") &&
           failSetUp(missingTable(expandedTable));
}

bool OleDBTarget::bindColumns(const OneRow& row, std::span<const DBCOLUMNINFO> described)
{
    const TableColumns tableColumns(described);
    // The flag is not tested for an INSERT statement, also where that stands in for a rowset
    // insert.
    const bool testsFlags = !action.ignoreROFlag && effectiveOperation != ActionUpsertOleDB::Insert;
    for (int i = 0; i < columns.indexes.size(); ++i) {
        const QString& name = row.colName(columns.indexes[i]);
        const DBCOLUMNINFO* column = tableColumns.find(name);
        if (!column)
            return action.fail(QString("Error: The column named '%1' is not found inside the table '%2'.\n"
                                       "The columns inside the table '%2' are:")
                                   .arg(name.toUpper(), expandedTable) +
                               tableColumns.listing);
        // A column counts as read-only only when the provider claims neither that it can be
        // written nor that this is unknown.
        const bool isReadOnly = !(column->dwFlags & (DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_WRITEUNKNOWN));
        // The written columns come first in columns.indexes. Those after them are not written, so
        // a read-only one is no obstacle.
        if (isReadOnly && testsFlags && i < columns.written.size())
            return action.fail(
                QString("ERROR: Column '%1' is read-only inside the database. If you still want to write "
                        "inside this column please check the 'ignore read-only flag' option (inside the "
                        "advanced parameters) but it will most likely fail.")
                    .arg(name.toUpper()));
        // For a statement, the order of these calls numbers the parameters 1, 2, 3 and so on, so
        // the placeholders in the statement's text have to follow columns.indexes.
        record.addColumn(row, columns.indexes[i], *column, !insertsIntoRowset(), action.minColSize);
    }
    return false;
}

bool OleDBTarget::prepareRowset()
{
    return errors.isFatal(rowset.query(rowsetChange), 661) || errors.isFatal(rowset.query(accessor), 662) ||
           createAccessor(DBACCESSOR_ROWDATA) || errors.isFatal(rowset.query(rowsetUpdate), 663);
}

bool OleDBTarget::prepareStatement()
{
    // A rowset insert binds columns by ordinal and puts no names into SQL. Where a statement takes
    // its place the names do get there, hence this extra check.
    if (action.operation == ActionUpsertOleDB::RowsetInsert &&
        checkBareColumnNames(action.allowStrangeChars, columns.written + columns.keys, action.quote))
        return action.fail();
    const WriteStatements statements{expandedTable, action.quote, columns.written, columns.keys};
    // Whatever is neither an insert nor an update ends up as the removing statement.
    const QString statementText = effectiveOperation == ActionUpsertOleDB::Insert   ? statements.insert()
                                  : effectiveOperation == ActionUpsertOleDB::Update ? statements.update()
                                                                                    : statements.remove();
    MainUI::addLog(LogInfo, "About to execute:\n  " + statementText);
    if (startTransaction())
        return true;
    if (createOleDBCommand(session.get(), statementText, commandText, upsertLabel))
        return action.fail();
    return errors.isFatal(commandText.query(accessor), 671) || createAccessor(DBACCESSOR_PARAMETERDATA);
}

bool OleDBTarget::reopenTable()
{
    // Accessors belong to the rowset they were made on, so both are made anew. The bindings in
    // record do not depend on the rowset and are used again.
    closeTable();
    if (errors.isFatal(openRowset(), 652))
        return true;
    return rowset ? prepareRowset() : failSetUp(missingTable(expandedTable));
}

HRESULT OleDBTarget::openRowset()
{
    const DBID tableId{DBKIND_NAME, oleText(expandedTable)};
    DBPROPSET set{rowsetProperties.data(), unsigned(rowsetProperties.size()), DBPROPSET_ROWSET};
    return session->OpenRowset(nullptr, &tableId, nullptr, IID_IRowset, 1, &set, rowset.put());
}

bool OleDBTarget::createAccessor(DBACCESSORFLAGS kind)
{
    // Needs the finished bindings. For parameters, rowSize is also the distance from one record of
    // a block to the next.
    return errors.isFatal(accessor->CreateAccessor(kind, record.bindings.size(), record.bindings.data(),
                                                   record.rowSize, &hAccessor, nullptr),
                          681);
}

void OleDBTarget::closeTable()
{
    rowsetUpdate.reset();
    rowsetChange.reset();
    commandText.reset();
    // The handle has to go back before accessor is reset. It is set to 0 in the same step, so a
    // second call, such as the one from the destructor, does not release it twice. The session and
    // the transaction stay.
    if (hAccessor)
        errors.note(accessor->ReleaseAccessor(std::exchange(hAccessor, 0), nullptr), 682);
    accessor.reset();
    rowset.reset();
}

/// Nothing in auto-commit mode.
bool OleDBTarget::startTransaction()
{
    if (action.commitInterval == 0)
        return false;
    // isolationLevel has to be from 0 to 4; 1, for instance, gives ISOLATIONLEVEL_READCOMMITTED.
    const ISOLEVEL isolation = isolationLevels[action.isolationLevel];
    // The interface is queried only when none is held, so a rowset's next transaction starts on
    // the same object.
    return (!transaction && errors.isFatal(session.query(transaction), 691)) ||
           errors.isFatal(transaction->StartTransaction(isolation, 0, nullptr, nullptr), 692);
}

bool OleDBTarget::failSetUp(const QString& reason)
{
    return action.fail("An error occurred while initializing the Action upsertOleDB:" + reason);
}
