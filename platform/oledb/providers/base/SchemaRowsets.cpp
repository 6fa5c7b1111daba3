/*
 * Turns lists of tables and columns, gathered beforehand, into rowsets with fixed headers. The two
 * create functions flatten their structs into rows of text, whose order must match the header, and
 * the rowset class then hands out these rows from memory. Numbers travel as decimal text too,
 * while the header gives their type. The restrictions of a schema request are only unpacked here;
 * applying them is left to the caller.
 */
#include "provider/SchemaRowsets.h"

#include <QStringList>

namespace {

/// Rows that are all known beforehand, as texts.
class ListRowset : public Rowset {
public:
    ListRowset(std::vector<RowsetColumn> columns, std::vector<QStringList> rows)
        : Rowset(std::move(columns)), rows(std::move(rows))
    {
    }

private:
    HRESULT fetchBlock(std::size_t, std::size_t& rowCount) override
    {
        // The first call reports all rows at once, whatever block size is wanted, and later calls
        // report 0.
        rowCount = std::exchange(isFetched, true) ? 0 : rows.size();
        return S_OK;
    }

    const RowsetValue* valuesOf(std::size_t row) override
    {
        // One buffer serves all rows, so the returned pointer is good only until the next call. A
        // null text becomes a default value, while an empty one stays a text of length 0.
        values.clear();
        for (const QString& text : rows[row])
            values.push_back(text.isNull() ? RowsetValue()
                                           : RowsetValue::ofText(text.constData(), text.size()));
        return values.data();
    }

    const std::vector<QStringList> rows;
    std::vector<RowsetValue> values;
    bool isFetched = false;
};

} // namespace

SchemaRestrictions::SchemaRestrictions(unsigned count, const VARIANT* values)
{
    unsigned i = 0;
    // Restrictions go by position: with a count of 2, only the catalogue and the schema can be
    // set. The count is tested first, so `values` may be null when it is 0. An entry that is no
    // BSTR leaves its text null.
    for (QString* restriction : {&catalog, &schema, &table, &typeOrColumn}) {
        if (i < count && values[i].vt == VT_BSTR)
            *restriction = fromOleText(values[i].bstrVal);
        ++i;
    }
}

HRESULT createTablesRowset(const std::vector<SchemaTable>& tables, IID wanted, IUnknown** rowset)
{
    const std::vector<RowsetColumn> header = {
        {"TABLE_CATALOG"}, {"TABLE_SCHEMA"}, {"TABLE_NAME"}, {"TABLE_TYPE"}};
    std::vector<QStringList> rows;
    for (const SchemaTable& table : tables)
        rows.push_back({table.catalog, table.schema, table.name, table.type});
    return createObject<ListRowset>(wanted, rowset, header, std::move(rows));
}

HRESULT createColumnsRowset(const std::vector<SchemaColumn>& columns, IID wanted, IUnknown** rowset)
{
    const std::vector<RowsetColumn> header = {{"TABLE_CATALOG"},
                                              {"TABLE_SCHEMA"},
                                              {"TABLE_NAME"},
                                              {"COLUMN_NAME"},
                                              {"ORDINAL_POSITION", DBTYPE_UI4},
                                              {"DATA_TYPE", DBTYPE_UI2},
                                              {"CHARACTER_OCTET_LENGTH", DBTYPE_UI4}};
    std::vector<QStringList> rows;
    // An absent octet length becomes a null text, and so NULL rather than 0.
    for (const SchemaColumn& column : columns)
        rows.push_back({column.table.catalog, column.table.schema, column.table.name, column.name,
                        QString::number(column.position), QString::number(column.type),
                        column.octetLength ? QString::number(*column.octetLength) : QString()});
    return createObject<ListRowset>(wanted, rowset, header, std::move(rows));
}
