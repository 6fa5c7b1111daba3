#pragma once

#include <QSettings>

/// The settings that outlive a graph.
inline QSettings pluginSettings()
{
    return QSettings("Vexo", "Quorvela");
}
