/*
 * Answers catalogue questions over OLE DB. A command or the schema rowset of columns gives an
 * IRowset; readTexts() lays out one Slot for each wanted column, and readRows() fetches row by row
 * into that record and turns the slots into strings. The helpers that report success as a bool
 * return true on a failure, and the methods chain them with ||, so the first failure skips the
 * later steps. What a statement returns is described from the column information alone, without
 * reading rows.
 */
#include "connections/OleDBCommands.h"
#include "connections/OleDBConnection.h"
#include "connections/OleDBErrors.h"
#include "sqlwizard/Identifiers.h"
#include "sqlwizard/MetaDB.h"

#include <QHash>

namespace {

constexpr char label[] = "MetaOleDB2";

QString typeNameOf(int type, const QString& otherwise)
{
    // The keys are OLE DB's DBTYPE numbers. A type with a modifier bit matches no entry: 16384 +
    // 130, a WString by reference, gives `otherwise`.
    static const QHash<int, QString> names{
        {0, "Empty"},         {1, "Null"},         {2, "I2"},          {3, "I4"},
        {4, "Float"},         {5, "Double"},       {6, "CY"},          {7, "Date"},
        {8, "BString"},       {9, "IDispatch"},    {10, "Error"},      {11, "Bool"},
        {12, "Variant"},      {13, "IUnknown"},    {14, "Decimal"},    {16, "I1"},
        {17, "UI1"},          {18, "UI2"},         {19, "UI4"},        {20, "I8"},
        {21, "UI8"},          {64, "FileTime"},    {72, "GUID"},       {128, "Bytes"},
        {129, "String"},      {130, "WString"},    {131, "Numeric"},   {132, "UDT"},
        {133, "DBDate"},      {134, "DBTime"},     {135, "TimeStamp"}, {136, "HChapter"},
        {138, "PropVariant"}, {139, "VarNumeric"}, {4096, "Vector"},   {8192, "Array"},
        {16384, "ByRef"}};
    return names.value(type, otherwise);
}

/// Where a value arrives.
struct Slot {
    DBLENGTH length;
    DBSTATUS status;
    // Room for 255 characters and the closing null.
    char16_t text[256];

    QString value() const
    {
        // The length counts bytes, so 10 bytes make 5 characters. The minimum keeps the read
        // inside the buffer, at 512 / 2 = 256 characters at most. Any other status, NULL and
        // truncation among them, gives an empty text.
        return status == DBSTATUS_S_OK
                   ? QString::fromUtf16(text, int(std::min<DBLENGTH>(length, sizeof text) / 2))
                   : "";
    }
};

std::vector<QStringList> readRows(const ComPtr<IRowset>& rowset, HACCESSOR accessor, std::size_t columnCount)
{
    std::vector<QStringList> rows;
    std::vector<Slot> record(columnCount);
    HROW handle = 0;
    // GetNextRows() uses the caller's array when this pointer is not null, so the row arrives in
    // `handle` and there is no provider's array to free.
    HROW* handles = &handle;
    DBCOUNTITEM obtained = 0;
    // The end of the rowset is reported by a success code, DB_S_ENDOFROWSET, so the number of rows
    // has to be tested as well.
    while (!oleDBFailed(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &handles), label, 701) &&
           obtained > 0) {
        const bool failed = oleDBFailed(rowset->GetData(handle, accessor, record.data()), label, 702);
        // Released before the outcome of GetData() is looked at, so that a failure does not keep
        // the row. The record no longer needs the handle.
        rowset->ReleaseRows(1, handles, nullptr, nullptr, nullptr);
        // The rows read before a failure are still returned.
        if (failed)
            break;
        QStringList& row = rows.emplace_back();
        for (const Slot& slot : record)
            row.append(slot.value());
    }
    return rows;
}

/// The values of these columns as texts; empty for one that is NULL or too long.
std::vector<QStringList> readTexts(const ComPtr<IRowset>& rowset, const std::vector<DBORDINAL>& ordinals)
{
    std::vector<DBBINDING> bindings;
    for (const DBORDINAL ordinal : ordinals) {
        // The record is an array of Slot, so the offsets for column n begin at n * sizeof(Slot).
        // The texts of a row keep the order of `ordinals`.
        const std::size_t start = bindings.size() * sizeof(Slot);
        bindings.push_back({.iOrdinal = ordinal,
                            .obValue = start + offsetof(Slot, text),
                            .obLength = start + offsetof(Slot, length),
                            .obStatus = start + offsetof(Slot, status),
                            .cbMaxLen = sizeof(Slot::text),
                            .wType = DBTYPE_WSTR});
    }
    ComPtr<IAccessor> accessors;
    HACCESSOR accessor = 0;
    if (oleDBFailed(rowset.query(accessors), label, 711) ||
        oleDBFailed(accessors->CreateAccessor(DBACCESSOR_ROWDATA, bindings.size(), bindings.data(), 0,
                                              &accessor, nullptr),
                    label, 712))
        return {};
    // readRows() must get the same number of columns as there are bindings, because it sizes the
    // record from it.
    std::vector<QStringList> rows = readRows(rowset, accessor, ordinals.size());
    accessors->ReleaseAccessor(accessor, nullptr);
    return rows;
}

