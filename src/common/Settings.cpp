#include "common/Settings.h"

#include "common/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <optional>

namespace {

/// The settings store keeps what it has read of a file until the file's size or time changes. A write within
/// the millisecond of the one before, or of one that the store read earlier, could leave it with the old
/// values: each write's time comes after that of the file that it replaced.
void markChanged(const QString& path, const std::optional<QDateTime>& before)
{
    if (!before || QFileInfo(path).lastModified() > *before)
        return;
    if (QFile file(path); file.open(QIODevice::Append))
        file.setFileTime(before->addMSecs(1), QFileDevice::FileModificationTime);
}

} // namespace

bool writeSettings(const QString& path, const QVector<std::pair<QString, QVariant>>& values)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The settings store's own lock, so that neither writes over the other.
    QLockFile lock(path + ".lock");
    if (!lock.lock())
        return false;
    // Read now: a file's facts are looked up when they are first asked for, which would be after the write.
    const QFileInfo info(path);
    const std::optional<QDateTime> before = info.exists() ? std::optional(info.lastModified()) : std::nullopt;
    QFile old(path);
    if (before && !old.open(QIODevice::ReadOnly))
        return false;
    SettingsFile file(before ? old.readAll() : QByteArray());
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
