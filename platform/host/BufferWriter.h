#pragma once

#include "host/OneRow.h"

/// Copies the cells of a row into one flat record, and points a row's cells back into a record.
class BufferWriter {
public:
    /// A record holds every column of rows like this one.
    void init(const OneRow& row);
    /// A record holds these columns, in this order.
    void initForAggr(const OneRow& row, const QVector<int>& columns);
    void close() { fields.clear(); }

    std::size_t memRowSize(const Cell* cells) const;
    /// Returns the end of the record.
    unsigned char* writeInBufferDefault(const Cell* cells, unsigned char* destination) const;
    /// Sets one cell for each field of the record, and returns the end of the record.
    const unsigned char* readFromBuffer(Cell* cells, const unsigned char* source) const;
    /// The same for a record of `size` bytes that may be damaged. False, with some cells set, unless the
    /// fields fill the record exactly.
    bool readCheckedRecord(Cell* cells, const unsigned char* source, std::size_t size) const;

private:
    struct Field {
        int column;
        char type;
    };
    std::vector<Field> fields;
};
