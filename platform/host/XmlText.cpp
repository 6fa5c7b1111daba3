/*
 * Turns the bytes of an XML file into checked UTF-8, and offsets in such a text into
 * "line:column". `readXmlText` first looks at the leading bytes and decodes UTF-16 or UTF-32,
 * because the declaration can only be matched in a text that starts with ASCII. It then compares
 * the declared encoding with what the bytes showed, decodes an 8-bit encoding if one is named, and
 * sends the result of every path through `checkUtf8`. The first failure ends the work with an
 * empty `utf8` and a `problem`. `TextPlaces` works apart from this, on a text with line feeds
 * only.
 */
#include "host/XmlText.h"

#include "system/Encodings.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx. Counting the bytes that are not such counts
// characters: C3 A9 is two bytes but one character.
bool isContinuation(char c)
{
    return (uchar(c) & 0xC0) == 0x80;
}

/// "line:column" at the end of a text read so far, whose line ends may still be "\r\n" or "\r".
QString placeAtEndOf(const QByteArray& utf8)
{
    int line = 1;
    int lineStart = 0;
    // A "\r\n" counts once, at its '\n'; a '\r' counts itself only when no '\n' follows. "a\r\nbc"
    // gives 2:3, and an empty text 1:1.
    for (int i = 0; i < utf8.size(); ++i)
        if (utf8[i] == '\n' || (utf8[i] == '\r' && (i + 1 == utf8.size() || utf8[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    const auto column =
        1 + std::count_if(utf8.begin() + lineStart, utf8.end(), [](char c) { return !isContinuation(c); });
    return QString("%1:%2").arg(line).arg(column);
}

QString hex(char32_t c)
{
    return QString("U+%1").arg(uint(c), 4, 16, QChar('0')).toUpper();
}

/// Checks UTF-8 and the characters, and makes every line end a line feed. Returns the offset and the
/// problem of the first bad byte or character, or nothing.
std::optional<std::pair<int, QString>> checkUtf8(QByteArray& text, const QString& notUtf8)
{
    const int size = text.size();
    const auto* bytes = reinterpret_cast<const uchar*>(text.constData());
    // Noted during the scan so that a text without '\r' is not searched again.
    bool hasReturn = false;
    for (int i = 0; i < size;) {
        const uchar lead = bytes[i];
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                return std::pair(i,
                                 "XML cannot hold the character " + hex(lead) + ", not even as a reference");
            hasReturn = hasReturn || lead == '\r';
            ++i;
            continue;
        }
        // C0 and C1 could only start overlong forms, F5 and above would pass U+10FFFF, and 80 to
        // BF cannot lead. They all get length 0, which is refused below.
        const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        // The mask keeps the lead's payload: five bits for length 2, four for 3, three for 4. C3
        // A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t c = lead & (0x7F >> length);
        int taken = 1;
        // Stops at the end of the text or at a byte that does not continue the character, so a
        // sequence cut short leaves `taken` below `length`.
        while (taken < length && i + taken < size && isContinuation(char(bytes[i + taken])))
            c = c << 6 | (bytes[i + taken++] & 0x3F);
        // Refuses overlong forms too, such as E0 80 80 for zero, and the surrogates D800 to DFFF.
        // Overlong pairs have already failed by their lead byte.
        const bool isValid = length > 0 && taken == length && !(length == 3 && c < 0x800) &&
                             !(length == 4 && (c < 0x10000 || c > 0x10FFFF)) && !(c >= 0xD800 && c <= 0xDFFF);
        if (!isValid)
            return std::pair(i,
                             QString("byte 0x%1 is not %2").arg(uint(lead), 2, 16, QChar('0')).arg(notUtf8));
        // After the tests above, only U+FFFE and U+FFFF can still fail here.
        if (!isXmlCharacter(c))
            return std::pair(i, "XML cannot hold the character " + hex(c) + ", not even as a reference");
        i += length;
    }
    // The pairs go first, or each "\r\n" would become two line feeds. A text with a problem never
    // gets here, so the offset returned with it fits the unchanged bytes.
    if (hasReturn)
        text.replace("\r\n", "\n").replace('\r', '\n');
    return std::nullopt;
}

/// The encoding that a byte order mark or the first bytes give, with the length of the mark; an 8-bit
/// one, which a declaration may name, when they give none.
std::pair<const char*, int> wideEncoding(const QByteArray& file)
{
    // The order matters: the UTF-32LE mark begins with the UTF-16LE mark and must be tried before
    // it. The explicit lengths keep the zero bytes in the views. Rows that recognise a bare '<'
    // have mark length 0, since that character belongs to the text.
    static constexpr struct {
        std::string_view start;
        const char* encoding;
        int markLength;
    } starts[] = {
        {{"\xFF\xFE\0\0", 4}, "UTF-32LE", 4}, {{"\0\0\xFE\xFF", 4}, "UTF-32BE", 4},
        {{"\xFF\xFE", 2}, "UTF-16LE", 2},     {{"\xFE\xFF", 2}, "UTF-16BE", 2},
        {{"<\0\0\0", 4}, "UTF-32LE", 0},      {{"\0\0\0<", 4}, "UTF-32BE", 0},
        {{"<\0?\0", 4}, "UTF-16LE", 0},       {{"\0<\0?", 4}, "UTF-16BE", 0},
    };
    for (const auto& [start, encoding, markLength] : starts)
        if (std::string_view(file.constData(), std::size_t(file.size())).starts_with(start))
            return {encoding, markLength};
    return {nullptr, 0};
}

struct Declaration {
    QString encoding;   ///< empty when it names none
    int encodingAt = 0; ///< where the name stands
    QString problem;    ///< a declaration that is not one
};

/// The declaration at the start of a text whose first characters are ASCII.
Declaration declarationOf(const QByteArray& text)
{
    // Tells whether there is a declaration at all. The white space after "xml" keeps out other
    // instructions, such as "<?xml-stylesheet". A text that passes this but not `whole` is an
    // error.
    static const QRegularExpression start("^<\\?xml[ \t\r\n]");
    static const QRegularExpression whole(
        "^<\\?xml[ \t\r\n]+version[ \t\r\n]*=[ \t\r\n]*(['\"])1\\.[0-9]+\\1"
        "(?:[ \t\r\n]+encoding[ \t\r\n]*=[ \t\r\n]*(['\"])([A-Za-z][A-Za-z0-9._-]*)\\2)?"
        "(?:[ \t\r\n]+standalone[ \t\r\n]*=[ \t\r\n]*(['\"])(?:yes|no)\\4)?[ \t\r\n]*\\?>");
    // Latin-1 makes one character of each byte, so a position in the match is also a byte offset
    // in `text`. The declaration has to end within these 512 bytes.
    const QString head = QString::fromLatin1(text.left(qMin<int>(text.size(), 512)));
    if (!start.match(head).hasMatch())
        return {};
    const QRegularExpressionMatch match = whole.match(head);
    if (!match.hasMatch())
        return {{},
                0,
                "this is no XML declaration, which is <?xml version='1.0'?>, perhaps with "
                "encoding='NAME' and then standalone='yes' or 'no'"};
    // Group 3 is the encoding's name. Without one, the text is empty and the position is -1, so
    // `encodingAt` counts only when `encoding` is not empty.
    return {match.captured(3), match.capturedStart(3), {}};
}

/// The text of the first bytes, which the decoder has found good.
QByteArray decoded(TextDecoder& decoder, const QByteArray& bytes, std::size_t length)
{
    const std::u16string_view units = decoder.decode({bytes.constData(), length}).value_or(u"");
    return QString::fromUtf16(units.data(), int(units.size())).toUtf8();
}

/// The file in UTF-8, or where it stops being in its encoding.
std::variant<QByteArray, std::size_t> decodedWhole(TextDecoder& decoder, const QByteArray& bytes)
{
    const std::optional<std::u16string_view> units =
        decoder.decode({bytes.constData(), std::size_t(bytes.size())});
    // Both callers take this number as the length of the good start, which they decode again to
    // find the line and column of the failure.
    if (!units)
        return decoder.bytesRead();
    return QString::fromUtf16(units->data(), int(units->size())).toUtf8();
}

bool isWideName(const QString& encoding)
{
    // Anchored at the start only, so names with a byte order, such as "utf-16le", match as well.
    static const QRegularExpression wide("^(UTF-?(16|32)|UCS-?[24]|ISO-10646-UCS-[24])",
                                         QRegularExpression::CaseInsensitiveOption);
    return wide.match(encoding).hasMatch();
}

} // namespace

bool isXmlCharacter(char32_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

XmlText readXmlText(const QByteArray& file)
{
    // The place is the end of what was read before the problem; with nothing read it is 1:1.
    const auto failed = [](const QByteArray& readSoFar, const QString& what) {
        return XmlText{{}, placeAtEndOf(readSoFar) + ": " + what};
    };
    auto [wide, markLength] = wideEncoding(file);
    const bool hasUtf8Mark = file.startsWith("\xEF\xBB\xBF");
    // The mark must go, since the declaration is matched at the very start. `markLength` is 0 when
    // no wide encoding was found.
    QByteArray body = file.mid(hasUtf8Mark ? 3 : markLength);
    if (wide) {
        std::optional<TextDecoder> decoder = TextDecoder::open(wide);
        if (!decoder)
            return failed({}, QString("the encoding '%1' is not known").arg(wide));
        const auto whole = decodedWhole(*decoder, body);
        if (const std::size_t* good = std::get_if<std::size_t>(&whole))
            return failed(decoded(*decoder, body, *good),
                          QString("bytes that are not %1, which the file begins with").arg(wide));
        body = std::get<QByteArray>(whole);
    }
    const Declaration declaration = declarationOf(body);
    if (!declaration.problem.isEmpty())
        return failed({}, declaration.problem);
    const QString& declared = declaration.encoding;
    // Used only when an encoding is named, to point at that name.
    const QByteArray beforeName = body.left(declaration.encodingAt);
    const bool namesUtf8 = declared.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
                           declared.compare("UTF8", Qt::CaseInsensitive) == 0;
    const QString writtenIn = wide ? wide : hasUtf8Mark ? "UTF-8" : "an encoding of 8 bits";
    // Wide bytes need a wide name, 8-bit bytes must not have one, and a UTF-8 mark allows only
    // UTF-8. So UTF-16LE bytes may declare "UTF-16" but not "windows-1252".
    if (!declared.isEmpty() &&
        (wide ? !isWideName(declared) : isWideName(declared) || (hasUtf8Mark && !namesUtf8)))
        return failed(
            beforeName,
            QString("the file declares the encoding '%1', but is written in %2").arg(declared, writtenIn));
    // A wide text is UTF-8 by now, whatever it declares; decoding it by that name would convert it
    // twice.
    const bool isUtf8 = wide || declared.isEmpty() || namesUtf8;
    if (!isUtf8) {
        std::optional<TextDecoder> decoder = TextDecoder::open(declared);
        if (!decoder)
            return failed(beforeName, QString("the encoding '%1' is not known").arg(declared));
        const auto whole = decodedWhole(*decoder, body);
        if (const std::size_t* good = std::get_if<std::size_t>(&whole))
            return failed(decoded(*decoder, body, *good),
                          QString("byte 0x%1 is not %2, which the file declares")
                              .arg(uint(uchar(body[int(*good)])), 2, 16, QChar('0'))
                              .arg(declared));
        body = std::get<QByteArray>(whole);
    }
    const QString notUtf8 = declared.isEmpty()
                                ? "UTF-8: a file in another encoding names it in its first line, as in "
                                  "<?xml version='1.0' encoding='windows-1252'?>"
                                : "UTF-8, which the file declares";
    // Decoded texts pass here too, since a valid encoding can still hold characters that XML
    // cannot, and this step makes the line ends uniform.
    if (const auto problem = checkUtf8(body, notUtf8))
        return failed(body.left(problem->first), problem->second);
    return {body, {}};
}

// Keeps a reference, not a copy: the bytes must outlive this object and stay unchanged.
TextPlaces::TextPlaces(const QByteArray& utf8) : text(utf8)
{
    // With 0 always in the list, `upper_bound` in `at` never returns the beginning, and `next - 1`
    // is valid. "ab\ncd" gives 0 and 3, so offset 4 is 2:2.
    lineStarts.push_back(0);
    for (int i = utf8.indexOf('\n'); i >= 0; i = utf8.indexOf('\n', i + 1))
        lineStarts.push_back(i + 1);
}

QString TextPlaces::at(int offset) const
{
    offset = std::clamp<int>(offset, 0, text.size());
    const auto next = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    const int lineStart = *(next - 1);
    // `at` is const but moves the remembered place, so calls from several threads must take turns.
    const std::lock_guard lock(lastLock);
    // The column goes on from the place asked for last, when that stands before it on the same line.
    int from = lineStart;
    int column = 1;
    // A place on an earlier line, or behind the one now asked for, is of no use; counting then
    // starts at the line's beginning.
    if (lastOffset >= lineStart && lastOffset <= offset) {
        from = lastOffset;
        column = lastColumn;
    }
    for (int i = from; i < offset; ++i)
        column += !isContinuation(text[i]);
    lastOffset = offset;
    lastColumn = column;
    return QString("%1:%2").arg(next - lineStarts.begin()).arg(column);
}
