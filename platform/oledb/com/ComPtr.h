#pragma once

// Owners for what COM hands out. `put()` empties an owner and gives the address for a call's output.

#include "com/Com.h"

#include <utility>

/// One reference to an interface.
template<class Interface>
class ComPtr {
public:
    ComPtr() = default;
    /// Takes a reference of its own.
    explicit ComPtr(Interface* object) : pointer(object)
    {
        if (pointer)
            pointer->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.get()) {}
    ComPtr(ComPtr&& other) noexcept : pointer(other.detach()) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(pointer, other.pointer);
        return *this;
    }
    ~ComPtr() { reset(); }

    Interface* get() const { return static_cast<Interface*>(pointer); }
    Interface* operator->() const { return get(); }
    explicit operator bool() const { return pointer; }

    /// The call must be asked for this very interface.
    IUnknown** put()
    {
        reset();
        return &pointer;
    }

    /// Asks the object for another of its interfaces.
    template<class Other>
    HRESULT query(ComPtr<Other>& other) const
    {
        return pointer->QueryInterface(Other::iid, other.put());
    }

    void reset()
    {
        if (IUnknown* old = detach())
            old->Release();
    }

    /// The reference becomes the caller's.
    IUnknown* detach() { return std::exchange(pointer, nullptr); }

private:
    IUnknown* pointer = nullptr;
};

/// An array, or a BSTR, in task memory.
template<class Element>
class TaskMemory {
public:
    TaskMemory() = default;
    TaskMemory(TaskMemory&& other) noexcept : block(std::exchange(other.block, nullptr)) {}
    TaskMemory& operator=(TaskMemory other) noexcept
    {
        std::swap(block, other.block);
        return *this;
    }
    ~TaskMemory() { CoTaskMemFree(block); }

    Element* get() const { return block; }
    Element& operator[](std::size_t i) const { return block[i]; }
    explicit operator bool() const { return block; }

    Element** put()
    {
        *this = {};
        return &block;
    }

private:
    Element* block = nullptr;
};

/// A VARIANT that holds a text, and frees it.
class TextVariant {
public:
    explicit TextVariant(const QString& text) { *owned.put() = SysAllocString(oleText(text)); }

    /// Valid while this object lives.
    operator VARIANT() const { return {.vt = VT_BSTR, .bstrVal = owned.get()}; }

private:
    TaskMemory<OLECHAR> owned;
};
