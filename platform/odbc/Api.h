#pragma once

// The ODBC 3 wide-character interface. Its texts are UTF-16, whatever the size of wchar_t.

#include <QString>

#include <sql.h>
#include <sqlext.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

/// The text with its terminator, for a parameter that the driver only reads.
inline SQLWCHAR* odbcText(const QString& text)
{
    return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.utf16()));
}

/// The text up to the terminator that the driver wrote.
inline QString fromOdbcText(const SQLWCHAR* text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text);
    return QString(reinterpret_cast<const QChar*>(text), int(std::char_traits<char16_t>::length(units)));
}

/// An integer attribute, which ODBC passes in the place of a pointer.
inline SQLPOINTER odbcValue(SQLULEN value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}
