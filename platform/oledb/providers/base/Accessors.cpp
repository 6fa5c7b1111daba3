/*
 * Keeps the consumer's descriptions of where column values go in its record, and hands out numbers
 * for them. Bindings are checked once, when the accessor is created, so that code which later
 * finds the accessor by its handle can use them unchecked.
 */
#include "provider/Accessors.h"

#include "provider/ErrorRecords.h"

#include <algorithm>
#include <span>

HRESULT Accessors::CreateAccessor(DBACCESSORFLAGS, DBCOUNTITEM bindingCount, const DBBINDING* bindings,
                                  DBLENGTH rowSize, HACCESSOR* accessor, std::uint32_t*)
{
    *accessor = 0;
    const std::span all(bindings, bindingCount);
    // With three columns, the ordinals 1 to 3 pass. Ordinal 0, OLE DB's bookmark column, is
    // refused; Rowset::GetData subtracts 1 from the ordinal to get an index and depends on this.
    const auto isValid = [last = lastOrdinal()](const DBBINDING& binding) {
        return binding.iOrdinal >= 1 && binding.iOrdinal <= last &&
               (binding.wType == DBTYPE_R8 || binding.wType == DBTYPE_WSTR || binding.wType == DBTYPE_STR);
    };
    if (!std::ranges::all_of(all, isValid))
        return refuse(DB_E_BADBINDINFO, "A binding has an ordinal or a type that cannot be bound.");
    *accessor = ++lastHandle;
    // Handles count up from 1, so 0 stands for none.
    accessors[*accessor] = {{all.begin(), all.end()}, rowSize};
    return S_OK;
}

HRESULT Accessors::ReleaseAccessor(HACCESSOR accessor, unsigned* referencesLeft)
{
    if (referencesLeft)
        *referencesLeft = 0;
    return accessors.erase(accessor) ? S_OK : refuseAccessor();
}

HRESULT Accessors::refuse(HRESULT code, const char* description)
{
    return raiseError(code, "OLE DB", description);
}
