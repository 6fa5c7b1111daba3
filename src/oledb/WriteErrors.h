#pragma once

#include "com/OleDB.h"
#include "oledb/ActionUpsertOleDB.h"

inline constexpr char upsertLabel[] = "upsertOleDB";

/// Whether a call that writes rows has left any of them out.
inline bool isWriteError(HRESULT result)
{
    return FAILED(result) || result == DB_S_ERRORSOCCURRED;
}

/// Reports what goes wrong in a run of upsertOleDB, and decides what that means. A true result ends the run.
class WriteErrors {
public:
    explicit WriteErrors(ActionUpsertOleDB& action) : action(action) {}

    // `step` is the number of the call site in the report, as for `displayOleDBError`.

    /// For a call that writes rows: `errorMode` decides. `rowsInDoubt` of them are sent at once, and not
    /// told of one by one.
    bool endsRun(HRESULT result, int step, std::size_t rowsInDoubt = 0);
    /// For a call without which the run cannot go on.
    bool isFatal(HRESULT result, int step);
    /// For a commit, which may have ended well where the connection is lost.
    bool failsCommit(HRESULT result, int step);
    /// For a call whose failure costs nothing.
    void note(HRESULT result, int step);
    /// For a text that its column of the table cannot hold.
    void noteTooLong(const QString& column, quint64 rowNumber);

private:
    struct Counter {
        const char* closingLine;
        int count = 0;
    };

    template<class Report>
    static void reportCapped(Counter& counter, Report report);
    void warnOfBlockInDoubt(std::size_t rowsInDoubt, bool stopped);
    bool isStopped() const { return action.globalParameters->runningState == RunningState::Stopped; }

    ActionUpsertOleDB& action;
    Counter dataErrors{"upsertOleDB: Some more errors won't be reported"};
    Counter criticalErrors{"upsertOleDB: Some more critical errors won't be reported"};
};
