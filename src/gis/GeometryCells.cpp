#include "gis/GeometryCells.h"

#include "common/NumberParsers.h"
#include "gis/GeometryReach.h"
#include "gis/SpatialiteBlob.h"
#include "host/MainUI.h"

#include <QStringList>

#include <bit>
#include <charconv>
#include <cmath>

namespace {

constexpr char emptyPoint[] = "Error format in GPS coordinate: empty cell.";
constexpr char badLongitude[] = "Error format in GPS coordinate: the longitude is not a finite number";
constexpr char badLatitude[] = "Error format in GPS coordinate: the latitude is not a finite number";

constexpr unsigned char padding = 64;
constexpr unsigned char noDigit = 128;
using DigitValues = std::array<unsigned char, 256>;

consteval DigitValues valuesOf(std::string_view digits, std::string_view otherCase = {})
{
    DigitValues values;
    values.fill(noDigit);
    for (std::string_view alphabet : {digits, otherCase})
        for (std::size_t i = 0; i < alphabet.size(); ++i)
            values[alphabet[i]] = static_cast<unsigned char>(i);
    return values;
}

constexpr DigitValues hexValues = valuesOf("0123456789ABCDEF", "0123456789abcdef");
constexpr DigitValues base64Values =
    valuesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");

unsigned digitAt(const DigitValues& values, const void* text, int i)
{
    const auto unit = loadUnaligned<char16_t>(static_cast<const unsigned char*>(text) + 2 * std::size_t(i));
    return unit < values.size() ? values[unit] : noDigit;
}

/// The last separator before `end`. Not above 0 when there is none, or a comma comes first.
int separatorBefore(const CellText& text, int end)
{
    for (int i = end - 1; i > 0 && text[i] != ','; --i)
        if (text[i] == ' ' || text[i] == ';')
            return i;
    return 0;
}

bool readFinite(const CellText& text, int begin, int end, double& value)
{
    bool ok = false;
    value = parseDoubleUtf16(text.unitAddress(begin), &ok, end - begin);
    return ok && std::isfinite(value);
}

// The binders of the formats return what is wrong with the cell, or null.

bool allInReach(const GeometryBuffer& buffer, std::initializer_list<double> coordinates)
{
    return std::ranges::all_of(coordinates, [&](double c) { return coordinateInReach(c, buffer.margin); });
}

const char* bindPoint(GeometryBuffer& buffer, sqlite3_stmt* statement, const CellText& text, int first)
{
    if (text.size <= 0)
        return emptyPoint;
    const int separator = separatorBefore(text, text.size - 1);
    if (separator == 0)
        return malformedPoint;
    double x = 0, y = 0;
    if (!readFinite(text, separator + 1, text.size, x))
        return badLongitude;
    if (!readFinite(text, 0, separator, y))
        return badLatitude;
    buffer.outOfReach = !allInReach(buffer, {x, y});
    sqlite3_bind_double(statement, first, x);
    sqlite3_bind_double(statement, first + 1, y);
    return nullptr;
}

const char* bindRectangle(GeometryBuffer& buffer, sqlite3_stmt* statement, const CellText& text, int first)
{
    const int s3 = separatorBefore(text, text.size - 1);
    const int s2 = separatorBefore(text, s3);
    const int s1 = separatorBefore(text, s2);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (s1 == 0 || !readFinite(text, 0, s1, y1) || !readFinite(text, s1 + 1, s2, x1) ||
        !readFinite(text, s2 + 1, s3, y2) || !readFinite(text, s3 + 1, text.size, x2))
        return malformedRectangle;
    buffer.outOfReach = !allInReach(buffer, {x1, y1, x2, y2});
    for (double coordinate : {x1, y1, x2, y2})
        sqlite3_bind_double(statement, first++, coordinate);
    return nullptr;
}

/// Puts the text into the buffer as UTF-8, which is what SpatiaLite reads.
void copyAsUtf8(GeometryBuffer& buffer, const CellText& text)
{
    if (const std::size_t need = std::size_t(text.size) * 3; need > buffer.data.size())
        buffer.data.resize(need);
    unsigned char* bytes = buffer.data.data();
    int size = 0;
    for (int i = 0; i < text.size; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0x80) { // rare in WKT: let Qt convert all of it
            const QByteArray utf8 = QString(reinterpret_cast<const QChar*>(text.units), text.size).toUtf8();
            std::memcpy(bytes, utf8.constData(), utf8.size());
            buffer.size = int(utf8.size());
            return;
        }
        bytes[size++] = static_cast<unsigned char>(unit);
    }
    buffer.size = size;
}

