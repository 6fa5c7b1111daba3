#pragma once

// The way from a link of the graph to an ODBC connection, and from a driver's diagnostics to the log.

#include "odbcapi/Canceller.h"
#include "odbcapi/Connection.h"

class GlobalParameters;
struct ConnectionList;
class QComboBox;

/// A connection and its statement. Dropping it frees the statement, rolls back and disconnects.
struct ODBCSession {
    OdbcConnection connection;
    OdbcStatement statement;
};

/// Connects, with the graph's retries. Returns true, with the reason logged and nothing held, when it fails.
bool openODBCConnection(const QString& linkName, const GlobalParameters* parameters, ODBCSession& session);
/// What follows the message that names an undefined link, of either kind: how to find the right one.
QString undefinedLinkHelp(const QString& linkName, const ConnectionList& links, const char* kind);
void closeODBCConnection(ODBCSession& session);

/// Cancels the calls that it watches when the user stops the run.
OdbcCanceller cancelWhenStopped(const GlobalParameters& parameters);

/// Logs the records as warnings. Returns a summary of their native codes, 0 when they have none.
int displayODBCError(const QString& label, const OdbcDiagnostics& records);
int displayODBCError(const QString& label, SQLSMALLINT handleType, SQLHANDLE handle);

/// Lists the graph's ODBC links and selects the named one. Returns true when it is not among them.
bool fillODBCLinkCombo(QComboBox* combo, const QString& linkName, const GlobalParameters* parameters);
