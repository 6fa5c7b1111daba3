#pragma once

#include "common/ConnectorAction.h"
#include "common/InputSqlGuard.h"
#include "connections/ODBCConnection.h"
#include "odbcapi/ResultReader.h"

/// The connection of a readODBC run. Each query gets a new statement, and a stop ends its waits.
class QueryChannel {
public:
    explicit QueryChannel(ConnectorAction& action);

    // These two return true when they have failed the run.
    /// `forInput`: the SQL comes from the input. On SQLite's driver the database's views and triggers then
    /// may not call the functions that the driver adds, which reach beyond the database.
    bool open(const QString& linkName, bool forInput = false);
    /// Before each query. A reader of the last one's result must have been dropped.
    bool reAllocHSTMT();

    SQLRETURN execute(const QString& sql);
    OdbcResultReader::Fetched fetch(OdbcResultReader& result);
    /// One row, of which nothing is read.
    SQLRETURN fetchRow();
    /// Passes over the text's further results. Returns true when one of them is an error.
    bool skipOtherResults();

    bool isOpen() const { return session.connection.isConnected(); }
    SqlClient client() const;
    /// After a failure with these diagnostics: whether no later query can succeed.
    bool isLost(const OdbcDiagnostics& diagnostics) const;
    OdbcStatement& statement() { return session.statement; }
    void close() { closeODBCConnection(session); }

private:
    ConnectorAction& action;
    ODBCSession session;
    OdbcCanceller canceller;
    bool isStatementUsed = false;
};
