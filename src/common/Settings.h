#pragma once

#include <QSettings>

/// The settings that outlive a graph.
inline QSettings pluginSettings()
{
    return QSettings("Vexo", "Quorvela");
}

/// A text setting as it was written. A settings file would turn a value with an unquoted comma, such as a
/// password typed there by hand, into a list; this reads that value's text from the file instead.
QString settingText(const QString& key, const QString& defaultValue = {});

/// Writes a setting in place: every other value of the file keeps its bytes, so a text typed with a comma
/// stays that text and a list the same list. A list (QStringList, QVariantList) is written as a list,
/// anything else as its text, in the form that the settings store writes. False when the file cannot be
/// written.
bool setSetting(const QString& key, const QVariant& value);

/// The same for several keys of the settings file at `path`, which is written once.
bool writeSettings(const QString& path, const QVector<std::pair<QString, QVariant>>& values);
