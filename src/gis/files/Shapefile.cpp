#include "gis/files/Shapefile.h"

#include "common/FilePatterns.h"
#include "system/Encodings.h"

#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int longestPath = 900;
constexpr int longestCharsetName = 64;
constexpr int headerSize = 100;
constexpr int indexEntrySize = 8;
constexpr int recordHeaderSize = 8;
constexpr int fileCode = 9994;

/// Part of a .shp or .shx file.
struct Bytes {
    const uchar* data = nullptr;
    qint64 size = 0;

    qint64 bigEndian(qint64 at) const { return qFromBigEndian<quint32>(data + at); }
    qint64 littleEndian(qint64 at) const { return qFromLittleEndian<quint32>(data + at); }
    /// Offsets and lengths are stored in 16-bit words.
    qint64 length(qint64 at) const { return 2 * bigEndian(at); }
};

/// A part of a shapefile, mapped a stretch at a time: a file mapped whole would count towards the memory of
/// the process as far as it has been read.
class MappedFile {
public:
    explicit MappedFile(const QString& path) : file(path) {}

    QString fileName() const { return file.fileName(); }
    qint64 size() const { return fileSize; }
    /// Valid until the next call; empty where the file is shorter.
    Bytes at(qint64 offset, qint64 length);
    QString open();

private:
    static constexpr qint64 stretch = 4 << 20;

    QFile file;
    qint64 fileSize = 0; ///< asked once: QFile asks the system each time
    uchar* mapped = nullptr;
    qint64 begin = 0, end = 0;
};

Bytes MappedFile::at(qint64 offset, qint64 length)
{
    if (offset < 0 || length < 0 || offset + length > fileSize)
        return {};
    if (!mapped || offset < begin || offset + length > end) {
        if (mapped)
            file.unmap(mapped);
        begin = offset;
        end = std::min(fileSize, offset + std::max(length, stretch));
        mapped = file.map(begin, end - begin);
        if (!mapped)
            return {};
    }
    return {mapped + (offset - begin), length};
}

QString MappedFile::open()
{
    if (const QString problem = whyNoPlainFile(file.fileName()); !problem.isEmpty())
        return QString("cannot open '%1': %2").arg(file.fileName(), problem);
    if (!file.open(QIODevice::ReadOnly))
        return QString("cannot open '%1': %2").arg(file.fileName(), file.errorString()) +
               otherCaseOf(file.fileName());
    fileSize = file.size();
    const Bytes header = at(0, headerSize);
    if (!header.data || header.bigEndian(0) != fileCode)
        return QString("'%1' is not part of a shapefile").arg(file.fileName());
    return {};
}

/// A shape type is one of the flat ones, plus 10 for Z or 20 for M.
int flatType(qint64 type)
{
    return int(type % 10);
}

bool isSupported(qint64 type)
{
    const int flat = flatType(type);
    return type < 30 &&
           (flat == SHPT_POINT || flat == SHPT_ARC || flat == SHPT_POLYGON || flat == SHPT_MULTIPOINT);
}

/// Each part starts after the one before it and holds a vertex. A line or ring of one vertex, or a ring of
/// one vertex twice, is read: every action takes it for malformed, as it would take it from any other source.
bool hasSoundParts(const Bytes& content, qint64 parts, qint64 points)
{
    qint64 previous = -1;
    for (qint64 i = 0; i < parts; ++i) {
        const qint64 start = content.littleEndian(44 + 4 * i);
        if (start <= previous || start >= points || (i == 0 && start != 0))
            return false;
        previous = start;
    }
    return parts > 0 || points == 0;
}

bool isSoundShape(const Bytes& content, qint64 fileType)
{
    const qint64 type = content.size >= 4 ? content.littleEndian(0) : -1;
    if (type != fileType)
        return type == SHPT_NULL;
    const bool hasZ = type / 10 == 1;
    if (flatType(type) == SHPT_POINT)
        return content.size >= (hasZ ? 28 : 20);

    // The type and the bounding box, the counts, the starts of the parts, the points, then their heights.
    const bool hasParts = flatType(type) != SHPT_MULTIPOINT;
    const int countsEnd = hasParts ? 44 : 40;
    if (content.size < countsEnd)
        return false;
    const qint64 parts = hasParts ? content.littleEndian(36) : 0;
    const qint64 points = content.littleEndian(countsEnd - 4);
    return content.size >= countsEnd + 4 * parts + 16 * points + (hasZ ? 16 + 8 * points : 0) &&
           (!hasParts || hasSoundParts(content, parts, points));
}

bool isSoundRecord(MappedFile& shp, qint64 fileType, qint64 offset)
{
    const qint64 start = offset + recordHeaderSize;
    if (offset < headerSize || start > shp.size())
        return false;
    const Bytes content = shp.at(start, shp.at(offset, recordHeaderSize).length(4));
    return content.data && isSoundShape(content, fileType);
}

/// A file of shapelib's: a window of it is kept in memory, and the reads and writes that fall in the window
/// cost no system call. Written bytes go to the file when the window moves, and at a flush.
class BufferedFile {
public:
    explicit BufferedFile(const QString& path) : file(path) {}

