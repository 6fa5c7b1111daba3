#pragma once

#include "support/Table.h"

#include <functional>

struct SasFormat {
    bool isCompressed = false;
    bool is64Bit = true;
    /// Else the file is in UTF-8.
    bool isLatin1 = false;
    int textWidth = 24; ///< in bytes
};

/// Writes a .sas7bdat file through ReadStat, or throws. A column is "name" or "name:F".
/// Among numbers, a text such as ".A" is that special missing value.
void writeSasFile(const QString& path, const QStringList& columns, int rowCount,
                  const std::function<Row(int)>& rowAt, const SasFormat& format = {});
void writeSasFile(const QString& path, const Table& table, const SasFormat& format = {});
/// A file without variables, as some programs write it. The writer refuses to make one, so a file of one
/// variable loses it: its counts of columns and of bytes a row become 0.
void writeSasFileWithoutColumns(const QString& path, const SasFormat& format = {});
