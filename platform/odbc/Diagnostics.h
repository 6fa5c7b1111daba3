#pragma once

#include "odbcapi/Api.h"

#include <vector>

struct OdbcDiagnostic {
    QString state; ///< five characters
    int nativeCode = 0;
    QString text;
};
using OdbcDiagnostics = std::vector<OdbcDiagnostic>;

/// What the last call on the handle has to say. The next call on it forgets that.
OdbcDiagnostics readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

/// A driver may quote a connection string that it cannot make sense of, or the password itself.
OdbcDiagnostics withoutPasswords(OdbcDiagnostics records, const QStringList& passwords);
