#pragma once

#include "odbcapi/Driver.h"
#include "odbcapi/Handles.h"

#include <QStringList>

/// A connection with an environment of its own. Dropping it rolls an open transaction back.
class OdbcConnection {
public:
    /// The step at which `allocate` failed.
    enum class Failure { None, Environment, Version, Connection };

    OdbcConnection() = default;
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;
    ~OdbcConnection() { close(); }

    /// The handles, which then serve for any number of tries to connect.
    Failure allocate();
    /// Never prompts.
    SQLRETURN connect(const QString& connectionString);
    /// A null password is not sent.
    SQLRETURN connect(const QString& dsn, const QString& user, const QString& password);
    /// Its statements must have been dropped.
    void close();

    SQLRETURN setAutoCommit(bool on);
    SQLRETURN commit() { return SQLEndTran(SQL_HANDLE_DBC, handle, SQL_COMMIT); }
    SQLRETURN rollBack() { return SQLEndTran(SQL_HANDLE_DBC, handle, SQL_ROLLBACK); }

    bool isConnected() const { return connected; }
    const OdbcDriver& driver() const { return traits; }
    /// Those of the environment while there is no connection handle. They hold no password.
    OdbcDiagnostics diagnostics() const;
    operator SQLHDBC() const { return handle; }

private:
    SQLRETURN noteOutcome(SQLRETURN result, const QStringList& passwords);

    OdbcHandle<SQL_HANDLE_ENV> environment;
    OdbcHandle<SQL_HANDLE_DBC> handle;
    OdbcDriver traits;
    QStringList passwordsTried;
    bool connected = false;
    bool autoCommits = true;
};
