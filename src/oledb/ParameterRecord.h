#pragma once

#include "com/OleDBTypes.h"
#include "host/OneRow.h"

#include <optional>

/// The layout of the record in which a provider gets a row: a status, a length and a value for each column.
class ParameterRecord {
public:
    struct Overflow {
        int inputColumn;
        /// Whether the table's column is too small, and not only the room that the record has for it.
        bool exceedsTable;
    };

    /// The next slot, for the values of an input column on their way to that column of the table.
    void addColumn(const OneRow& row, int inputColumn, const DBCOLUMNINFO& tableColumn, bool isParameter,
                   int minColSize);
    /// Copies the row's cells, unless a text is too long.
    std::optional<Overflow> fill(const OneRow& row, unsigned char* record) const;

    std::vector<DBBINDING> bindings;
    DBLENGTH rowSize = 0;

private:
    struct Source {
        int inputColumn;
        std::optional<DBLENGTH> maxTextBytes; ///< the table's limit, if it has one
    };
    std::vector<Source> sources;
};
