/*
 * Gathers rows in one array per parameter and sends them with a single SQLExecute. Setters fill
 * the row at index `rows`, and execute() then announces the row count, binds the arrays that are
 * new or have moved, runs the statement and collects its row counts. The driver holds raw pointers
 * into this object, so a widened array must be bound again, and the destructor detaches them all.
 */
#include "odbcapi/ParameterBlock.h"

#include <algorithm>

namespace {

using Call = BlockResult::Call;

constexpr std::size_t terminatorBytes = 2;

/// Half as much again, so that widening is rare; even, so that UTF-16 stays aligned.
std::size_t widthFor(std::size_t bytes)
{
    // A text of 10 bytes gets 4 + 20 * 3 / 2 = 34, which leaves 32 beside the terminator.
    const std::size_t width = 4 + (bytes + 10) * 3 / 2;
    return width + width % 2;
}

/// Left unwritten, so that the rows that a block never gets cost no memory.
template<class T>
std::unique_ptr<T[]> reserve(std::size_t count)
{
    return std::make_unique_for_overwrite<T[]>(count);
}

} // namespace

ParameterBlock::ParameterBlock(OdbcStatement& statement, const OdbcDriver& driver, int capacity)
    : statement(statement), driver(driver), capacity(capacity), statuses(reserve<SQLUSMALLINT>(capacity))
{
}

ParameterBlock::~ParameterBlock()
{
    // The driver would otherwise keep addresses of arrays that are about to be freed, and a later
    // execution would still expect a block.
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    statement.setAttribute(SQL_ATTR_PARAMSET_SIZE, odbcValue(1));
    statement.setAttribute(SQL_ATTR_PARAM_STATUS_PTR, nullptr);
    statement.setAttribute(SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr);
}

void ParameterBlock::addColumn(const ParamDescription& binding, std::size_t textBytes)
{
    const std::size_t width = isTextCType(binding.cType) ? widthFor(textBytes) : 8;
    columns.push_back({binding, width, reserve<unsigned char>(capacity * width), reserve<SQLLEN>(capacity)});
}

unsigned char* ParameterBlock::textSlot(int k, std::size_t bytes)
{
    // Widening comes before slot(), whose pointer into the old array would dangle.
    if (bytes + terminatorBytes > columns[k].width)
        widen(columns[k], bytes);
    unsigned char* text = slot(k, bytes);
    std::memset(text + bytes, 0, terminatorBytes);
    return text;
}

void ParameterBlock::widen(Column& column, std::size_t bytes)
{
    const std::size_t width = widthFor(bytes);
    auto values = reserve<unsigned char>(capacity * width);
    // Only finished rows are copied, as the current one is written afterwards. A NULL has a
    // negative indicator and no bytes to copy.
    for (int row = 0; row < rows; ++row)
        if (const SQLLEN length = column.indicators[row]; length >= 0)
            std::memcpy(&values[row * width], &column.values[row * column.width], length + terminatorBytes);
    column.values = std::move(values);
    column.width = width;
    // A column that was never bound stays New, so that a failure to bind it is not reported as a
    // rebinding.
    if (column.state == Column::Bound)
        column.state = Column::Moved;
}

BlockResult ParameterBlock::execute()
{
    BlockResult result;
    // Rows that the driver never reports on thus count as not applied.
    std::fill_n(statuses.get(), rows, SQL_PARAM_UNUSED);
    rowsProcessed = 0;
    if (fails(announceRows(), Call::ParamOptions, result) || bind(result))
        return result;

    SQLRETURN code = SQLExecute(statement);
    // Some drivers go on after a bad row, and only mention it.
    if (code == SQL_SUCCESS_WITH_INFO && std::count(statuses.get(), statuses.get() + rows, SQL_PARAM_ERROR))
        code = SQL_ERROR;
    if (!fails(code, Call::Execute, result)) {
        result.code = code;
        countRows(result);
    }
    // This also covers a failure in countRows(), which may leave results pending.
    if (result.failed())
        statement.closeCursor();
    return result;
}

/// A single row needs no arrays, which not every driver has.
SQLRETURN ParameterBlock::announceRows()
{
    // The count starts at 1, ODBC's own default, so a block that only ever sends single rows sets
    // none of these attributes.
    if (std::exchange(announcedRows, rows) == rows)
        return SQL_SUCCESS;
    statement.setAttribute(SQL_ATTR_PARAM_STATUS_PTR, statuses.get());
    statement.setAttribute(SQL_ATTR_PARAMS_PROCESSED_PTR, &rowsProcessed);
    const SQLRETURN code = statement.setAttribute(SQL_ATTR_PARAMSET_SIZE, odbcValue(rows));
    // No block has 0 rows, so the next execution announces its count again.
    if (!SQL_SUCCEEDED(code))
        announcedRows = 0;
    return code;
}

bool ParameterBlock::bind(BlockResult& result)
{
    SQLUSMALLINT number = 0;
    for (Column& column : columns) {
        ++number;
        if (column.state == Column::Bound)
            continue;
        const ParamDescription& binding = column.binding;
        // An open size is replaced by the slot's width, which no value in the array exceeds.
        const SQLULEN size =
            binding.columnSize == 0 && isTextCType(binding.cType) ? column.width : binding.columnSize;
        if (fails(SQLBindParameter(statement, number, SQL_PARAM_INPUT, binding.cType, binding.sqlType, size,
                                   binding.decimalDigits, column.values.get(), SQLLEN(column.width),
                                   column.indicators.get()),
                  column.state == Column::New ? Call::BindParameter : Call::RebindParameter, result))
            return true;
        column.state = Column::Bound;
    }
    return false;
}

/// A driver gives either one result with the total, or one result for each row.
void ParameterBlock::countRows(BlockResult& result)
{
    std::vector<SQLLEN>& counts = result.rowCounts;
    for (SQLRETURN more = SQL_SUCCESS; more != SQL_NO_DATA; more = SQLMoreResults(statement)) {
        SQLLEN count = 0;
        // After SQL_NO_DATA the first result counts as 0 without asking the driver.
        const bool foundNothing = result.code == SQL_NO_DATA && counts.empty();
        if (fails(more, Call::MoreResults, result) ||
            (!foundNothing && fails(SQLRowCount(statement, &count), Call::RowCount, result)))
            return;
        counts.push_back(count);
    }
    // The further results of a single row are those of further statements, or of triggers.
    if (rows == 1)
        counts.resize(1);
    for (SQLLEN count : counts)
        if (count >= 0)
            result.rowCount = std::max<SQLLEN>(result.rowCount, 0) + count;
    // For three rows, counts of 1, 0 and 2 give a total of 3 and are kept; a single count of 3
    // gives the same total but is dropped, as it tells no rows apart.
    if (counts.size() != std::size_t(rows))
        counts.clear();
}

bool ParameterBlock::fails(SQLRETURN code, Call call, BlockResult& result) const
{
    if (SQL_SUCCEEDED(code) || code == SQL_NO_DATA)
        return false;
    result.code = code;
    result.failedCall = call;
    result.diagnostics = statement.diagnostics();
    result.rowCounts.clear();
    return true;
}

bool ParameterBlock::wasApplied(int row) const
{
    // With 3 rows processed, rows 0 to 2 count as applied.
    if (driver.kind == OdbcDriver::Kind::SQLite) // it leaves the statuses alone
        return SQLULEN(row) < rowsProcessed;
    return statuses[row] == SQL_PARAM_SUCCESS || statuses[row] == SQL_PARAM_SUCCESS_WITH_INFO;
}
