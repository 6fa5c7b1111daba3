#include "oledb/WriteErrors.h"

#include "common/UncommittedRows.h"
#include "connections/OleDBErrors.h"

#include <algorithm>

namespace {

constexpr int reportsOfOneKind = 50;

} // namespace

template<class Report>
void WriteErrors::reportCapped(Counter& counter, Report report)
{
    if (counter.count == reportsOfOneKind)
        return;
    report();
    if (++counter.count == reportsOfOneKind)
        MainUI::addLog(LogInfo, counter.closingLine);
}

bool WriteErrors::endsRun(HRESULT result, int step, std::size_t rowsInDoubt)
{
    if (!isWriteError(result))
        return false;
    if (isStopped()) { // the stop has interrupted the call
        warnOfBlockInDoubt(rowsInDoubt, true);
        return true;
    }
    const bool isData = isDataError(result);
    bool isReported = false;
    QStringList states;
    reportCapped(isData ? dataErrors : criticalErrors, [&] {
        isReported = true;
        states = displayOleDBError(result, upsertLabel, step);
    });
    if (!isReported)
        states = takeOleDBErrorStates();
    // No later row could be written, and a run that went on would end as if it had done its work.
    if (std::ranges::any_of(states, isConnectionLostState)) {
        warnOfBlockInDoubt(rowsInDoubt, false);
        return action.fail("ERROR upsertOleDB: the connection to the database is lost.\n");
    }
    const bool goesOn = isData ? action.errorMode != ActionUpsertOleDB::AbortAlways
                               : action.errorMode == ActionUpsertOleDB::AbortNever;
    action.hasWarning |= isData || goesOn;
    return !goesOn && action.fail();
}

void WriteErrors::warnOfBlockInDoubt(std::size_t rowsInDoubt, bool stopped)
{
    if (action.commitInterval == 0 && rowsInDoubt > 1)
        ::warnOfBlockInDoubt(action, qsizetype(rowsInDoubt), stopped);
}

bool WriteErrors::isFatal(HRESULT result, int step)
{
    return oleDBFailed(result, upsertLabel, step) && action.fail();
}

bool WriteErrors::failsCommit(HRESULT result, int step)
{
    if (!FAILED(result))
        return false;
    if (std::ranges::any_of(displayOleDBError(result, upsertLabel, step), isConnectionLostState))
        return action.fail(
            "ERROR upsertOleDB: the connection to the database was lost during a commit. The rows "
            "since the last commit go on as ERROR, although the database may hold them: look "
            "before sending them again.\n");
    return action.fail();
}

void WriteErrors::note(HRESULT result, int step)
{
    action.hasWarning |= oleDBFailed(result, upsertLabel, step);
}

void WriteErrors::noteTooLong(const QString& column, quint64 rowNumber)
{
    if (action.errorMode == ActionUpsertOleDB::AbortAlways)
        action.fail();
    else
        action.hasWarning = true;
    reportCapped(dataErrors, [&] {
        MainUI::addLog(LogError,
                       QString("WARNING: the column '%2' on row %1 is too big. This row has been skipped.")
                           .arg(QString::number(rowNumber), column));
    });
}
