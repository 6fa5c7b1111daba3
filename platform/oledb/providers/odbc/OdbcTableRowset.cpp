/*
 * Turns a consumer's records into one parameterised INSERT statement and hands them to an
 * OdbcWriter. InsertRow creates the writer from the first accessor used and queues each record
 * there; nothing is sent until Update flushes the queue and gives a status for each record.
 */
#include "odbcprovider/OdbcTableRowset.h"

#include "odbcprovider/OdbcCatalogue.h"

OdbcTableRowset::OdbcTableRowset(std::shared_ptr<OdbcLink> link, QString table,
                                 std::vector<RowsetColumn> columns)
    : Rowset(std::move(columns)), link(std::move(link)), table(std::move(table))
{
}

HRESULT OdbcTableRowset::InsertRow(HCHAPTER, HACCESSOR handle, void* record, HROW*)
{
    const Accessor* accessor = findAccessor(handle);
    // The SQL text and the parameter bindings are fixed when the writer is created, so later
    // records must come through the same accessor, even after an Update.
    if (!accessor || accessor->bindings.empty() || (writer && handle != writerAccessor))
        return refuseAccessor();
    if (!writer)
        writer.emplace(link, insertStatement(*accessor), accessor->bindings);
    writerAccessor = handle;
    writer->add(record);
    return S_OK;
}

HRESULT OdbcTableRowset::Update(HCHAPTER, DBCOUNTITEM, const HROW*, DBCOUNTITEM* updatedCount,
                                HROW** updatedRows, DBROWSTATUS** statuses)
{
    const std::vector<RowErrors> rows = writer ? writer->flush() : std::vector<RowErrors>();
    *updatedCount = rows.size();
    *updatedRows = nullptr;
    *statuses = static_cast<DBROWSTATUS*>(CoTaskMemAlloc(rows.size() * sizeof(DBROWSTATUS)));
    std::ranges::transform(rows, *statuses, [](const RowErrors& errors) {
        return errors.empty() ? DBROWSTATUS_S_OK : DBROWSTATUS_E_FAIL;
    });
    return raiseBlockErrors(rows);
}

QString OdbcTableRowset::insertStatement(const Accessor& accessor) const
{
    QStringList names;
    for (const DBBINDING& binding : accessor.bindings)
        names.append(quotedName(link->connection, columns[binding.iOrdinal - 1].name));
    // Bindings for columns a and b give VALUES (?,?): one mark is written out and 2 - 1 = 1 more
    // follows, so the accessor needs at least one binding.
    return "INSERT INTO " + table + " (" + names.join(',') + ") VALUES (?" +
           QString(",?").repeated(names.size() - 1) + ')';
}
