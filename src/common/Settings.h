#pragma once

#include <QSettings>

#include <optional>

/// The settings that outlive a graph.
inline QSettings pluginSettings()
{
    return QSettings("Vexo", "Quorvela");
}

/// A text setting as it was written. A settings file would turn a value with an unquoted comma, such as a
/// password typed there by hand, into a list; this reads that value's text from the file instead.
QString settingText(const QString& key, const QString& defaultValue = {});

/// The value of `key` (a "group/name" stands in the section [group]) in the settings file `content`, without
/// splitting it at commas; nothing when the file does not hold the key.
std::optional<QString> iniText(const QByteArray& content, const QString& key);
