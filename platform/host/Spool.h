#pragma once

// Temporary row files. They hold cells only: whoever reads one knows the columns that were written.

#include "host/BufferWriter.h"

#include <QFile>

class CItemHDWriter {
public:
    /// Creates the file, which only its owner may read. Returns true when it is open.
    bool openHD(const QString& path);
    /// Every row has the columns of the first. Returns true when the row is written.
    bool writeToHD(const OneRow& row);
    /// Returns true when every row has reached the file.
    bool closeHD();

    QString errorString() const { return file.errorString(); }

private:
    QFile file;
    BufferWriter format;
    bool hasFormat = false;
    std::vector<unsigned char> record;
};

class CItemHDReader {
public:
    explicit CItemHDReader(const PinOutMetaData& description);

    /// Returns true when the file is open.
    bool init(const QString& path);
    /// The next row, valid until the next call. Null at the end, and where the file is cut or unreadable:
    /// only the number of rows tells which.
    const OneRow* readFromHD();
    void closeHD() { file.close(); }

private:
    bool read(void* destination, qint64 size);

    QFile file;
    BufferWriter format;
    OneRow row;
    std::vector<unsigned char> record;
};
