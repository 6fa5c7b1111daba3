#pragma once

#include "host/OneRow.h"

/// Learns from the rows what each untyped column holds, and how long its values and the keys get.
class ColumnSurvey {
public:
    explicit ColumnSurvey(const PinOutMetaData& declared);

    /// The declared types, each with the length 0.
    PinOutMetaData unexamined() const;
    void updateCreateTableMeta(const OneRow& row);
    /// An untyped column has become '0' (all integers), 'F' (all numbers) or 'A'.
    PinOutMetaData finalizeCreateTableMeta() const;
    /// The untyped columns that have become 'F'.
    std::vector<int> numberColumns() const;

private:
    struct TextColumn {
        int index;
        char type = '0';
        int length = 0;

        void examine(Cell cell);
    };
    struct KeyColumn {
        int index;
        std::uint32_t largest = 0;
    };

    PinOutMetaData declared;
    std::vector<TextColumn> textColumns;
    std::vector<KeyColumn> keyColumns;
};
