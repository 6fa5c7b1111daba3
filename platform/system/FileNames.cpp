#include "system/FileNames.h"

#include <QDir>

namespace {

/// `directory` is empty or ends with a '/'.
QString spellingIn(const QString& directory, const QString& name)
{
    if (name.isEmpty() || QFile::exists(directory + name))
        return name;
    for (const QString& entry : QDir(directory).entryList(QDir::AllEntries | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}

} // namespace

QString resolvePath(QString path)
{
    QString resolved;
    for (const QString& name : QDir::cleanPath(path.replace('\\', '/')).split('/'))
        resolved += spellingIn(resolved, name) + '/';
    return resolved.chopped(1);
}

bool pathExists(const QString& path)
{
    return QFile::exists(resolvePath(path));
}
