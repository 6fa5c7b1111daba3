/*
 * Fetches the error that a failed OLE DB call left behind, logs it and returns its SQL states.
 * Both ways in lead to takeError, which takes the thread's error object and handles three cases:
 * none at all, one with a list of records, and a plain one. A null label means reading the states
 * without logging. The states can then be passed to isConnectionLostState to recognise a broken
 * connection.
 */
#include "connections/OleDBErrors.h"

#include "host/MainUI.h"

namespace {

QString heading(HRESULT code, const char* label)
{
    // The code is widened with its sign before it is shown in hexadecimal, so 0x80004005 appears
    // as -2147467259 (0xffffffff80004005).
    return QString("Action '%1': OleDBError: Error code: %2 (0x%3)")
        .arg(label, QString::number(code), QString::number(quint64(qint64(code)), 16));
}

void logError(IErrorInfo& error, HRESULT code, const QString& sqlState, const char* label, int step)
{
    TaskMemory<OLECHAR> description;
    TaskMemory<OLECHAR> source;
    // Both texts are required: when either cannot be fetched, nothing is logged for this error.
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
    // The call can succeed and still give a null object, for a record that carries no SQL
    // information, so both are tested.
    if (!FAILED(records.GetCustomErrorObject(i, IID_ISQLErrorInfo, info.put())) && info)
        info->GetSQLInfo(state.put(), &nativeError);
    return fromOleText(state.get());
}

/// Logs the records when there is a label. Gives the SQL state of each record that has one.
QStringList readRecords(IErrorRecords& records, const char* label, int step)
{
    QStringList states;
    unsigned count = 0;
    if (FAILED(records.GetRecordCount(&count)))
        return states;
    for (unsigned i = 0; i < count; ++i) {
        ComPtr<IErrorInfo> error;
        ERRORINFO basics;
        // A record that cannot be read is skipped, and the ones after it are still tried.
        if (FAILED(records.GetErrorInfo(i, GetUserDefaultLCID(), error.put())) || !error ||
            FAILED(records.GetBasicErrorInfo(i, &basics)))
            continue;
        const QString state = sqlStateOf(records, i);
        if (label)
            logError(*error.get(), basics.hrError, state, label, step);
        if (!state.isEmpty())
            states.append(state);
    }
    return states;
}

QStringList takeError(HRESULT result, const char* label, int step)
{
    ComPtr<IErrorInfo> error;
    ComPtr<IErrorRecords> records;
    // This also clears the thread's error object, so an error can be taken only once: after
    // displayOleDBError, takeOleDBErrorStates no longer finds it. Other COM calls in between may
    // replace it.
    GetErrorInfo(0, error.put());
    if (!error) {
        if (label)
            MainUI::addLog(LogWarning, heading(result, label) + QString("  - Line: %1\n").arg(step));
        return {};
    }
    if (!FAILED(error.query(records)))
        return readRecords(*records.get(), label, step);
    if (label)
        logError(*error.get(), result, {}, label, step);
    return {};
}

} // namespace

QStringList displayOleDBError(HRESULT result, const char* label, int step)
{
    return takeError(result, label, step);
}

QStringList takeOleDBErrorStates()
{
    // With a null label the code and the step are not used, so S_OK and 0 merely fill their
    // places.
    return takeError(S_OK, nullptr, 0);
}

// Class 08 is the SQL standard's for connection exceptions: 08S01 and 57P01 give true, 42000 gives
// false.
bool isConnectionLostState(const QString& sqlState)
{
    // 57P is how PostgreSQL announces that it ends the session.
    return sqlState.startsWith("08") || sqlState.startsWith("57P");
}
