#pragma once

#include "com/OleDB.h"
#include "common/ValueLosses.h"
#include "host/CellFormat.h"

#include <memory>
#include <span>
#include <vector>

inline bool isFloatingPoint(const DBCOLUMNINFO& column)
{
    return column.wType == DBTYPE_R4 || column.wType == DBTYPE_R8;
}

/// Turns the rows of a rowset into cells: doubles for its floating-point columns, trimmed texts for all
/// others. Failing calls are reported under the label; values that the provider could not deliver as they
/// are, in the losses.
class RowsetReader {
public:
    enum class Outcome { Row, End, Failure };

    RowsetReader(ComPtr<IRowset> rowset, const char* label, ValueLosses& losses)
        : rowset(std::move(rowset)), label(label), losses(losses)
    {
    }
    ~RowsetReader();

    /// Binds the columns and fetches the first block.
    Outcome start(std::span<const DBCOLUMNINFO> columns, int maxColSizeInByte, int rowSetBufferSize);
    /// Sets a cell for each column. They point into this object, and are valid until the next call. The
    /// row's number is the one that the losses give.
    Outcome readRow(Cell* cells, qint64 rowNumber);

private:
    void layOutRecord(std::span<const DBCOLUMNINFO> columns, std::size_t maxColSizeInByte);
    Outcome fetchBlock();
    HRESULT releaseRows();
    Cell cellOf(int column, unsigned char* values, qint64 rowNumber);
    Cell numberCellOf(int column, DBSTATUS status, unsigned char* slot, qint64 rowNumber);
    Cell statusCellOf(int column, DBSTATUS status, qint64 rowNumber);

    const ComPtr<IRowset> rowset;
    const char* const label;
    ValueLosses& losses;
    QByteArray maxColSizeRemedy;

    std::vector<DBBINDING> bindings;
    std::unique_ptr<unsigned char[]> record;
    ComPtr<IAccessor> accessors;
    HACCESSOR accessor = 0;

    std::unique_ptr<HROW[]> rowHandles;
    DBROWCOUNT blockSize = 0;
    DBCOUNTITEM nRowsObtained = 0;
    DBCOUNTITEM currentRow = 0;
};
