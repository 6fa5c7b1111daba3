#include "host/Spool.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

/// Stands before each record.
using RecordSize = qint64;

} // namespace

bool CItemHDWriter::openHD(const QString& path, bool unnamed)
{
    file.close();
    file.setFileName(path);
    hasFormat = false;
    isUnnamed = unnamed;
    failure.clear();
    // Without a name from the start, where the file system allows it: a process killed between the creation
    // and the removal of the name would leave it.
    if (unnamed) {
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (const int handle = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            handle >= 0) {
            if (file.open(handle, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
                return true;
            ::close(handle);
        }
    }
    if (!file.open((unnamed ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::NewOnly)) {
        failure = file.errorString();
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (unnamed)
        ::unlink(QFile::encodeName(path).constData());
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
    auto* data = reinterpret_cast<const char*>(record.data());
    for (qint64 left = qint64(record.size()), written = 0; left > 0; data += written, left -= written) {
        if ((written = file.write(data, left)) <= 0)
            return noteFailure();
    }
    return true;
}

bool CItemHDWriter::closeHD()
{
    // Closing would forget why the last bytes could not be written.
    if (file.isOpen() && !file.flush())
        noteFailure();
    if (!isUnnamed)
        file.close();
    return failure.isEmpty();
}

bool CItemHDWriter::noteFailure()
{
    // A short write has no reason of its own: the system gives one when the rest is tried again.
    if (failure.isEmpty()) {
        file.flush();
        failure = file.errorString();
    }
    return false;
}

CItemHDReader::CItemHDReader(const PinOutMetaData& description)
{
    row.copyMeta(description);
    format.init(row);
}

bool CItemHDReader::init(const QString& path)
{
    file.setFileName(path);
    rowsRead = 0;
    problem.clear();
    if (!file.open(QIODevice::ReadOnly))
        problem = file.errorString();
    // Asked once: asking at every row would cost a system call.
    fileSize = file.size();
    return problem.isEmpty();
}

bool CItemHDReader::init(CItemHDWriter& writer)
{
    file.setFileName(writer.file.fileName());
    rowsRead = 0;
    problem.clear();
    // A handle of its own: the writer's goes with it. Both share the position, which starts here.
    const int handle = writer.file.isOpen() ? ::dup(writer.file.handle()) : -1;
    writer.file.close();
    if (handle < 0 || !file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || !file.seek(0))
        problem = handle < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
    fileSize = file.size();
    return problem.isEmpty();
}

const OneRow* CItemHDReader::readFromHD()
{
    if (!problem.isEmpty() || file.pos() == fileSize)
        return nullptr;
    const qint64 number = rowsRead + 1;
    RecordSize size = 0;
    if (!read(&size, sizeof size))
        return damaged(QString("it is cut in the length of row %1").arg(number));
    // A length from the file is checked before anything is allocated for it.
    if (const qint64 left = fileSize - file.pos(); size < 0 || size > left)
        return damaged(
            QString("row %1 has a length of %2 bytes, where %3 are left").arg(number).arg(size).arg(left));
    record.resize(size);
    if (!read(record.data(), size))
        return damaged(file.error() == QFile::NoError
                           ? QString("it is cut in row %1").arg(number)
                           : QString("row %1 cannot be read: %2").arg(number).arg(file.errorString()));
    if (!format.readCheckedRecord(row.getAllColForWrite(), record.data(), record.size()))
        return damaged(QString("the cells of row %1 do not fill its %2 bytes").arg(number).arg(size));
    ++rowsRead;
    return &row;
}

bool CItemHDReader::read(void* destination, qint64 size)
{
    return file.read(static_cast<char*>(destination), size) == size;
}

const OneRow* CItemHDReader::damaged(const QString& what)
{
    problem = what;
    return nullptr;
}
