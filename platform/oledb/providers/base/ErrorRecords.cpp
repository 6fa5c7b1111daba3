/*
 * Carries the details of a failure beside its HRESULT, by way of COM's error object for the
 * thread. The records are wrapped in one object that answers simple consumers with its first
 * record and lets others go through the records by index, creating a small object for the one
 * asked for. Raising an error replaces whatever error the thread had before.
 */
#include "provider/ErrorRecords.h"

#include "com/ComObject.h"

namespace {

// The text is a new BSTR, which the caller has to free.
HRESULT giveText(const QString& text, BSTR* destination)
{
    *destination = SysAllocString(oleText(text));
    return S_OK;
}

class RecordInfo : public IErrorInfo, public ISQLErrorInfo {
public:
    using Interfaces = InterfaceList<IErrorInfo, ISQLErrorInfo>;

    explicit RecordInfo(ErrorRecord record) : record(std::move(record)) {}

    HRESULT GetDescription(BSTR* description) override { return giveText(record.description, description); }
    HRESULT GetSource(BSTR* source) override { return giveText(record.source, source); }

    HRESULT GetSQLInfo(BSTR* sqlState, std::int32_t* nativeError) override
    {
        *nativeError = record.nativeError;
        return giveText(record.sqlState, sqlState);
    }

private:
    ErrorRecord record;
};

/// As an `IErrorInfo` it speaks for its first record.
class ErrorObject : public RecordInfo, public IErrorRecords {
public:
    using Interfaces = InterfaceList<IErrorInfo, IErrorRecords>;

    // The base is initialised before the member, so the first record is copied before the vector
    // is moved from. The vector must not be empty; setErrorRecords sees to that.
    explicit ErrorObject(std::vector<ErrorRecord> records)
        : RecordInfo(records.front()), records(std::move(records))
    {
    }

    HRESULT GetRecordCount(unsigned* count) override
    {
        *count = unsigned(records.size());
        return S_OK;
    }

    HRESULT GetErrorInfo(unsigned record, LCID, IUnknown** error) override
    {
        return createObject<RecordInfo>(IID_IErrorInfo, error, records.at(record));
    }

    HRESULT GetBasicErrorInfo(unsigned record, ERRORINFO* info) override
    {
        info->hrError = records.at(record).code;
        return S_OK;
    }

    HRESULT GetCustomErrorObject(unsigned record, IID wanted, IUnknown** object) override
    {
        *object = nullptr;
        const ErrorRecord& chosen = records.at(record);
        // A record without an SQLSTATE has no custom object, which is not an error: the caller
        // gets S_OK and a null pointer, and has to check the pointer.
        return chosen.sqlState.isEmpty() ? S_OK : createObject<RecordInfo>(wanted, object, chosen);
    }

private:
    std::vector<ErrorRecord> records;
};

} // namespace

void setErrorRecords(std::vector<ErrorRecord> records)
{
    // With no records the pointer stays null, and SetErrorInfo then clears the thread's error
    // object, so no old error is left to be taken for a new one.
    ComPtr<IErrorInfo> error;
    if (!records.empty())
        createObject<ErrorObject>(IID_IErrorInfo, error.put(), std::move(records));
    // COM takes its own reference, so the object outlives this pointer.
    SetErrorInfo(0, error.get());
}

HRESULT raiseError(HRESULT code, const QString& source, const QString& description)
{
    // The SQLSTATE stays empty and the native error 0, so such an error offers no custom object.
    setErrorRecords({{code, description, source}});
    return code;
}
