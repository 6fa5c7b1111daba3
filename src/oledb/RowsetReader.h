#pragma once

#include "com/OleDB.h"
#include "host/CellFormat.h"

#include <memory>
#include <span>
#include <vector>

inline bool isFloatingPoint(const DBCOLUMNINFO& column)
{
    return column.wType == DBTYPE_R4 || column.wType == DBTYPE_R8;
}

/// Turns the rows of a rowset into cells: doubles for its floating-point columns, trimmed texts for all
/// others. Failing calls are reported under the label.
class RowsetReader {
public:
    enum class Outcome { Row, End, Failure };

    RowsetReader(ComPtr<IRowset> rowset, const char* label) : rowset(std::move(rowset)), label(label) {}
    ~RowsetReader();

    /// Binds the columns and fetches the first block.
    Outcome start(std::span<const DBCOLUMNINFO> columns, int maxColSizeInByte, int rowSetBufferSize);
    /// Sets a cell for each column. They point into this object, and are valid until the next call.
    Outcome readRow(Cell* cells);

private:
    void layOutRecord(std::span<const DBCOLUMNINFO> columns, std::size_t maxColSizeInByte);
    Outcome fetchBlock();
    HRESULT releaseRows();

    const ComPtr<IRowset> rowset;
    const char* const label;

    std::vector<DBBINDING> bindings;
    std::unique_ptr<unsigned char[]> record;
    ComPtr<IAccessor> accessors;
    HACCESSOR accessor = 0;

    std::unique_ptr<HROW[]> rowHandles;
    DBROWCOUNT blockSize = 0;
    DBCOUNTITEM nRowsObtained = 0;
    DBCOUNTITEM currentRow = 0;
};
