#pragma once

#include "host/OneRow.h"

#include <optional>
#include <string>

/// Writes rows to standard output as UTF-8 CSV, with a header whenever the columns are new.
class CsvPrinter {
public:
    /// False when standard output takes no more.
    bool print(const OneRow& row);
    /// Writes the header of the row's columns unless a row has been printed; nothing for a row without
    /// columns.
    bool printHeader(const OneRow& row);

private:
    void appendHeader(const OneRow& row);
    bool write();
    void appendText(const QString& text);
    void appendTextCell(Cell cell);

    std::optional<PinOutMetaData> columns;
    std::string line;
};
