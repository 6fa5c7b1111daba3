#pragma once

#include <QString>

/// The file that Windows would find under this path: '\' separates like '/', ".." is resolved by name, even
/// after a file, and letter case counts only between two entries that differ in nothing else. What does not
/// exist keeps its spelling.
QString resolvePath(QString path);

/// Whether `resolvePath` finds a file or a directory.
bool pathExists(const QString& path);
