#pragma once

// For those who implement interfaces. A class derives from its interfaces, lists them, and leaves
// IUnknown's methods to `ComObject`:
//
//     class Session : public IOpenRowset, public IDBCreateCommand {
//     public:
//         using Interfaces = InterfaceList<IOpenRowset, IDBCreateCommand>;
//     ...
//     return createObject<Session>(wanted, session, connection);

#include "com/ComPtr.h"

#include <atomic>

template<class First, class... Others>
struct InterfaceList {
    template<class Object>
    static IUnknown* find(Object* object, IID wanted)
    {
        if (wanted == IID_IUnknown || wanted == First::iid)
            return static_cast<First*>(object);
        if constexpr (sizeof...(Others) > 0)
            return InterfaceList<Others...>::find(object, wanted);
        return nullptr;
    }
};

/// The objects that exist now, in the whole process.
inline std::atomic<long> comObjectCount;

template<class Implementation>
class ComObject final : public Implementation {
public:
    template<class... Arguments>
    explicit ComObject(Arguments&&... arguments) : Implementation(std::forward<Arguments>(arguments)...)
    {
        ++comObjectCount;
    }

    HRESULT QueryInterface(IID wanted, IUnknown** object) override
    {
        *object = Implementation::Interfaces::find(this, wanted);
        if (!*object) {
            // The error object of an earlier call must not pass for the reason.
            SetErrorInfo(0, nullptr);
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    unsigned AddRef() override { return ++references; }

    // Out of line, because GCC takes every inlined release for the last one, and warns.
    [[gnu::noinline]] unsigned Release() override
    {
        const unsigned left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~ComObject() { --comObjectCount; }

    std::atomic<unsigned> references = 1;
};

/// Makes an object and hands out one of its interfaces.
template<class Implementation, class... Arguments>
HRESULT createObject(IID wanted, IUnknown** object, Arguments&&... arguments)
{
    auto* created = new ComObject<Implementation>(std::forward<Arguments>(arguments)...);
    const HRESULT result = created->QueryInterface(wanted, object);
    created->Release();
    return result;
}
