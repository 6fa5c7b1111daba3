/*
 * Translates ODBC diagnostics into OLE DB error records. Each SQL state is mapped to an HRESULT,
 * real errors are moved ahead of remarks, and the first record's code becomes the result of the
 * failed call. The provider's own errors go out under the same source name.
 */
#include "odbcprovider/OdbcErrors.h"

#include <algorithm>

namespace {

const QString source = "OLE DB provider for ODBC drivers";

HRESULT codeOf(const QString& state, HRESULT otherwise)
{
    // The first match counts, so a longer beginning must stand before a shorter one: "22001" gives
    // DB_E_DATAOVERFLOW, while "22012" falls through to "22" and gives DB_E_CANTCONVERTVALUE.
    static constexpr std::pair<const char*, HRESULT> byBeginning[] = {
        {"23", DB_E_INTEGRITYVIOLATION}, {"22001", DB_E_DATAOVERFLOW},     {"22003", DB_E_DATAOVERFLOW},
        {"22", DB_E_CANTCONVERTVALUE},   {"07006", DB_E_CANTCONVERTVALUE}, {"42S02", DB_E_NOTABLE},
        {"42P01", DB_E_NOTABLE},         {"42", DB_E_ERRORSINCOMMAND},     {"HY008", DB_E_CANCELED},
        {"57014", DB_E_CANCELED},
    };
    for (const auto& [beginning, code] : byBeginning)
        if (state.startsWith(beginning))
            return code;
    return otherwise;
}

bool isRemark(const ErrorRecord& record)
{
    return record.sqlState.startsWith("00") || record.sqlState.startsWith("01");
}

} // namespace

std::vector<ErrorRecord> errorRecordsOf(const OdbcDiagnostics& diagnostics, HRESULT otherwise)
{
    std::vector<ErrorRecord> records;
    for (const auto& [state, nativeCode, text] : diagnostics)
        records.push_back({codeOf(state, otherwise), text, source, state, nativeCode});
    // `raiseOdbcError` reads the first record, so the list must never be empty.
    if (records.empty())
        records.push_back({otherwise, "The driver failed and gave no reason.", source});
    // Stable, so the driver's order holds within each group: 01000, 23000, 42000 becomes 23000,
    // 42000, 01000.
    std::ranges::stable_partition(records, std::not_fn(isRemark));
    return records;
}

HRESULT raiseOdbcError(const OdbcDiagnostics& diagnostics, HRESULT otherwise)
{
    const std::vector<ErrorRecord> records = errorRecordsOf(diagnostics, otherwise);
    setErrorRecords(records);
    return records.front().code;
}

HRESULT raiseProviderError(HRESULT code, const QString& description)
{
    return raiseError(code, source, description);
}

OdbcDiagnostic lostWorkDiagnostic()
{
    return {"40000", 0, "The database has rolled back all rows since the last commit."};
}

OdbcDiagnostic lostConnectionDiagnostic()
{
    return {"08S01", 0, "The connection to the database is lost."};
}
