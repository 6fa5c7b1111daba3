#pragma once

#include "odbcapi/Diagnostics.h"
#include "odbcapi/Driver.h"

#include <utility>

class OdbcConnection;

/// Owns an ODBC handle, and converts to it for the calls that have no method here.
template<SQLSMALLINT handleType>
class OdbcHandle {
public:
    OdbcHandle() = default;
    OdbcHandle(OdbcHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    OdbcHandle& operator=(OdbcHandle&& other) noexcept
    {
        std::swap(handle, other.handle);
        return *this;
    }
    ~OdbcHandle() { reset(); }

    /// Frees the handle that it holds first. After a failure it is empty, and the parent has the reason.
    SQLRETURN allocate(SQLHANDLE parent)
    {
        reset();
        SQLHANDLE fresh = nullptr;
        const SQLRETURN result = SQLAllocHandle(handleType, parent, &fresh);
        if (SQL_SUCCEEDED(result))
            handle = fresh;
        return result;
    }

    void reset()
    {
        if (handle)
            SQLFreeHandle(handleType, std::exchange(handle, nullptr));
    }

    operator SQLHANDLE() const { return handle; }
    OdbcDiagnostics diagnostics() const { return readDiagnostics(handleType, handle); }

private:
    SQLHANDLE handle = nullptr;
};

/// To be dropped before its connection: declare it after that.
class OdbcStatement : public OdbcHandle<SQL_HANDLE_STMT> {
public:
    SQLRETURN allocate(const OdbcConnection& connection);

    SQLRETURN execute(const QString& sql);
    SQLRETURN prepare(const QString& sql);
    SQLRETURN setAttribute(SQLINTEGER attribute, SQLPOINTER value)
    {
        return SQLSetStmtAttrW(*this, attribute, value, 0);
    }
    /// Drops what is left of the result, if there is one.
    SQLRETURN closeCursor() { return SQLFreeStmt(*this, SQL_CLOSE); }

    const OdbcDriver& driver() const { return traits; }

private:
    OdbcDriver traits;
};
