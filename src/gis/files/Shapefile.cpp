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

QString map(QFile& file, Bytes& bytes)
{
    if (!file.open(QIODevice::ReadOnly))
        return QString("cannot open '%1': %2").arg(file.fileName(), file.errorString());
    bytes = {file.map(0, file.size()), file.size()};
    if (!bytes.data || bytes.size < headerSize || bytes.bigEndian(0) != fileCode)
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

bool isSoundRecord(const Bytes& shp, qint64 offset)
{
    const qint64 start = offset + recordHeaderSize;
    if (offset < headerSize || start > shp.size)
        return false;
    const Bytes content{shp.data + start, shp.length(offset + 4)};
    return start + content.size <= shp.size && isSoundShape(content, shp.littleEndian(32));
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
    QFile shpFile(base + ".shp");
    QFile shxFile(base + ".shx");
    Bytes shp;
    Bytes shx;
    for (const QString& problem : {map(shpFile, shp), map(shxFile, shx)})
        if (!problem.isEmpty())
            return problem;
    if (shx.size < shx.length(24))
        return QString("'%1' is truncated: it has %2 of its %3 bytes")
            .arg(shxFile.fileName(), QString::number(shx.size), QString::number(shx.length(24)));
    if (const qint64 type = shp.littleEndian(32); !isSupported(type))
        return QString("the shape type %1 is not supported").arg(type);

    shapes = (shx.size - headerSize) / indexEntrySize;
    for (qint64 i = 0; i < shapes; ++i)
        if (!isSoundRecord(shp, shx.length(headerSize + i * indexEntrySize)))
            return QString("record %1 of '%2' is damaged").arg(QString::number(i + 1), shpFile.fileName());
    return {};
}

SAHooks quietHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = [](const char*) {};
    return hooks;
}
