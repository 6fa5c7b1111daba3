#include "sasprovider/SasLayout.h"

#include <QFile>

#include <algorithm>
#include <climits>

namespace {

/// The fixed places of the file's header and of a page's header.
struct Layout {
    bool is64Bit = false;
    bool isLittleEndian = true;
    int headerShift = 0; ///< 4 when the header's later fields are shifted by a word

    int intSize() const { return is64Bit ? 8 : 4; }
    int subheaderCountOffset() const { return is64Bit ? 36 : 20; }
    int pointersOffset() const { return is64Bit ? 40 : 24; }
    int pointerSize() const { return is64Bit ? 24 : 12; }
};

/// Bytes of the file, from `start` on; a read past their end gives nothing.
class Bytes {
public:
    Bytes(QByteArray bytes, qint64 start, const Layout& layout)
        : bytes(std::move(bytes)), start(start), layout(layout)
    {
    }

    std::optional<SasField> integer(quint64 offset, int size) const
    {
        if (offset > quint64(INT_MAX) || qint64(offset) + size > bytes.size())
            return std::nullopt;
        SasField field{start + qint64(offset), size, 0};
        for (int i = 0; i < size; ++i) {
            const int byte = layout.isLittleEndian ? size - 1 - i : i;
            field.value = field.value << 8 | quint8(bytes[int(offset) + byte]);
        }
        return field;
    }

    /// 0 when the offset lies outside.
    quint64 value(quint64 offset, int size) const { return integer(offset, size).value_or(SasField()).value; }

private:
    const QByteArray bytes;
    const qint64 start;
    const Layout& layout;
};

constexpr int headerBytes = 1024;

bool isSignature(quint64 value, SasSubheader subheader)
{
    // A 64-bit file puts the signature in either half of its first integer.
    return (value & 0xFFFFFFFF) == quint32(subheader) || value >> 32 == quint32(subheader);
}

std::optional<SasField> findInPage(const Bytes& page, const Layout& layout, SasSubheader subheader, int index)
{
    const quint64 count = page.value(layout.subheaderCountOffset(), 2);
    const int size = layout.intSize();
    for (quint64 i = 0; i < count; ++i) {
        const quint64 pointer = layout.pointersOffset() + i * layout.pointerSize();
        const quint64 offset = page.value(pointer, size);
        const quint64 length = page.value(pointer + size, size);
        if (length >= quint64(index + 1) * size && isSignature(page.value(offset, size), subheader))
            return page.integer(offset + quint64(index) * size, size);
    }
    return std::nullopt;
}

} // namespace

std::optional<SasField> findSasField(const QString& path, SasSubheader subheader, int index)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Layout layout;
    const QByteArray header = file.read(headerBytes);
    if (header.size() < headerBytes)
        return std::nullopt;
    layout.is64Bit = header[32] == '3';
    layout.headerShift = header[35] == '3' ? 4 : 0;
    layout.isLittleEndian = header[37] == '\x01';
    const Bytes fields(header, 0, layout);
    const quint64 headerLength = fields.value(196 + layout.headerShift, 4);
    const quint64 pageLength = fields.value(200 + layout.headerShift, 4);
    if (pageLength == 0 || pageLength > quint64(INT_MAX) || !file.seek(qint64(headerLength)))
        return std::nullopt;
    // A damaged header may claim pages larger than the file.
    const qint64 readLength = std::min(qint64(pageLength), file.size());
    for (qint64 start = file.pos(); !file.atEnd(); start = file.pos())
        if (auto field = findInPage(Bytes(file.read(readLength), start, layout), layout, subheader, index))
            return field;
    return std::nullopt;
}
