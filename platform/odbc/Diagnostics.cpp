/*
 * Reads the diagnostic records of an ODBC handle into a list and masks passwords in their texts.
 */
#include "odbcapi/Diagnostics.h"

#include "host/Secrets.h"

OdbcDiagnostics readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    OdbcDiagnostics records;
    // Records count from 1, and the first call without success ends the list. The bound keeps
    // `number` from overflowing.
    for (SQLSMALLINT number = 1; number < SHRT_MAX; ++number) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLWCHAR text[SQL_MAX_MESSAGE_LENGTH + 1] = {};
        SQLINTEGER nativeCode = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, number, state, &nativeCode, text,
                                          SQL_MAX_MESSAGE_LENGTH, &length)))
            break;
        records.push_back({fromOdbcText(state), nativeCode, fromOdbcText(text)});
    }
    return records;
}

OdbcDiagnostics withoutPasswords(OdbcDiagnostics records, const QStringList& passwords)
{
    for (OdbcDiagnostic& record : records)
        record.text = withSecretsMasked(withPasswordsMasked(record.text), passwords);
    return records;
}
