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

/// Writes a setting. The file is written anew, and the values typed there with a comma keep their text.
void setSetting(const QString& key, const QVariant& value);
