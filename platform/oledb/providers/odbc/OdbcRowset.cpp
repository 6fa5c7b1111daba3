/*
 * Presents the current result of an ODBC statement as an OLE DB rowset. Column descriptions are
 * translated once, on construction. Rows are then fetched in blocks: the reader gives each value
 * in turn, and a copy is kept so that the consumer can go back to any row of the block. At the end
 * of the rows, the rowset may also run through the remaining results to bring out their errors.
 */
#include "odbcprovider/OdbcRowset.h"

#include "odbcprovider/OdbcErrors.h"

#include <cstring>

using State = OdbcValue::State;

namespace {

/// Whether a column of the type holds at most its size of characters. The size of another type that comes as
/// text is the width that the driver would show it in.
bool isCharacterType(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

// ODBC counts columns from 1, hence `i + 1`. The length is passed in bytes and leaves out one
// character, so the zeroed buffer stays terminated, and stays an empty text if the call writes
// nothing.
QString typeNameOf(SQLHSTMT statement, int i)
{
    SQLWCHAR name[128] = {};
    SQLSMALLINT length = 0;
    SQLColAttributeW(statement, SQLUSMALLINT(i + 1), SQL_DESC_TYPE_NAME, name, sizeof name - sizeof *name,
                     &length, nullptr);
    return fromOdbcText(name);
}

// Whether the column's size can be given to consumers as a true maximum. Long columns and sizes
// that the driver does not mean as a limit are ruled out first; only text types then need a closer
// look.
bool isBounded(const OdbcResults& results, int i)
{
    const OdbcColumn& column = results.columns[i];
    const OdbcDriver& driver = results.statement.handle.driver();
    if (column.isLong || !driver.isLimit(column.size))
        return false;
    if (dbTypeOf(column.sqlType) != DBTYPE_WSTR)
        return true;
    // PostgreSQL's driver calls an interval, among others, a varchar of the width that it shows it in.
    static const QStringList postgreSqlTexts = {"varchar", "bpchar", "char", "text", "name"};
    // The type name is asked for last, and only on PostgreSQL, as it takes another call to the
    // driver.
    return isCharacterType(column.sqlType) &&
           (driver.kind != OdbcDriver::Kind::PostgreSQL ||
            postgreSqlTexts.contains(typeNameOf(results.statement.handle, i), Qt::CaseInsensitive));
}

} // namespace

std::vector<RowsetColumn> rowsetColumnsOf(const OdbcResults& results)
{
    std::vector<RowsetColumn> columns;
    for (int i = 0; i < int(results.columns.size()); ++i) {
        const OdbcColumn& column = results.columns[i];
        // A size of 0 stands for a column without a known maximum.
        columns.push_back({column.name, dbTypeOf(column.sqlType), isBounded(results, i) ? column.size : 0,
                           DBCOLUMNFLAGS_WRITEUNKNOWN});
    }
    return columns;
}

DBTYPE dbTypeOf(SQLSMALLINT sqlType)
{
    static const std::map<SQLSMALLINT, DBTYPE> types = {{SQL_BIT, DBTYPE_BOOL},
                                                        {SQL_TINYINT, DBTYPE_I1},
                                                        {SQL_SMALLINT, DBTYPE_I2},
                                                        {SQL_INTEGER, DBTYPE_I4},
                                                        {SQL_BIGINT, DBTYPE_I8},
                                                        {SQL_REAL, DBTYPE_R4},
                                                        {SQL_FLOAT, DBTYPE_R8},
                                                        {SQL_DOUBLE, DBTYPE_R8},
                                                        {SQL_NUMERIC, DBTYPE_NUMERIC},
                                                        {SQL_DECIMAL, DBTYPE_NUMERIC},
                                                        {SQL_BINARY, DBTYPE_BYTES},
                                                        {SQL_VARBINARY, DBTYPE_BYTES},
                                                        {SQL_LONGVARBINARY, DBTYPE_BYTES},
                                                        {SQL_TYPE_DATE, DBTYPE_DBDATE},
                                                        {SQL_TYPE_TIME, DBTYPE_DBTIME},
                                                        {SQL_TYPE_TIMESTAMP, DBTYPE_DBTIMESTAMP},
                                                        {SQL_GUID, DBTYPE_GUID}};
    const auto found = types.find(sqlType);
    // Types outside the map, such as SQL_VARCHAR or an interval, are given as text.
    return found == types.end() ? DBTYPE_WSTR : found->second;
}

OdbcRowset::OdbcRowset(std::shared_ptr<OdbcResults> results, bool isLast)
    : Rowset(rowsetColumnsOf(*results)), results(std::move(results)), isLast(isLast)
{
}

// Fills `values` with the next block and counts its rows. `rowCount` is only ever increased here,
// so it must come in as 0; at the end of the result it is left as it was.
HRESULT OdbcRowset::fetchBlock(std::size_t wanted, std::size_t& rowCount)
{
    // Made on the first fetch, so that call's `wanted` sets the block size for the whole result.
    // The cap keeps the conversion to int from overflowing.
    if (!reader)
        reader.emplace(results->statement.handle, results->columns,
                       OdbcResultReader::Options{.blockRows = int(std::min<std::size_t>(wanted, INT_MAX))});
    // Kept texts lie in `texts`, so both are emptied together. Values handed out for the previous
    // block are void from here on.
    values.clear();
    texts.reset();
    switch (results->statement.interruptibly([this] { return reader->fetch(); })) {
    case OdbcResultReader::Fetched::Failed:
        return raiseOdbcError(reader->fetchDiagnostics());
    case OdbcResultReader::Fetched::End:
        return endResult();
    case OdbcResultReader::Fetched::Rows:
        break;
    }
    // A successful fetch already stands on the block's first row, so the row is kept before moving
    // on.
    do {
        if (const HRESULT result = keepRow(); FAILED(result))
            return result;
        ++rowCount;
    } while (reader->nextInBlock());
    return S_OK;
}

// Adds exactly one value per column, which `valuesOf` relies on to find a row: with 3 columns, row
// 2 begins at value 6.
HRESULT OdbcRowset::keepRow()
{
    int i = 0;
    for (const OdbcColumn& column : reader->columns()) {
        const OdbcValue value = reader->value(i++);
        // A value that cannot be read fails the fetch, whereas one that is merely not a number is
        // kept and marked, so the rest of its row remains usable.
        if (value.state == State::Unreadable || value.state == State::BrokenOff)
            return raiseOdbcError(results->statement.handle.diagnostics());
        if (value.state == State::Null)
            values.emplace_back();
        else if (value.state == State::NotANumber)
            values.emplace_back().kind = RowsetValue::Kind::Unconvertible;
        else if (column.kind == OdbcColumn::Kind::Double)
            values.push_back(RowsetValue::ofNumber(value.number(), value.state == State::Rounded));
        else
            values.push_back(keptText(value, column.kind == OdbcColumn::Kind::Binary));
    }
    return S_OK;
}

// Copies the value into `texts`, because the rowset needs it after the reader has moved on.
RowsetValue OdbcRowset::keptText(const OdbcValue& value, bool isBinary)
{
    const bool isCut = value.state == State::Cut;
    // The size is in bytes and a UTF-16 unit takes two: 10 bytes make a text of length 5.
    if (!isBinary)
        return RowsetValue::ofText(std::memcpy(texts.alloc(value.size), value.data, value.size),
                                   value.size / 2, isCut);
    // Two digits for each byte: 0A FF becomes "0AFF", which is 4 characters and takes 8 bytes.
    // `digits` is local, so its characters must be copied as well.
    const QString digits = QByteArray::fromRawData(value.bytes().data(), int(value.size)).toHex().toUpper();
    const std::size_t bytes = digits.size() * sizeof(QChar);
    return RowsetValue::ofText(std::memcpy(texts.alloc(bytes), digits.constData(), bytes), digits.size(),
                               isCut);
}

HRESULT OdbcRowset::endResult()
{
    // The reader was made for this result's columns, which `finish` clears as it moves on, so it
    // goes first.
    reader.reset();
    DBROWCOUNT unused = 0;
    // A failure of a later statement thus comes out of the fetch that finds the end of these rows.
    return isLast ? results->finish(unused) : S_OK;
}

HRESULT openFirstRowset(std::shared_ptr<OdbcResults> results, DBROWCOUNT& rowsAffected, IID wanted,
                        IUnknown** rowset)
{
    // Counts of the statements before the first rowset, such as an INSERT ahead of a SELECT, are
    // added up on the way.
    const HRESULT result = results->advanceToRows(rowsAffected);
    if (result == S_OK)
        return createObject<OdbcRowset>(wanted, rowset, std::move(results));
    // DB_S_NORESULT is no failure: a text without any rowset succeeds, and `rowset` is left
    // untouched.
    return FAILED(result) ? result : S_OK;
}
