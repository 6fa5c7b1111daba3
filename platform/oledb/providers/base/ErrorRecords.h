#pragma once

#include "com/OleDB.h"

#include <vector>

struct ErrorRecord {
    HRESULT code;
    QString description;
    QString source;
    QString sqlState = {}; ///< empty when the error has none
    std::int32_t nativeError = 0;
};

/// Makes the records the thread's error object.
void setErrorRecords(std::vector<ErrorRecord> records);

/// An error object of one record. Returns the code: `return raiseError(E_FAIL, source, "...");`
HRESULT raiseError(HRESULT code, const QString& source, const QString& description);
