#pragma once

// Statements that are executed for their effect, and what their failure means for the connection.

#include "odbcapi/Connection.h"

struct ExecutionResult {
    /// SQL_SUCCESS_WITH_INFO when any statement of the text had something to say.
    SQLRETURN code = SQL_SUCCESS;
    OdbcDiagnostics diagnostics;

    /// SQL_NO_DATA, the answer to an UPDATE or DELETE that finds no row, is no failure.
    bool failed() const { return !SQL_SUCCEEDED(code) && code != SQL_NO_DATA; }
};

/// Executes a text and passes over all its results, because the error of a later statement may only show
/// there. Leaves the cursor closed.
ExecutionResult executeToEnd(OdbcStatement& statement, const QString& sql);

/// After a failure with these diagnostics: whether the server is gone.
bool isConnectionLost(const OdbcConnection& connection, const OdbcDiagnostics& diagnostics);

/// After a failure in a transaction that had changed rows: whether those changes are gone too, as after
/// a deadlock. On SQLite, a new transaction then takes the place of the lost one.
bool isTransactionLost(const OdbcConnection& connection, const OdbcDiagnostics& diagnostics);

/// After a prepared statement that answered success and changed no row: the errors that the driver kept to
/// itself. MariaDB's does so with "Data truncated", whose state looks like that of a warning.
OdbcDiagnostics unreportedErrors(const OdbcConnection& connection);
