/*
 * Creates COM objects by class id, from a table that maps each id to a factory function. Creation
 * first checks that the thread is initialised, then leaves the interface and its reference to the
 * factory. A replaced factory serves all later creations in the process.
 */
#include "datalinks/Classes.h"

#include "datalinks/DataInitialize.h"
#include "odbcprovider/OdbcProvider.h"
#include "provider/ErrorRecords.h"
#include "sasprovider/SasProvider.h"

#include <map>

namespace {

std::map<CLSID, ClassFactory>& factories()
{
    // Built at the first call, so it does not depend on the order in which globals are
    // initialised.
    static std::map<CLSID, ClassFactory> registered = {{CLSID_MSDAINITIALIZE, createDataInitialize},
                                                       {CLSID_MSDASQL, createOdbcDataSource},
                                                       {CLSID_SASLocalProvider, createSasDataSource}};
    return registered;
}

} // namespace

HRESULT CoCreateInstance(const CLSID& id, IUnknown*, CLSCTX, IID wanted, IUnknown** object)
{
    *object = nullptr;
    if (!isComInitialized())
        return raiseError(CO_E_NOTINITIALIZED, "COM", "CoInitialize has not been called on this thread.");
    const auto found = factories().find(id);
    if (found == factories().end())
        return raiseError(REGDB_E_CLASSNOTREG, "COM", "The class " + id.toString() + " is not registered.");
    return found->second(wanted, object);
}

ClassFactory replaceClassFactory(const CLSID& id, ClassFactory factory)
{
    // `at` throws std::out_of_range for an id that is not in the table, so this can replace a
    // class but not add one. The old factory is returned, so that the caller can put it back.
    return std::exchange(factories().at(id), std::move(factory));
}
