#pragma once

#include "com/OleDB.h"

#include <QStringList>

/// Takes the thread's error object and logs its records as warnings, or a short line when there is none.
/// `step` tells the failing call from the others of that label, in the log's "Line:". Each call site has a
/// number of its own, written where the call is made, so that a report means the same in every version.
/// Gives the SQL states of the records, for a caller that must tell what the failure has cost.
QStringList displayOleDBError(HRESULT result, const char* label, int step);
/// The same without the report, for a failure that is no longer reported.
QStringList takeOleDBErrorStates();
/// Whether a record with this SQL state says that the connection is gone.
bool isConnectionLostState(const QString& sqlState);

/// Whether the call failed, which is then reported: `if (oleDBFailed(rowset->GetData(...), label, 401))`.
inline bool oleDBFailed(HRESULT result, const char* label, int step)
{
    if (FAILED(result))
        displayOleDBError(result, label, step);
    return FAILED(result);
}
