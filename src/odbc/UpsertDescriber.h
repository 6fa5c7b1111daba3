#pragma once

#include "connections/ODBCConnection.h"
#include "odbc/UpsertColumns.h"
#include "odbcapi/Parameters.h"

/// Finds out what the database expects in each parameter of upsertODBC's prepared statement.
class UpsertDescriber {
public:
    UpsertDescriber(ActionUpsertODBC& action, const UpsertColumns& columns, ODBCSession& session)
        : action(action), columns(columns), session(session)
    {
    }

    /// Also checks the row's floating-point columns against them. Returns true when the run must end.
    bool describe(const OneRow& row);

    std::vector<ParamDescription> paramDescriptions;

private:
    bool describeFromTable(int first);
    bool refusesType(int i);
    QString selectText(const QStringList& names, const QString& top, const QString& end) const;

    ActionUpsertODBC& action;
    const UpsertColumns& columns;
    ODBCSession& session;
};

/// Logs why a statement has failed, and the statement, and fails the run. Returns true.
bool failStatement(ConnectorAction& action, const QString& label, const OdbcDiagnostics& diagnostics,
                   const QString& sql);
