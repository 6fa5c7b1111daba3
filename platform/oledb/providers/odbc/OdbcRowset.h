#pragma once

#include "host/RowBuffer.h"
#include "odbcapi/ResultReader.h"
#include "odbcprovider/OdbcResults.h"
#include "provider/Rowset.h"

DBTYPE dbTypeOf(SQLSMALLINT sqlType);
std::vector<RowsetColumn> rowsetColumnsOf(const OdbcResults& results);

/// The rows of the current result. Byte strings come as hexadecimal text.
class OdbcRowset : public Rowset {
public:
    /// `isLast`: nobody else will look at the later results, so their errors are raised at the end of these
    /// rows.
    OdbcRowset(std::shared_ptr<OdbcResults> results, bool isLast = true);

private:
    HRESULT fetchBlock(std::size_t wanted, std::size_t& rowCount) override;
    const RowsetValue* valuesOf(std::size_t row) override { return &values[row * columns.size()]; }
    HRESULT keepRow();
    RowsetValue keptText(const OdbcValue& value, bool isBinary);
    HRESULT endResult();

    const std::shared_ptr<OdbcResults> results;
    const bool isLast;
    std::optional<OdbcResultReader> reader;
    // The reader gives each value once and in order, while a consumer may ask for any row that it holds.
    std::vector<RowsetValue> values;
    RowBuffer texts;
};

/// The rowset of the first result that has columns. Without one it stays null.
HRESULT openFirstRowset(std::shared_ptr<OdbcResults> results, DBROWCOUNT& rowsAffected, IID wanted,
                        IUnknown** rowset);
