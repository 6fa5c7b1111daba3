#include "odbcapi/Diagnostics.h"

#include <QRegularExpression>

OdbcDiagnostics readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    OdbcDiagnostics records;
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

QStringList passwordsIn(const QString& connectionString)
{
    static const QRegularExpression key(R"(\b(?:pwd|password)\s*=\s*(?:\{((?:[^}]|\}\})*)\}|([^;]*)))",
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList passwords;
    for (auto matches = key.globalMatch(connectionString); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        passwords.append(match.captured(match.lastCapturedIndex()).trimmed());
    }
    return passwords;
}

OdbcDiagnostics withoutPasswords(OdbcDiagnostics records, const QStringList& passwords)
{
    for (OdbcDiagnostic& record : records)
        for (const QString& password : passwords)
            if (!password.isEmpty())
                record.text.replace(password, "***");
    return records;
}
