#pragma once

#include "host/BufferWriter.h"
#include "host/RowBuffer.h"

/// Copies of the rows of a block, kept until the database has answered and they can be handed on.
class HeldRows {
public:
    /// What is kept of rows like this one: these columns, in this order.
    void setUp(const OneRow& row, const QVector<int>& columns) { format.initForAggr(row, columns); }
    /// Every column.
    void setUp(const OneRow& row) { format.init(row); }

    void append(const OneRow& row)
    {
        unsigned char* record = storage.alloc(format.memRowSize(row.getAllCol()));
        format.writeInBufferDefault(row.getAllCol(), record);
        records.push_back(record);
    }

    int size() const { return int(records.size()); }
    /// Points the first cells of `output` at row i. They stay valid until `clear`.
    void restore(int i, OneRow& output) const { restore(i, output.getAllColForWrite()); }
    void restore(int i, Cell* cells) const { format.readFromBuffer(cells, records[i]); }

    void clear()
    {
        records.clear();
        storage.reset();
    }

private:
    BufferWriter format;
    RowBuffer storage;
    std::vector<const unsigned char*> records;
};