const char* bindWkt(GeometryBuffer& buffer, sqlite3_stmt* statement, const CellText& text, int first)
{
    if (text.size <= 0)
        return malformedGeometry(WktFormat);
    copyAsUtf8(buffer, text);
    const auto* utf8 = reinterpret_cast<const char*>(buffer.data.data());
    buffer.outOfReach = !wktInReach({utf8, std::size_t(buffer.size)}, buffer.margin);
    sqlite3_bind_text(statement, first, utf8, buffer.size, SQLITE_STATIC);
    return nullptr;
}

/// An odd last digit is ignored.
int decodeHexUtf16(const void* text, unsigned char* bytes, int units)
{
    unsigned seen = digitAt(hexValues, text, units - 1);
    for (int i = 0; i < units / 2; ++i) {
        const unsigned high = digitAt(hexValues, text, 2 * i), low = digitAt(hexValues, text, 2 * i + 1);
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
        seen |= high | low;
    }
    return seen & noDigit ? -1 : units / 2;
}

void bindDecoded(const GeometryBuffer& buffer, sqlite3_stmt* statement, int index)
{
    if (buffer.heldOutOfReach || buffer.heldMalformed)
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_blob(statement, index, buffer.data.data(), buffer.size, SQLITE_STATIC);
}

const char* bindBlob(GeometryBuffer& buffer, bool isHex, sqlite3_stmt* statement, const CellText& text,
                     int first)
{
    int size = -1;
    if (text.size > 0) {
        if (const std::size_t need = text.size / 4 * 3 + 10; need > buffer.data.size())
            buffer.data.resize(need);
        size = (isHex ? decodeHexUtf16 : decodeBase64Utf16)(text.units, buffer.data.data(), text.size);
    }
    buffer.size = std::max(size, 0);
    if (size < 0)
        return malformedGeometry(isHex ? HexFormat : Base64Format);
    const BlobCheck check = checkBlob(buffer.data.data(), buffer.size, buffer.margin);
    buffer.outOfReach = buffer.heldOutOfReach = check == BlobCheck::OutOfReach;
    buffer.heldMalformed = check == BlobCheck::Malformed;
    bindDecoded(buffer, statement, first);
    return nullptr;
}

bool isNull(sqlite3_stmt* statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

template<auto write>
Cell columnToEncodedCell(RowBuffer& buffer, sqlite3_stmt* statement, int column)
{
    Cell cell = missingTextCell;
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    // SpatiaLite makes a line without vertices of the union of a line of no length, and its bounding
    // rectangle of the largest doubles: a result that is no geometry is missing, as its input would be.
    if (bytes && !isMalformedBlob(bytes, std::size_t(size)))
        write(&cell, size, bytes, &buffer);
    return cell;
}

} // namespace

const char* malformedGeometry(int format)
{
    switch (format) {
    case PointFormat:
        return malformedPoint;
    case RectangleFormat:
        return malformedRectangle;
    case WktFormat:
        return "Wrong WKT geometry";
    case HexFormat:
        return "Wrong Hex geometry";
    default:
        return "Wrong Base64 geometry";
    }
}

QString sqlParameter(int index)
{
    return QString("?%1").arg(index, 3, 10, QChar('0'));
}

QString geometrySql(int format, int firstParameter, const QString& srid)
{
    if (format != PointFormat && format != RectangleFormat && format != WktFormat)
        return sqlParameter(firstParameter);
    QStringList arguments;
    for (int i = 0; i < parameterCount(format); ++i)
        arguments << sqlParameter(firstParameter + i);
    if (!srid.isEmpty())
        arguments << srid;
    static constexpr const char* functions[] = {"MakePoint(", "BuildMbr(", "ST_GeomFromText("};
    return functions[format] + arguments.join(',') + ')';
}

QString multiGeometrySql(int format, int firstParameter, const QString& srid)
{
    const QString geometry = geometrySql(format, firstParameter, srid);
    return format == WktFormat ? "CastToMulti(" + geometry + ')' : geometry;
}

