#pragma once

#include "odbcapi/Diagnostics.h"
#include "provider/ErrorRecords.h"

/// An error record for each diagnostic, and at least one. Its code follows from its SQL state, where OLE DB
/// has one for that.
std::vector<ErrorRecord> errorRecordsOf(const OdbcDiagnostics& diagnostics, HRESULT otherwise = E_FAIL);

/// Makes them the thread's error object, and returns the code of the first that is not a mere remark.
HRESULT raiseOdbcError(const OdbcDiagnostics& diagnostics, HRESULT otherwise = E_FAIL);

/// For an error that the provider finds itself.
HRESULT raiseProviderError(HRESULT code, const QString& description);

OdbcDiagnostic lostWorkDiagnostic();
OdbcDiagnostic lostConnectionDiagnostic();
