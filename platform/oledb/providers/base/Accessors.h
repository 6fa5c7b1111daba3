#pragma once

#include "com/OleDB.h"

#include <map>
#include <vector>

struct Accessor {
    std::vector<DBBINDING> bindings;
    DBLENGTH rowSize;
};

/// The accessors of a rowset or a command. They bind doubles, UTF-16 texts and 8-bit texts.
class Accessors : public IAccessor {
public:
    HRESULT CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM bindingCount, const DBBINDING* bindings,
                           DBLENGTH rowSize, HACCESSOR* accessor, std::uint32_t* statuses) override;
    HRESULT ReleaseAccessor(HACCESSOR accessor, unsigned* referencesLeft) override;

protected:
    /// Null for a handle that is not one of this object's.
    const Accessor* findAccessor(HACCESSOR handle) const
    {
        const auto found = accessors.find(handle);
        return found == accessors.end() ? nullptr : &found->second;
    }

    /// The highest ordinal that may be bound.
    virtual DBORDINAL lastOrdinal() const = 0;
    /// Raises an error of the consumer's making.
    static HRESULT refuse(HRESULT code, const char* description);
    static HRESULT refuseAccessor() { return refuse(DB_E_BADACCESSORHANDLE, "The accessor is not valid."); }

private:
    std::map<HACCESSOR, Accessor> accessors;
    HACCESSOR lastHandle = 0;
};
