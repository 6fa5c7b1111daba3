#pragma once

#include "odbcprovider/OdbcWriter.h"
#include "provider/Rowset.h"

/// A table that is opened to be described and inserted into. It shows none of the table's rows.
class OdbcTableRowset : public Rowset, public IRowsetUpdate {
public:
    using Interfaces = InterfaceList<IRowset, IColumnsInfo, IAccessor, IRowsetChange, IRowsetUpdate>;

    /// `table` is the name as a statement has it.
    OdbcTableRowset(std::shared_ptr<OdbcLink> link, QString table, std::vector<RowsetColumn> columns);

    HRESULT InsertRow(HCHAPTER chapter, HACCESSOR accessor, void* record, HROW* row) override;
    HRESULT Update(HCHAPTER chapter, DBCOUNTITEM count, const HROW* rows, DBCOUNTITEM* updatedCount,
                   HROW** updatedRows, DBROWSTATUS** statuses) override;

private:
    HRESULT fetchBlock(std::size_t, std::size_t&) override { return S_OK; }
    const RowsetValue* valuesOf(std::size_t) override { return nullptr; }
    QString insertStatement(const Accessor& accessor) const;

    const std::shared_ptr<OdbcLink> link;
    const QString table;
    std::optional<OdbcWriter> writer;
    HACCESSOR writerAccessor = 0;
};
