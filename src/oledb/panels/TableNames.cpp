#include "oledb/panels/TableNames.h"

#include "connections/OleDBErrors.h"

namespace {

constexpr DBORDINAL tableNameColumn = 3;
constexpr int nameCapacity = 1000;

// The numbers that follow the label tell the calls apart in the log.

bool openTablesRowset(IUnknown* session, ComPtr<IRowset>& rowset, const char* label)
{
    const TextVariant type("TABLE");
    const VARIANT restrictions[] = {{}, {}, {}, type};
    ComPtr<IDBSchemaRowset> schemas;
    ComPtr<IColumnsInfo> info;
    DBORDINAL count = 0;
    TaskMemory<DBCOLUMNINFO> columns;
    TaskMemory<OLECHAR> names;
    return oleDBFailed(session->QueryInterface(IID_IDBSchemaRowset, schemas.put()), label, 36) ||
           oleDBFailed(schemas->GetRowset(nullptr, DBSCHEMA_TABLES, std::size(restrictions), restrictions,
                                          IID_IRowset, 0, nullptr, rowset.put()),
                       label, 40) ||
           oleDBFailed(rowset.query(info), label, 45) ||
           oleDBFailed(info->GetColumnInfo(&count, columns.put(), names.put()), label, 49);
}

QStringList readNames(IRowset& rowset, HACCESSOR accessor, const char* label)
{
    QStringList names;
    HROW row = 0;
    HROW* rows = &row;
    DBCOUNTITEM obtained = 0;
    while (rowset.GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &rows) == S_OK && obtained > 0) {
        OLECHAR name[nameCapacity] = {};
        const bool failed = oleDBFailed(rowset.GetData(row, accessor, name), label, 83);
        rowset.ReleaseRows(1, rows, nullptr, nullptr, nullptr);
        if (failed)
            break;
        names.append(fromOleText(name).toUpper());
    }
    return names;
}

} // namespace

QStringList listOleDBTableNames(IUnknown* session, const char* label)
{
    const DBBINDING binding{.iOrdinal = tableNameColumn,
                            .dwPart = DBPART_VALUE,
                            .cbMaxLen = nameCapacity * sizeof(OLECHAR),
                            .wType = DBTYPE_WSTR};
    ComPtr<IRowset> rowset;
    ComPtr<IAccessor> accessors;
    HACCESSOR accessor = 0;
    if (!session || openTablesRowset(session, rowset, label) ||
        oleDBFailed(rowset.query(accessors), label, 70) ||
        oleDBFailed(accessors->CreateAccessor(DBACCESSOR_ROWDATA, 1, &binding, 0, &accessor, nullptr), label,
                    72))
        return {};
    const QStringList names = readNames(*rowset.get(), accessor, label);
    accessors->ReleaseAccessor(accessor, nullptr);
    return names;
}
