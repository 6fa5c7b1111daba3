/*
 * Defines a set of ODBC functions, so that this program's calls arrive here before the driver
 * manager. Each passes its name and arguments to one template, which finds the real function and
 * either calls it or leaves the answer to the hook. Constructing a DriverFaults sets the hook and
 * destroying it clears it. One hook serves the whole process without a lock, so two objects must
 * not overlap, nor may one come or go while another thread makes a call.
 */
#include "DriverFaults.h"

#include <dlfcn.h>

namespace {

DriverFaults::Hook activeHook;

template<class... Arguments>
SQLRETURN intercept(const char* name, Arguments... arguments)
{
    // RTLD_NEXT skips the definition here; an ordinary lookup would find the wrapper again and
    // recurse. The function type is built from the argument types, so a wrapper must keep their
    // types and order.
    const auto real = reinterpret_cast<SQLRETURN (*)(Arguments...)>(dlsym(RTLD_NEXT, name));
    return activeHook ? activeHook(name, [&] { return real(arguments...); }) : real(arguments...);
}

} // namespace

DriverFaults::DriverFaults(Hook hook)
{
    activeHook = std::move(hook);
}

DriverFaults::DriverFaults(std::string_view failing, int afterCalls)
    : DriverFaults([=](std::string_view function, const Call& call) mutable -> SQLRETURN {
          // The count falls only when the name matches, because && stops before it. With
          // afterCalls 1 the first such call sees 1 and goes through; the second sees 0 and fails,
          // as do later ones. The name is held as a view, so its text must outlive the hook.
          return function == failing && afterCalls-- <= 0 ? SQL_ERROR : call();
      })
{
}

DriverFaults::~DriverFaults()
{
    activeHook = nullptr;
}

// The linker prefers these to the driver manager's.

SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* handle)
{
    return intercept(__func__, type, parent, handle);
}

SQLRETURN SQLSetEnvAttr(SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    return intercept(__func__, environment, attribute, value, length);
}

SQLRETURN SQLGetInfoW(SQLHDBC connection, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT room,
                      SQLSMALLINT* length)
{
    return intercept(__func__, connection, type, value, room, length);
}

SQLRETURN SQLSetStmtAttrW(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    return intercept(__func__, statement, attribute, value, length);
}

SQLRETURN SQLNumResultCols(SQLHSTMT statement, SQLSMALLINT* count)
{
    return intercept(__func__, statement, count);
}

SQLRETURN SQLDescribeColW(SQLHSTMT statement, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT room,
                          SQLSMALLINT* length, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                          SQLSMALLINT* nullable)
{
    return intercept(__func__, statement, column, name, room, length, type, size, digits, nullable);
}

SQLRETURN SQLBindCol(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER value, SQLLEN room,
                     SQLLEN* length)
{
    return intercept(__func__, statement, column, type, value, room, length);
}

SQLRETURN SQLFetchScroll(SQLHSTMT statement, SQLSMALLINT direction, SQLLEN offset)
{
    return intercept(__func__, statement, direction, offset);
}

SQLRETURN SQLSetPos(SQLHSTMT statement, SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT lock)
{
    return intercept(__func__, statement, row, operation, lock);
}

SQLRETURN SQLGetData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER value, SQLLEN room,
                     SQLLEN* length)
{
    return intercept(__func__, statement, column, type, value, room, length);
}

SQLRETURN SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                         SQLINTEGER* nativeCode, SQLWCHAR* text, SQLSMALLINT room, SQLSMALLINT* length)
{
    return intercept(__func__, type, handle, record, state, nativeCode, text, room, length);
}
