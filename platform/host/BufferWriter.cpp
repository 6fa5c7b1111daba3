/*
 * Packs chosen cells of a row end to end into one record and reads them back by walking the same
 * field list. The record stores neither types nor offsets, so reader and writer must be set up
 * with the same types in the same order.
 */
#include "host/BufferWriter.h"

#include <numeric>

void BufferWriter::init(const OneRow& row)
{
    QVector<int> columns(row.numberOfColumns());
    std::iota(columns.begin(), columns.end(), 0);
    initForAggr(row, columns);
}

void BufferWriter::initForAggr(const OneRow& row, const QVector<int>& columns)
{
    fields.clear();
    for (int column : columns)
        fields.push_back({column, row.getMetaType(column).type});
}

std::size_t BufferWriter::memRowSize(const Cell* cells) const
{
    std::size_t size = 0;
    for (const auto [column, type] : fields)
        size += cellBytes(type, cells[column]);
    return size;
}

// The destination needs at least `memRowSize` bytes for the same cells.
unsigned char* BufferWriter::writeInBufferDefault(const Cell* cells, unsigned char* destination) const
{
    for (const auto [column, type] : fields) {
        const int size = cellBytes(type, cells[column]);
        std::memcpy(destination, cells[column], size);
        destination += size;
    }
    return destination;
}

const unsigned char* BufferWriter::readFromBuffer(Cell* cells, const unsigned char* source) const
{
    // Cells are filled from index 0 in record order, not by column number: a record of columns 4
    // and 1 sets cells[0] and cells[1]. They point into the record, which must outlive them.
    for (const Field& field : fields) {
        *cells++ = source;
        source += cellBytes(field.type, source);
    }
    return source;
}

bool BufferWriter::readCheckedRecord(Cell* cells, const unsigned char* source, std::size_t size) const
{
    for (const Field& field : fields) {
        const std::ptrdiff_t cellSize = checkedCellBytes(field.type, source, size);
        if (cellSize < 0)
            return false;
        *cells++ = source;
        source += cellSize;
        // Cannot wrap, because the checked size is at most what is left.
        size -= cellSize;
    }
    return size == 0;
}
