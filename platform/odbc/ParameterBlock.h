#pragma once

#include "odbcapi/Execution.h"
#include "odbcapi/Parameters.h"

#include <cstring>
#include <memory>

/// What became of a block.
struct BlockResult : ExecutionResult {
    enum class Call { ParamOptions, BindParameter, RebindParameter, Execute, RowCount, MoreResults };
    /// Which call failed, if one did.
    Call failedCall = Call::Execute;

    /// The rows that the whole block has changed; negative when the driver does not say.
    SQLLEN rowCount = -1;
    /// Those of each row of the block, where the driver tells them apart (PostgreSQL's does); else empty.
    std::vector<SQLLEN> rowCounts;
};

/// Column-wise parameter arrays: one execution of a prepared statement sends a block of rows.
///
///     block.addColumn(bindingFor(driver, SQL_C_DOUBLE, described));
///     block.setDouble(0, 1.5);
///     block.endRow();
///     const BlockResult result = block.execute();
///     block.clear();
///
/// What allocates throws std::bad_alloc when it cannot.
class ParameterBlock {
public:
    /// The statement must outlive the block.
    ParameterBlock(OdbcStatement& statement, const OdbcDriver& driver, int capacity);
    ParameterBlock(const ParameterBlock&) = delete;
    ParameterBlock& operator=(const ParameterBlock&) = delete;
    ~ParameterBlock();

    /// The next parameter. `textBytes` is the length to expect of a text; a longer one widens the array.
    void addColumn(const ParamDescription& binding, std::size_t textBytes = 0);

    // The value of parameter k in the row that is being filled.
    void setNull(int k) { columns[k].indicators[rows] = SQL_NULL_DATA; }
    void setDouble(int k, double value) { std::memcpy(slot(k, sizeof value), &value, sizeof value); }
    void setInteger(int k, std::int64_t value) { std::memcpy(slot(k, sizeof value), &value, sizeof value); }
    /// Room for a text of that many bytes, which the caller writes. Its terminator is in place.
    unsigned char* textSlot(int k, std::size_t bytes);
    void endRow() { ++rows; }

    int size() const { return rows; }
    void clear() { rows = 0; }

    /// Sends the rows, of which there is at least one, and leaves the statement ready for the next block.
    BlockResult execute();
    /// After a failed execution: whether that row's effect stands. SQLite keeps the rows before the bad
    /// one, PostgreSQL the batches (of 100 by default) before it, MariaDB nothing.
    bool wasApplied(int row) const;

private:
    struct Column {
        ParamDescription binding;
        std::size_t width = 0;
        std::unique_ptr<unsigned char[]> values;
        std::unique_ptr<SQLLEN[]> indicators;
        enum { New, Bound, Moved } state = New;
    };

    unsigned char* slot(int k, std::size_t bytes)
    {
        Column& column = columns[k];
        column.indicators[rows] = SQLLEN(bytes);
        return column.values.get() + rows * column.width;
    }

    void widen(Column& column, std::size_t bytes);
    bool bind(BlockResult& result);
    SQLRETURN announceRows();
    void countRows(BlockResult& result);
    /// Returns true, with the reason noted, when the code is a failure.
    bool fails(SQLRETURN code, BlockResult::Call call, BlockResult& result) const;

    OdbcStatement& statement;
    OdbcDriver driver;
    std::vector<Column> columns;
    int capacity;
    int rows = 0;
    int announcedRows = 1;
    std::unique_ptr<SQLUSMALLINT[]> statuses;
    SQLULEN rowsProcessed = 0;
};
