#pragma once

#include "host/OneRow.h"

/// Learns from the rows what each untyped column holds, and how long its values and the keys get.
class ColumnSurvey {
public:
    /// Numbers are to be kept as doubles, or as floats where `useFloat53` is false.
    ColumnSurvey(const PinOutMetaData& declared, bool useFloat53);

    /// The declared types, each with the length 0.
    PinOutMetaData unexamined() const;
    void updateCreateTableMeta(const OneRow& row);
    /// An untyped column has become '0' (all integers), 'F' (all numbers) or 'A'.
    PinOutMetaData finalizeCreateTableMeta() const;
    /// The untyped columns that have become 'F'.
    std::vector<int> numberColumns() const;
    /// For each column that has become 'F' though some of its numbers do not read back as written from the
    /// floating-point type: its index, how many, and the first with its row (from 1).
    struct Misfits {
        int index;
        qint64 count;
        qint64 firstRow;
        QString firstValue;
    };
    std::vector<Misfits> misfits() const;

private:
    struct TextColumn {
        int index;
        char type = '0';
        int length = 0;
        Misfits misfits{index, 0, 0, {}};

        void examine(Cell cell, qint64 row, bool useFloat53);
        void noteMisfit(qint64 row, const QString& text);
    };
    struct KeyColumn {
        int index;
        std::uint32_t largest = 0;
    };

    PinOutMetaData declared;
    bool useFloat53;
    qint64 rows = 0;
    std::vector<TextColumn> textColumns;
    std::vector<KeyColumn> keyColumns;
};
