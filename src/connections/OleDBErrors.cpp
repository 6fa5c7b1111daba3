#include "connections/OleDBErrors.h"

#include "host/MainUI.h"

namespace {

QString heading(HRESULT code, const char* label)
{
    return QString("Action '%1': OleDBError: Error code: %2 (0x%3)")
        .arg(label, QString::number(code), QString::number(quint64(qint64(code)), 16));
}

void logError(IErrorInfo& error, HRESULT code, const QString& sqlState, const char* label, int step)
{
    TaskMemory<OLECHAR> description;
    TaskMemory<OLECHAR> source;
    if (FAILED(error.GetDescription(description.put())) || FAILED(error.GetSource(source.put())))
        return;
    MainUI::addLog(LogWarning, heading(code, label) + "\nDescription: " + fromOleText(description.get()) +
                                   (sqlState.isEmpty() ? "" : "\nSQLErrorInfo: " + sqlState) + "\nSource:" +
                                   fromOleText(source.get()) + QString("\nLine: %1\n").arg(step));
}

QString sqlStateOf(IErrorRecords& records, unsigned i)
{
    ComPtr<ISQLErrorInfo> info;
    TaskMemory<OLECHAR> state;
    std::int32_t nativeError = 0;
    if (!FAILED(records.GetCustomErrorObject(i, IID_ISQLErrorInfo, info.put())) && info)
        info->GetSQLInfo(state.put(), &nativeError);
    return fromOleText(state.get());
}

void logRecords(IErrorRecords& records, const char* label, int step)
{
    unsigned count = 0;
    if (FAILED(records.GetRecordCount(&count)))
        return;
    for (unsigned i = 0; i < count; ++i) {
        ComPtr<IErrorInfo> error;
        ERRORINFO basics;
        if (!FAILED(records.GetErrorInfo(i, GetUserDefaultLCID(), error.put())) && error &&
            !FAILED(records.GetBasicErrorInfo(i, &basics)))
            logError(*error.get(), basics.hrError, sqlStateOf(records, i), label, step);
    }
}

} // namespace

void displayOleDBError(HRESULT result, const char* label, int step)
{
    ComPtr<IErrorInfo> error;
    ComPtr<IErrorRecords> records;
    GetErrorInfo(0, error.put());
    if (!error)
        MainUI::addLog(LogWarning, heading(result, label) + QString("  - Line: %1\n").arg(step));
    else if (FAILED(error.query(records)))
        logError(*error.get(), result, {}, label, step);
    else
        logRecords(*records.get(), label, step);
}
