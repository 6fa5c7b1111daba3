#pragma once

// Temporary row files. They hold cells only: whoever reads one knows the columns that were written.

#include "host/BufferWriter.h"

#include <QFile>

class CItemHDWriter {
public:
    /// Creates the file, which only its owner may read. Returns true when it is open. An unnamed file loses
    /// its name at once, so that no end of the process, however abrupt, leaves it behind: it lasts while
    /// this writer, or a reader that `CItemHDReader::init` gave it to, has it open.
    bool openHD(const QString& path, bool unnamed = false);
    /// Every row has the columns of the first. Returns true when the row is written.
    bool writeToHD(const OneRow& row);
    /// Returns true when every row has reached the file. An unnamed file stays open for its reader.
    bool closeHD();

    /// The system's reason for the first failure since the file was opened.
    QString errorString() const { return failure; }

private:
    friend class CItemHDReader;
    bool noteFailure();

    QFile file;
    bool isUnnamed = false;
    BufferWriter format;
    bool hasFormat = false;
    std::vector<unsigned char> record;
    QString failure;
};

class CItemHDReader {
public:
    explicit CItemHDReader(const PinOutMetaData& description);

    /// Returns true when the file is open.
    bool init(const QString& path);
    /// Reads what the writer has written and closed, which it takes over.
    bool init(CItemHDWriter& writer);
    /// The next row, valid until the next call. Null at the end of the file, and where the file is cut or
    /// damaged: then `damage` says what is wrong.
    const OneRow* readFromHD();
    /// Empty unless the file or the last row could not be read.
    const QString& damage() const { return problem; }
    void closeHD() { file.close(); }

private:
    bool read(void* destination, qint64 size);
    const OneRow* damaged(const QString& what);

    QFile file;
    BufferWriter format;
    OneRow row;
    std::vector<unsigned char> record;
    qint64 fileSize = 0;
    qint64 rowsRead = 0;
    QString problem;
};
