#pragma once

#include <QString>

#include <optional>
#include <vector>

/// One "key=value" of a connection string.
struct ConnectionSetting {
    QString key;
    QString value; ///< without its quotes or braces; never null
    bool isEnclosed = false;
};

/// A value in double quotes, single quotes or ODBC's braces may hold ';', and its closing character doubled.
/// Nothing when a key has no '=' or an enclosed value does not end properly.
std::optional<std::vector<ConnectionSetting>> parseConnectionString(const QString& text);
