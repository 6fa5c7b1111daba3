#include "host/Spool.h"

namespace {

/// Stands before each record.
using RecordSize = qint64;

} // namespace

bool CItemHDWriter::openHD(const QString& path)
{
    file.setFileName(path);
    hasFormat = false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool CItemHDWriter::writeToHD(const OneRow& row)
{
    if (!std::exchange(hasFormat, true))
        format.init(row);
    const auto size = RecordSize(format.memRowSize(row.getAllCol()));
    record.resize(sizeof size + size);
    std::memcpy(record.data(), &size, sizeof size);
    format.writeInBufferDefault(row.getAllCol(), record.data() + sizeof size);
    const auto total = qint64(record.size());
    return file.write(reinterpret_cast<const char*>(record.data()), total) == total;
}

bool CItemHDWriter::closeHD()
{
    file.close();
    return file.error() == QFile::NoError;
}

CItemHDReader::CItemHDReader(const PinOutMetaData& description)
{
    row.copyMeta(description);
    format.init(row);
}

bool CItemHDReader::init(const QString& path)
{
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

const OneRow* CItemHDReader::readFromHD()
{
    RecordSize size = 0;
    if (!read(&size, sizeof size) || size < 0)
        return nullptr;
    record.resize(size);
    if (!read(record.data(), size))
        return nullptr;
    format.readFromBuffer(row.getAllColForWrite(), record.data());
    return &row;
}

bool CItemHDReader::read(void* destination, qint64 size)
{
    return file.read(static_cast<char*>(destination), size) == size;
}
