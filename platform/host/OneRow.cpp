#include "host/OneRow.h"

#include "host/RowBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr unsigned char missingText = 0x80;

void resize(QStringList& list, int count)
{
    list = list.mid(0, count);
    while (list.size() < count)
        list.append(QString());
}

} // namespace

bool PinOutMetaData::hasColumnsOf(const PinOutMetaData& other) const
{
    return names == other.names &&
           (types == other.types ||
            std::ranges::equal(types, other.types, {}, &MetaInfo::type, &MetaInfo::type));
}

void OneRow::setNumberOfColumns(int count)
{
    resize(meta.names, count);
    resize(meta.dateFormats, count);
    meta.types.resize(count);
    cells.resize(count, &missingText);
}

int OneRow::addColumn(const QString& name, MetaInfo type)
{
    const int i = numberOfColumns();
    setNumberOfColumns(i + 1);
    setColName(i, name);
    setMetaType(i, type);
    return i;
}

int OneRow::getIndexOfColumn(const QString& name) const
{
    if (const int exact = meta.names.indexOf(name); exact >= 0)
        return exact;
    for (int i = 0; i < meta.names.size(); ++i)
        if (colName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void OneRow::copyMeta(const PinOutMetaData& description)
{
    meta = description;
    setNumberOfColumns(description.names.size());
}

QString OneRow::col(int i) const
{
    if (isMissing(i))
        return {};
    switch (getMetaType(i).type) {
    case 'F':
        return shortestText(cellDouble(cells[i]));
    case 'K':
        return QString::number(cellKey(cells[i]));
    default:
        return qStringFromBytes(cells[i]);
    }
}

double OneRow::colAsDouble(int i, bool* ok) const
{
    const char type = getMetaType(i).type;
    *ok = !isMissing(i);
    double value = 0;
    if (*ok)
        value = type == 'F' ? cellDouble(cells[i]) : type == 'K' ? cellKey(cells[i]) : col(i).toDouble(ok);
    return *ok ? value : std::bit_cast<double>(missingDoubleBits);
}

QString OneRow::colForHash(int i) const
{
    return isMissing(i) ? QString() : '=' + col(i);
}

void OneRow::setColAsString(int i, RowBuffer* buffer, const QString& text)
{
    unsigned char* cell = buffer->alloc(memConsumptionInByte(text.size()));
    bytesFromQString(cell, text);
    cells[i] = cell;
}

QString shortestText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    // Whole numbers keep their digits: 1000000, not 1e+06.
    const bool whole = std::abs(value) < 1e15 && value == std::trunc(value);
    char text[32];
    const auto result = whole ? std::to_chars(text, std::end(text), value, std::chars_format::fixed)
                              : std::to_chars(text, std::end(text), value);
    return QString::fromLatin1(text, int(result.ptr - text));
}
