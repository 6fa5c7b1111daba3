#pragma once

#include "host/OneRow.h"

#include <optional>

/// Writes rows to standard output as UTF-8 CSV, with a header whenever the columns are new.
class CsvPrinter {
public:
    /// False when standard output takes no more.
    bool print(const OneRow& row);

private:
    void appendText(const QString& text);

    std::optional<PinOutMetaData> columns;
    QByteArray line;
};
