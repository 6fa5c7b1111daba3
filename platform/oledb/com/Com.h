#pragma once

// As much of COM as the plug-in calls: results, interfaces, the task allocator, texts and error objects.

#include <QString>
#include <QUuid>

#include <cstdint>

using HRESULT = std::int32_t;

constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = HRESULT(0x800401F3);

using OLECHAR = char16_t;
using CLSID = QUuid;

/// No interface leaves the process, so a number tells them apart.
enum IID {
    IID_NULL,
    IID_IUnknown,
    IID_IErrorInfo,
    IID_IErrorRecords,
    IID_ISQLErrorInfo,
    IID_IDataInitialize,
    IID_IDBInitialize,
    IID_IDBProperties,
    IID_IDBCreateSession,
    IID_IOpenRowset,
    IID_IDBCreateCommand,
    IID_IDBSchemaRowset,
    IID_IInterruptible,
    IID_IScriptInfo,
    IID_ITransaction,
    IID_ITransactionLocal,
    IID_ICommand,
    IID_ICommandText,
    IID_IMultipleResults,
    IID_IAccessor,
    IID_IColumnsInfo,
    IID_IRowset,
    IID_IRowsetChange,
    IID_IRowsetUpdate,
};

/// An `IUnknown**` output receives one reference to the interface that was asked for, or null.
struct IUnknown {
    static constexpr IID iid = IID_IUnknown;
    virtual HRESULT QueryInterface(IID wanted, IUnknown** object) = 0;
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;

protected:
    ~IUnknown() = default;
};

/// A thread calls it before it creates objects; again does no harm.
HRESULT CoInitialize(void* reserved);
bool isComInitialized();
HRESULT CLSIDFromString(const OLECHAR* text, CLSID* id);

/// The allocator of every block that an interface hands to its caller. Throws std::bad_alloc.
void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);
/// The blocks and texts that are allocated now, in the whole process.
long taskMemoryBlockCount();

/// A terminated text in task memory.
using BSTR = OLECHAR*;
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);

/// Valid while the string lives unchanged.
inline const OLECHAR* oleText(const QString& text)
{
    return reinterpret_cast<const OLECHAR*>(text.utf16());
}

inline QString fromOleText(const OLECHAR* text)
{
    return QString(reinterpret_cast<const QChar*>(text));
}

enum VARTYPE { VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8, VT_BOOL = 11 };
inline constexpr std::int16_t VARIANT_TRUE = -1;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    union {
        BSTR bstrVal = nullptr;
        std::int32_t lVal;
        std::int16_t boolVal;
    };
};

/// Frees its text, if it has one, and leaves it empty.
void VariantClear(VARIANT* variant);

struct IErrorInfo : IUnknown {
    static constexpr IID iid = IID_IErrorInfo;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
};

/// Replaces the calling thread's error object; null clears it.
void SetErrorInfo(unsigned reserved, IErrorInfo* error);
/// Takes the thread's error object, an `IErrorInfo`, away. S_FALSE when there is none.
HRESULT GetErrorInfo(unsigned reserved, IUnknown** error);

using LCID = std::uint32_t;
/// Every text of these providers is in one language.
inline LCID GetUserDefaultLCID()
{
    return 0;
}