bool bindGeometry(GeometryBuffer& buffer, int format, sqlite3_stmt* statement, Cell cell, int first,
                  const char** error)
{
    const CellText text(cell);
    buffer.outOfReach = false;
    switch (format) {
    case PointFormat:
        *error = bindPoint(buffer, statement, text, first);
        break;
    case RectangleFormat:
        *error = bindRectangle(buffer, statement, text, first);
        break;
    case WktFormat:
        *error = bindWkt(buffer, statement, text, first);
        break;
    case HexFormat:
    case Base64Format:
        *error = bindBlob(buffer, format == HexFormat, statement, text, first);
        break;
    default:
        MainUI::addLog(LogError, "GIS error: geometry not yet supported");
        buffer.fatal = true;
        return true;
    }
    if (*error)
        return true;
    if (buffer.outOfReach)
        for (int i = 0; i < parameterCount(format); ++i)
            sqlite3_bind_null(statement, first + i);
    return false;
}

bool rebindGeometry(GeometryBuffer& buffer, int format, sqlite3_stmt* statement, Cell cell, int first,
                    const char** error)
{
    if (!isBlobFormat(format))
        return bindGeometry(buffer, format, statement, cell, first, error);
    buffer.outOfReach = buffer.heldOutOfReach;
    bindDecoded(buffer, statement, first);
    return false;
}

int decodeBase64Utf16(const void* text, unsigned char* bytes, int units)
{
    int i = 0, size = 0;
    const auto putGroup = [&](unsigned group, int count) {
        for (int k = 0; k < count; ++k)
            bytes[size++] = static_cast<unsigned char>(group >> (16 - 8 * k));
    };
    // Four units at a time while they are plain digits, each below 128.
    const auto* units16 = static_cast<const unsigned char*>(text);
    for (; i + 4 <= units; i += 4) {
        const auto four = loadUnaligned<std::uint64_t>(units16 + 2 * std::size_t(i));
        if (four & 0xFF80FF80FF80FF80)
            break;
        const auto digit = [&](int k) -> unsigned {
            const int unit = std::endian::native == std::endian::little ? k : 3 - k;
            return base64Values[std::uint16_t(four >> 16 * unit)];
        };
        const unsigned a = digit(0), b = digit(1), c = digit(2), d = digit(3);
        if ((a | b | c | d) >= padding)
            break;
        putGroup(a << 18 | b << 12 | c << 6 | d, 3);
    }
    // What is left holds padding, or characters to skip.
    while (i < units) {
        unsigned group = 0;
        for (int count = 0; count < 4;) {
            if (i == units)
                return -1;
            const unsigned digit = digitAt(base64Values, text, i++);
            if (digit == padding) {
                putGroup(group, count - 1);
                return count < 2 ? -1 : size;
            }
            if (digit != noDigit)
                group |= digit << (18 - 6 * count++);
        }
        putGroup(group, 3);
    }
    return size;
}

Cell columnToBase64Cell(RowBuffer& buffer, sqlite3_stmt* statement, int column)
{
    return columnToEncodedCell<blobToBase64Cell>(buffer, statement, column);
}

Cell columnToHexCell(RowBuffer& buffer, sqlite3_stmt* statement, int column)
{
    return columnToEncodedCell<blobToHexCell>(buffer, statement, column);
}

Cell columnToDoubleCell(RowBuffer& buffer, sqlite3_stmt* statement, int column)
{
    return isNull(statement, column) ? &missingDoubleCell
                                     : makeDoubleCell(buffer, sqlite3_column_double(statement, column));
}

Cell columnToAsciiCell(RowBuffer& buffer, sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? makeLatin1Cell(buffer, {text, std::size_t(sqlite3_column_bytes(statement, column))})
                : missingTextCell;
}

Cell makePointCell(RowBuffer& buffer, double x, double y)
{
    constexpr int longestNumber = 24;
    char text[2 * longestNumber + 1];
    const auto print = [](char* at, double value) {
        return std::to_chars(at, at + longestNumber, value, std::chars_format::general, 16).ptr;
    };
    char* end = print(text, y);
    *end++ = ' ';
    return makeLatin1Cell(buffer, {text, print(end, x)});
}

Cell columnsToPointCell(RowBuffer& buffer, sqlite3_stmt* statement)
{
    if (isNull(statement, 0) || isNull(statement, 1))
        return missingTextCell;
    return makePointCell(buffer, sqlite3_column_double(statement, 0), sqlite3_column_double(statement, 1));
}

Cell columnToPointCell(RowBuffer& buffer, sqlite3_stmt* statement, int column)
{
    const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
    double x = 0, y = 0;
    return blobPoint(blob, sqlite3_column_bytes(statement, column), x, y) ? makePointCell(buffer, x, y)
                                                                          : missingTextCell;
}
