#pragma once

#include <QString>

#include <optional>

/// An integer of a subheader of a .sas7bdat file, where it lies in the file.
struct SasField {
    qint64 offset = 0;
    int size = 0;
    quint64 value = 0;
};

/// The signatures of two subheaders that a file has once.
enum class SasSubheader : quint32 { RowSize = 0xF7F7F7F7, ColumnSize = 0xF6F6F6F6 };

/// Integer `index` of the first subheader of that kind, its signature being integer 0; none when the file
/// has no such subheader. The parser stumbles over a file without columns, and this tells such a file from
/// a damaged one.
std::optional<SasField> findSasField(const QString& path, SasSubheader subheader, int index);
