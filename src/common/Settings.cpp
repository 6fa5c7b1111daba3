#include "common/Settings.h"

#include "common/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace {

/// The settings store keeps what it has read of a file until the file's size or time changes. A write of
/// the same size within the same millisecond would leave it with the old values.
void markChanged(const QString& path, const QFileInfo& before)
{
    const QFileInfo after(path);
    if (!before.exists() || after.size() != before.size() || after.lastModified() != before.lastModified())
        return;
    if (QFile file(path); file.open(QIODevice::Append))
        file.setFileTime(before.lastModified().addMSecs(1), QFileDevice::FileModificationTime);
}

} // namespace

bool writeSettings(const QString& path, const QVector<std::pair<QString, QVariant>>& values)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The settings store's own lock, so that neither writes over the other.
    QLockFile lock(path + ".lock");
    if (!lock.lock())
        return false;
    const QFileInfo before(path);
    QFile old(path);
    if (before.exists() && !old.open(QIODevice::ReadOnly))
        return false;
    SettingsFile file(before.exists() ? old.readAll() : QByteArray());
    old.close();
    bool changed = false;
    for (const auto& [key, value] : values)
        changed = file.set(key, value) || changed;
    if (file.failed())
        return false;
    if (!changed)
        return true;
    QSaveFile out(path);
    // `commit` would overlook a failure of its own flush.
    if (!out.open(QIODevice::WriteOnly) || out.write(file.content()) != file.content().size() ||
        !out.flush() || !out.commit())
        return false;
    markChanged(path, before);
    return true;
}

bool setSetting(const QString& key, const QVariant& value)
{
    return writeSettings(pluginSettings().fileName(), {{key, value}});
}

QString settingText(const QString& key, const QString& defaultValue)
{
    const QSettings settings = pluginSettings();
    const QVariant value = settings.value(key, defaultValue);
    if (value.userType() != QMetaType::QStringList)
        return value.toString();
    if (QFile file(settings.fileName()); file.open(QIODevice::ReadOnly))
        if (const std::optional<SettingsValue> held = SettingsFile(file.readAll()).value(key))
            return held->text();
    return value.toStringList().join(','); // a list that the store holds as one
}
