#pragma once

#include "host/RowBuffer.h"
#include "odbc/ActionReadODBC.h"
#include "odbc/ReportLimit.h"
#include "odbcapi/ResultReader.h"
#include "system/Encodings.h"

/// Makes readODBC's cells of a result's values. Doubles and UTF-16 texts stay where the driver put them.
class RowBuilder {
public:
    RowBuilder(ActionReadODBC& action, const OdbcStatement& statement, std::optional<TextDecoder> decoder);

    /// The cells of the current row, valid until the next. False, after an error, for a row to be dropped.
    bool build(OdbcResultReader& result, Cell* cells);

private:
    Cell cellOf(const OdbcResultReader& result, int column, const OdbcValue& value);
    Cell decodedCell(const OdbcResultReader& result, int column, std::string_view bytes);
    void reportLoss(const OdbcResultReader& result, int column, const OdbcValue& value);
    QString failedReadLabel(const OdbcResultReader& result, int column, OdbcValue::State state) const;

    ActionReadODBC& action;
    const OdbcStatement& statement;
    std::optional<TextDecoder> decoder;
    RowBuffer rowBuffer{20000};
    ReportLimit lossReports;
};