/// Empty when one of them is missing.
std::vector<DBORDINAL> ordinalsOf(const OleDBColumns& columns, const QStringList& names)
{
    std::vector<DBORDINAL> ordinals;
    for (const QString& name : names) {
        // Only the provider's name is turned into capitals, so `names` must be given in capitals
        // to match.
        const auto found = std::ranges::find(columns.named(), name, [](const DBCOLUMNINFO& column) {
            return fromOleText(column.pwszName).toUpper();
        });
        if (found == columns.named().end())
            return {};
        // The ordinals follow the order of `names`, which lets getColumns() address the texts as
        // row[0], row[1] and row[2].
        ordinals.push_back(found->iOrdinal);
    }
    return ordinals;
}

class MetaOleDB2 : public MetaDB {
public:
    MetaOleDB2(const QString& linkName, const GlobalParameters* parameters)
    {
        openOleDBConnection(linkName, parameters, session, "ReadOleDB2");
    }

    void runQuery(const QString& sql) override
    {
        clearResult();
        ComPtr<IRowset> rowset;
        OleDBColumns columns;
        // A true result means that the command failed; header and rows then stay empty.
        if (sql.isEmpty() || executeOleDBCommand(session.get(), sql, rowset, columns))
            return;
        std::vector<DBORDINAL> ordinals;
        // Header and ordinals are filled in the same pass, so header[i] names value i of a row.
        for (const DBCOLUMNINFO& column : columns.named()) {
            header.append(fromOleText(column.pwszName));
            ordinals.push_back(column.iOrdinal);
        }
        rows = readTexts(rowset, ordinals);
        // This removes the padding of fixed-length columns, and with it blanks at the ends of the
        // data itself.
        for (QStringList& row : rows)
            for (QString& value : row)
                value = value.trimmed();
    }

    DBColumns getColumns(const QString& catalog, const QString& schema, const QString& table) override
    {
        ComPtr<IRowset> rowset;
        OleDBColumns described;
        // The rowset has to be open before its columns can be described. A failure gives a list
        // without the "*" row.
        if (table.isEmpty() || openColumnsRowset(catalog, schema, table, rowset) ||
            described.read(rowset.get(), label))
            return {};
        const auto ordinals = ordinalsOf(described, {"COLUMN_NAME", "DATA_TYPE", "CHARACTER_OCTET_LENGTH"});
        if (ordinals.empty()) {
            // No call has failed at this point, so the code for the error is supplied here.
            displayOleDBError(DB_E_BADBINDINFO, label, 721);
            return {};
        }
        DBColumns columns{DBColumnInfo::allColumns()};
        for (const QStringList& row : readTexts(rowset, ordinals)) {
            // The provider gives the type's number as text; only its exact decimal form is looked up.
            const QString& type = row[1];
            bool isNumber = false;
            // "130" becomes "WString", whereas "0130" also parses to 130 but prints differently
            // and is kept as it stands, as is a type given by name.
            const int code = type.toInt(&isNumber);
            // The size is in bytes, not characters. A type without a length has NULL here, which
            // arrives as an empty text and becomes -1.
            columns.append({row[0], isNumber && QString::number(code) == type ? typeNameOf(code, type) : type,
                            row[2].isEmpty() ? -1 : row[2].toInt()});
        }
        return columns;
    }

    DBColumns describeSQL(const QString& sql) override
    {
        ComPtr<IRowset> rowset;
        OleDBColumns described;
        if (sql.isEmpty() || executeOleDBCommand(session.get(), sql, rowset, described))
            return {};
        DBColumns columns{DBColumnInfo::allColumns()};
        // The cast turns ~0, OLE DB's mark for a length without a limit, into -1.
        for (const DBCOLUMNINFO& column : described.named())
            columns.append({fromOleText(column.pwszName), typeNameOf(column.wType, "Unknown"),
                            int(column.ulColumnSize)});
        return columns;
    }

    // True once a session has been obtained; the server is not asked.
    bool isConnected() const override { return bool(session); }

private:
    /// Returns true on a failure.
    bool openColumnsRowset(const QString& catalog, const QString& schema, const QString& table,
                           ComPtr<IRowset>& rowset)
    {
        // A VARIANT does not own its string, so these must live until GetRowset() has returned.
        const TextVariant names[] = {TextVariant(unquoteIdentifier(catalog)),
                                     TextVariant(unquoteIdentifier(schema)),
                                     TextVariant(unquoteIdentifier(table))};
        // The order is that of the COLUMNS schema rowset: catalogue, schema, table, column. An
        // empty VARIANT leaves its place unrestricted, so a catalogue without a schema is ignored
        // and the columns are not restricted by name.
        const VARIANT restrictions[] = {catalog.isEmpty() || schema.isEmpty() ? VARIANT() : names[0],
                                        schema.isEmpty() ? VARIANT() : names[1],
                                        names[2],
                                        {}};
        ComPtr<IDBSchemaRowset> schemas;
        return oleDBFailed(session.query(schemas), label, 731) ||
               oleDBFailed(schemas->GetRowset(nullptr, DBSCHEMA_COLUMNS, std::size(restrictions),
                                              restrictions, IID_IRowset, 0, nullptr, rowset.put()),
                           label, 732);
    }

    ComPtr<IOpenRowset> session;
};

} // namespace

std::unique_ptr<MetaDB> openMetaOleDB2(const QString& linkName, const GlobalParameters* parameters)
{
    return std::make_unique<MetaOleDB2>(linkName, parameters);
}