    bool open(const char* access)
    {
        const bool isWrite = access[0] == 'w', isUpdate = std::strchr(access, '+');
        QIODevice::OpenMode mode = QIODevice::Unbuffered;
        if (access[0] == 'r' && !whyNoPlainFile(file.fileName()).isEmpty())
            return false;
        if (access[0] == 'r')
            mode |= (isUpdate ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::ExistingOnly;
        else if (isWrite)
            mode |= (isUpdate ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Truncate;
        else
            return false;
        return file.open(mode);
    }

    /// Returns the number of bytes read: fewer at the end of the file.
    qint64 read(char* data, qint64 size)
    {
        qint64 done = 0;
        while (done < size && (holds(position) || fill())) {
            const qint64 part = std::min(size - done, start + length - position);
            std::memcpy(data + done, window.constData() + (position - start), part);
            done += part;
            position += part;
        }
        return done;
    }

    bool write(const char* data, qint64 size)
    {
        while (size > 0 && !failed) {
            // The window takes bytes that follow on from what it holds, up to its capacity.
            if (position < start || position > start + length || position >= start + capacity) {
                if (!flush())
                    break;
                start = position;
                length = 0;
            }
            window.resize(capacity);
            const qint64 part = std::min(size, start + capacity - position);
            std::memcpy(window.data() + (position - start), data, part);
            length = std::max(length, position + part - start);
            isDirty = true;
            data += part;
            size -= part;
            position += part;
        }
        return !failed;
    }

    bool seek(qint64 offset, int whence)
    {
        const qint64 from = whence == SEEK_CUR   ? position
                            : whence == SEEK_END ? std::max(file.size(), isDirty ? start + length : 0)
                                                 : 0;
        if (from + offset < 0)
            return false;
        position = from + offset;
        return true;
    }

    qint64 tell() const { return position; }

    /// The window stays, no longer to be written.
    bool flush()
    {
        if (isDirty && !failed)
            failed = !file.seek(start) || file.write(window.constData(), length) != length;
        isDirty = false;
        return !failed;
    }

private:
    static constexpr qint64 capacity = 1 << 18;

    bool holds(qint64 offset) const { return offset >= start && offset < start + length; }

    /// Moves the window to the position. False at the end of the file, or on a failure.
    bool fill()
    {
        if (!flush())
            return false;
        window.resize(capacity);
        start = position;
        length = file.seek(start) ? std::max<qint64>(file.read(window.data(), capacity), 0) : 0;
        return length > 0;
    }

    QFile file;
    QByteArray window;
    qint64 start = 0;  ///< where in the file the window begins
    qint64 length = 0; ///< the bytes that it holds, from the file or written
    bool isDirty = false;
    bool failed = false;
    qint64 position = 0;
};

BufferedFile& opened(SAFile file)
{
    return *reinterpret_cast<BufferedFile*>(file);
}

} // namespace

QString problemWithPath(const QString& base)
{
    return base.toUtf8().size() > longestPath ? QString("the path is longer than %1 bytes").arg(longestPath)
                                              : QString();
}

QString problemWithCharset(const QString& charset)
{
    // The rest of the file is ASCII.
    std::optional<TextEncoder> encoder = TextEncoder::open(charset);
    const bool isUsable =
        charset.size() <= longestCharsetName && encoder && encoder->encode("A1 ?") == QByteArray("A1 ?");
    return isUsable ? QString() : QString("the character encoding '%1' is not supported").arg(charset);
}

QString problemWithShapes(const QString& base, qint64& shapes)
{
    MappedFile shp(base + ".shp");
    MappedFile shx(base + ".shx");
    for (MappedFile* file : {&shp, &shx})
        if (const QString problem = file->open(); !problem.isEmpty())
            return problem;
    if (const qint64 length = shx.at(0, headerSize).length(24); shx.size() < length)
        return QString("'%1' is truncated: it has %2 of its %3 bytes")
            .arg(shx.fileName(), QString::number(shx.size()), QString::number(length));
    const qint64 type = shp.at(0, headerSize).littleEndian(32);
    if (!isSupported(type))
        return QString("the shape type %1 is not supported").arg(type);

    shapes = (shx.size() - headerSize) / indexEntrySize;
    for (qint64 i = 0; i < shapes; ++i)
        if (!isSoundRecord(shp, type, shx.at(headerSize + i * indexEntrySize, indexEntrySize).length(0)))
            return QString("record %1 of '%2' is damaged").arg(QString::number(i + 1), shp.fileName());
    return {};
}

SAHooks bufferedHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = [](const char* path, const char* access) {
        auto file = std::make_unique<BufferedFile>(QString::fromUtf8(path));
        return file->open(access) ? reinterpret_cast<SAFile>(file.release()) : nullptr;
    };
    // The library writes the code-page file without looking whether it could be opened.
    hooks.FRead = [](void* data, SAOffset size, SAOffset count, SAFile file) -> SAOffset {
        return size == 0 || !file ? 0
                                  : opened(file).read(static_cast<char*>(data), qint64(size * count)) / size;
    };
    hooks.FWrite = [](void* data, SAOffset size, SAOffset count, SAFile file) -> SAOffset {
        return file && opened(file).write(static_cast<const char*>(data), qint64(size * count)) ? count : 0;
    };
    hooks.FSeek = [](SAFile file, SAOffset offset, int whence) -> SAOffset {
        return file && opened(file).seek(qint64(offset), whence) ? 0 : -1;
    };
    hooks.FTell = [](SAFile file) -> SAOffset { return file ? opened(file).tell() : 0; };
    hooks.FFlush = [](SAFile file) { return file && opened(file).flush() ? 0 : EOF; };
    hooks.FClose = [](SAFile file) {
        const std::unique_ptr<BufferedFile> closed(file ? &opened(file) : nullptr);
        return closed && closed->flush() ? 0 : EOF;
    };
    hooks.Error = [](const char*) {};
    return hooks;
}
