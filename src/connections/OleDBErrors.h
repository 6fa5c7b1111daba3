#pragma once

#include "com/OleDB.h"

/// Takes the thread's error object and logs its records as warnings, or a short line when there is none.
/// `line` tells the failing call from the others of that label.
void displayOleDBError(HRESULT result, const char* label, int line = __builtin_LINE());

/// Whether the call failed, which is then reported: `if (oleDBFailed(rowset->GetData(...), label))`.
inline bool oleDBFailed(HRESULT result, const char* label, int line = __builtin_LINE())
{
    if (FAILED(result))
        displayOleDBError(result, label, line);
    return FAILED(result);
}
