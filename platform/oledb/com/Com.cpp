/*
 * Implements the COM runtime calls within the process: per-thread initialisation, a counted
 * allocator and a per-thread error object. Texts go through the same allocator, so the block count
 * covers them too. An error object set on one thread can only be taken on that thread.
 */
#include "com/ComObject.h"

#include <cstring>
#include <string>

namespace {

std::atomic<long> taskBlocks;
thread_local bool initialized = false;
thread_local ComPtr<IErrorInfo> threadError;

} // namespace

HRESULT CoInitialize(void*)
{
    return std::exchange(initialized, true) ? S_FALSE : S_OK;
}

bool isComInitialized()
{
    return initialized;
}

HRESULT CLSIDFromString(const OLECHAR* text, CLSID* id)
{
    *id = QUuid::fromString(QStringView(text));
    return id->isNull() ? CO_E_CLASSSTRING : S_OK;
}

void* CoTaskMemAlloc(std::size_t size)
{
    void* block = operator new(size);
    ++taskBlocks;
    return block;
}

void CoTaskMemFree(void* block)
{
    // Owners free null routinely, and counting that would push the count below the blocks that
    // exist.
    if (!block)
        return;
    --taskBlocks;
    operator delete(block);
}

long taskMemoryBlockCount()
{
    return taskBlocks;
}

BSTR SysAllocString(const OLECHAR* text)
{
    const std::size_t size = (std::char_traits<OLECHAR>::length(text) + 1) * sizeof(OLECHAR);
    return static_cast<BSTR>(std::memcpy(CoTaskMemAlloc(size), text, size));
}

void SysFreeString(BSTR text)
{
    CoTaskMemFree(text);
}

void VariantClear(VARIANT* variant)
{
    if (variant->vt == VT_BSTR)
        SysFreeString(variant->bstrVal);
    *variant = {};
}

void SetErrorInfo(unsigned, IErrorInfo* error)
{
    // The owner adds a reference, so the caller still releases its own.
    threadError = ComPtr<IErrorInfo>(error);
}

HRESULT GetErrorInfo(unsigned, IUnknown** error)
{
    *error = threadError.detach();
    return *error ? S_OK : S_FALSE;
}
