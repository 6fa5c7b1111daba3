#include "gis/files/Shapefile.h"

#include "system/Encodings.h"

#include <QFile>
#include <QtEndian>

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
    if (!file.open(QIODevice::ReadOnly))
        return QString("cannot open '%1': %2").arg(file.fileName(), file.errorString());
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

SAHooks quietHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = [](const char*) {};
    return hooks;
}
