/*
 * Turns the rows of a prepared query into a dBASE table with a code page file beside it. The query
 * runs twice: the first pass only measures, so that a field gets the kind, width and decimals that
 * its values need, and the second writes the records at those widths. Both passes must see the
 * same values, and they use the same conversions for texts and numbers. What was cut, altered or
 * renamed is collected on the way and reported once the files are complete.
 */
#include "gis/files/DbfWriter.h"

#include "common/ConnectorAction.h"
#include "common/FilePatterns.h"
#include "gis/files/FieldNames.h"
#include "gis/files/Shapefile.h"
#include "gis/files/StagedFiles.h"
#include "system/Encodings.h"

#include <QFileInfo>
#include <QSet>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// Counted in bytes of the target encoding, not in characters: 254 letters of one byte fit, but
// only 127 of two.
constexpr int longestText = 254;
// The size of the buffer that a number is formatted in, and so the length beyond which fixed
// notation gives way to an exponent. A 64-bit integer takes at most 20 characters and so fits.
constexpr int longestPlainNumber = 32;
/// The precision that readers are told of when a number needs an exponent.
constexpr int decimalsWithExponent = 15;

struct Encoded {
    QByteArray bytes;
    bool isCut = false;
    bool lacksCharacters = false;
};

// Encodes the characters one by one, which is slow, so `encode` turns to it only when the whole
// text has failed. Going by code points makes a surrogate pair one '?' instead of two.
QString withEncodableCharacters(TextEncoder& encoder, const QString& text)
{
    QString result;
    for (const uint code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        result += encoder.encode(character) ? character : QStringLiteral("?");
    }
    return result;
}

/// At most `room` bytes, which end with a whole character.
Encoded encode(TextEncoder& encoder, QString text, int room)
{
    Encoded result;
    const auto keep = [&](int units) {
        // A cut between the halves of a surrogate pair would leave half a character, so the first
        // half goes too.
        text.truncate(units - (units > 0 && text.at(units - 1).isHighSurrogate()));
        result.isCut = true;
    };
    // A character has at most two UTF-16 units and takes at least a byte, so a longer text cannot
    // fit. Cutting it here spares encoding all of a very long one.
    if (text.size() > 2 * room)
        keep(2 * room);
    std::optional<QByteArray> bytes = encoder.encode(text);
    if (!bytes) {
        result.lacksCharacters = true;
        text = withEncodableCharacters(encoder, text);
        bytes = encoder.encode(text);
    }
    while (bytes && bytes->size() > room) {
        // A quarter of the excess is dropped at a time, as a unit may take up to four bytes and a
        // larger step could lose text that fits. With room for 254, 150 letters of two bytes
        // shrink to 139, 133, 130, 129, 128 and then 127 units; the minimum of one keeps the loop
        // moving when the excess is below four.
        keep(text.size() - std::max(1, (bytes->size() - room) / 4));
        bytes = encoder.encode(text);
    }
    result.bytes = bytes.value_or("?");
    return result;
}

/// The shortest text that reads back as the value; with an exponent only where it would be very long.
class NumberText {
public:
    NumberText(sqlite3_stmt* row, int column)
    {
        std::to_chars_result result{};
        if (sqlite3_column_type(row, column) == SQLITE_INTEGER) {
            result = std::to_chars(text, std::end(text), sqlite3_column_int64(row, column));
        } else {
            const double value = sqlite3_column_double(row, column);
            // Fixed notation fails when the text outgrows the buffer: 0.1 stays "0.1", but 1e40
            // would need 41 digits and becomes "1e+40".
            result = std::to_chars(text, std::end(text), value, std::chars_format::fixed);
            if (result.ec != std::errc())
                result = std::to_chars(text, std::end(text), value, std::chars_format::scientific);
        }
        size = int(result.ptr - text);
    }

    // Points into this object, which must outlive the view. `appendTo` therefore names its number
    // in the `if`, whose scope takes in the branches after it.
    std::string_view view() const { return {text, std::size_t(size)}; }

private:
    char text[longestPlainNumber];
    int size;
};

// False for an exponent and for both infinities, which cannot be padded with zeros as decimals.
bool isPlainNumber(std::string_view text)
{
    return text.find('e') == text.npos && !text.ends_with("inf");
}

/// Whether a text of ASCII characters keeps its bytes in the encoding: its UTF-8 can then be written as it
/// is.
bool keepsAscii(TextEncoder& encoder)
{
    QString ascii;
    for (char16_t code = 0; code < 0x80; ++code)
        ascii += QChar(code);
    return encoder.encode(ascii) == ascii.toLatin1();
}

bool isAscii(const QByteArray& bytes)
{
    return std::ranges::all_of(bytes, [](char byte) { return uchar(byte) < 0x80; });
}

// A text longer than the width is appended whole and would shift the fields after it, so the width
// must come from a pass that has measured this text.
void appendPadded(std::string& record, std::string_view text, int width, bool isLeft, char pad = ' ')
{
    const std::size_t padding = std::max<int>(width - int(text.size()), 0);
    if (!isLeft)
        record.append(padding, pad);
    record.append(text);
    if (isLeft)
        record.append(padding, pad);
}

/// A field of the file. `measure` sees every row before the first is written.
class Field {
public:
    Field(sqlite3_stmt* rows, int column, bool keepsAscii)
        : rows(rows), column(column), keepsAscii(keepsAscii)
    {
        const QByteArray declared = sqlite3_column_decltype(rows, column);
        isText = declared == "TEXT";
        // Any column not declared TEXT or INT starts with one decimal, so that whole values in it
        // still read as 2.0.
        decimals = isText || declared == "INT" ? 0 : 1;
    }

    void measure(TextEncoder& encoder)
    {
        const int type = sqlite3_column_type(rows, column);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            measureNumber(NumberText(rows, column).view());
        } else if (type != SQLITE_NULL) {
            // The user's own insert statement can put a text in any column.
            const Encoded text = encodedText(encoder);
            // One text makes the whole column a text field, also for numbers in other rows.
            // `longest` covers both kinds: 12345 and "ab" give a field of five characters.
            isText = true;
            longest = std::max(longest, text.bytes.size());
            cutTexts += text.isCut;
            alteredTexts += text.lacksCharacters;
        }
    }

    bool addTo(DBFHandle dbf, const QByteArray& fieldName) const
    {
        return DBFAddNativeFieldType(dbf, fieldName, isText ? 'C' : 'N', width(), isText ? 0 : decimals) >= 0;
    }

    // Must append exactly `width()` bytes in each branch, since fields are found by their offset
    // in the record. A null is blanks in a text field and asterisks in a number field, which
    // shapelib reads as null.
    void appendTo(std::string& record, TextEncoder& encoder) const
    {
        const int type = sqlite3_column_type(rows, column);
        if (type == SQLITE_NULL) {
            record.append(width(), isText ? ' ' : '*');
        } else if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
            const QByteArray text = encodedText(encoder).bytes;
            appendPadded(record, {text.constData(), std::size_t(text.size())}, width(), true);
        } else if (const NumberText number(rows, column); isText) {
            appendPadded(record, number.view(), width(), true);
        } else if (const std::string_view text = number.view(); decimals > 0 && isPlainNumber(text)) {
            // The decimals that the field declares, after a point.
            const std::size_t point = std::min(text.find('.'), text.size());
            // The length with the point and all decimals. In a field of width 5 with 2 decimals,
            // 3.5 takes 4 and becomes " 3.50"; 12 has no point, takes 5 and becomes "12.00".
            const int digits = int(std::max(point + 1 + decimals, text.size() + (point == text.size())));
            record.append(std::max(width() - digits, 0), ' ');
            record.append(text);
            if (point == text.size())
                record += '.';
            record.append(digits - int(text.size()) - (point == text.size()), '0');
        } else {
            appendPadded(record, text, width(), false);
        }
    }

    QString name() const { return sqlite3_column_name(rows, column); }

    // Counted by `measure` alone; `appendTo` encodes the same texts again without counting them
    // twice.
    qint64 cutTexts = 0;
    qint64 alteredTexts = 0;

private:
    Encoded encodedText(TextEncoder& encoder) const
    {
        if (keepsAscii) {
            // Borrowed from SQLite until the next value is read: most texts need no conversion.
            const QByteArray bytes =
                QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(rows, column)),
                                        sqlite3_column_bytes(rows, column));
            if (bytes.size() <= longestText && isAscii(bytes))
                return {bytes};
        }
        return encode(encoder, sqliteColumnText(rows, column), longestText);
    }

    void measureNumber(std::string_view text)
    {
        const int size = int(text.size());
        longest = std::max(longest, size);
        if (!isPlainNumber(text)) {
            // Other numbers of the column are then padded to 15 decimals: beside 1e+40, 2.5 makes
            // the field 17 wide, and 1e+40 itself is only aligned to the right.
            decimals = std::max(decimals, decimalsWithExponent);
            return;
        }
        const std::size_t point = text.find('.');
        wholeDigits = std::max(wholeDigits, point == text.npos ? size : int(point));
        decimals = std::max(decimals, point == text.npos ? 0 : size - int(point) - 1);
    }

    int width() const
    {
        // The longest number alone is not enough: 12 and 0.25 have at most 4 characters, but 12 is
        // written as 12.00 and needs 2 + 1 + 2 = 5.
        return isText ? longest : std::max(longest, wholeDigits + (decimals > 0) + decimals);
    }

    sqlite3_stmt* rows;
    int column;
    bool keepsAscii;
    bool isText;
    // Starts at one, so that a column of nulls or empty texts still gets a field with a width.
    int longest = 1;
    int wholeDigits = 1;
    int decimals;
};

/// Names of at most ten bytes. One that is taken, as readers compare them, gets a number at its end.
QList<QByteArray> uniqueNames(TextEncoder& encoder, const QStringList& names)
{
    return FieldNames().takeAll(
        names, true,
        [&](const QString& text, const QByteArray& suffix) {
            // The suffix is taken off the room first, so that the shortened name and its suffix
            // together stay within the limit.
            return encode(encoder, text, XBASE_FLDNAME_LEN_WRITE - suffix.size()).bytes + suffix;
        },
        [&](const QString& text) { return encoder.encode(text).value_or(QByteArray()); });
}

// Call `measure`, `addFields`, `writeRecords` and `warn` in this order: the fields need the
// measured widths, and the records need the fields. The charset must be one that can be opened
// both ways.
class DbfWriter {
public:
    DbfWriter(sqlite3_stmt* rows, const QString& charset)
        : rows(rows), encoder(TextEncoder::open(charset).value()), decoder(TextDecoder::open(charset).value())
    {
        const bool isAsciiKept = keepsAscii(encoder);
        for (int column = 0; column < sqlite3_column_count(rows); ++column)
            if (qstricmp(sqlite3_column_name(rows, column), "geometry") != 0)
                fields.emplace_back(rows, column, isAsciiKept);
    }

    bool measure()
    {
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (Field& field : fields)
                field.measure(encoder);
        // The loop ends alike on the last row and on an error; the reset returns the error of the
        // failed step, and also rewinds the query for the second pass.
        return sqlite3_reset(rows) == SQLITE_OK;
    }

    bool addFields(DBFHandle dbf)
    {
        // Readers want at least one field.
        if (fields.empty())
            return DBFAddNativeFieldType(dbf, "FID", 'N', numberWidth, 0) >= 0;
        QStringList wanted;
        for (const Field& field : fields)
            wanted.append(field.name());
        const QList<QByteArray> names = uniqueNames(encoder, wanted);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Compared as bytes, so a name that was shortened, numbered or not encodable is
            // reported.
            if (encoder.encode(wanted[i]) != names[i])
                renamed.append(QString("'%1' is '%2'").arg(wanted[i], nameOf(names[i])));
            if (!fields[i].addTo(dbf, names[i]))
                return false;
        }
        return true;
    }

    bool writeRecords(DBFHandle dbf)
    {
        std::string record;
        for (int number = 0; sqlite3_step(rows) == SQLITE_ROW; ++number) {
            record.assign(1, ' '); // not deleted
            for (const Field& field : fields)
                field.appendTo(record, encoder);
            if (fields.empty())
                appendPadded(record, std::to_string(number), numberWidth, false);
            // The library copies as many bytes as its record length, which is the deletion mark
            // plus the widths of the fields; `record` must have that length.
            if (!DBFWriteTuple(dbf, number, record.data()))
                return false;
        }
        return sqlite3_reset(rows) == SQLITE_OK;
    }

    void warn(ConnectorAction& action, const QString& charset) const
    {
        if (!renamed.isEmpty())
            action.warn("Warning in SaveShape: the names of a shapefile's fields have at most 10 bytes and "
                        "differ in more than letter case: " +
                        renamed.join(", ") + '.');
        for (const Field& field : fields) {
            const auto report = [&](qint64 count, const QString& what) {
                if (count > 0)
                    action.warn(QString("Warning in SaveShape: %1 text(s) of column '%2' %3.")
                                    .arg(QString::number(count), field.name(), what));
            };
            report(field.cutTexts, QString("were cut to %1 bytes").arg(longestText));
            report(field.alteredTexts, "have a '?' for a character that " + charset + " lacks");
        }
    }

private:
    // Wide enough for any record number, as the largest `int`, 2147483647, has ten digits.
    static constexpr int numberWidth = 10;

    QString nameOf(const QByteArray& field)
    {
        const auto text = decoder.decode({field.constData(), std::size_t(field.size())});
        return text ? QString::fromStdU16String(std::u16string(*text)) : QString::fromLatin1(field);
    }

    sqlite3_stmt* rows;
    TextEncoder encoder;
    TextDecoder decoder;
    std::vector<Field> fields;
    QStringList renamed; ///< "'column' is 'field'"
};

} // namespace

QString writeDbf(ConnectorAction& action, sqlite3_stmt* rows, const QString& base, const QString& charset)
{
    DbfWriter writer(rows, charset);
    // Reads all rows before a file is created, so a query that fails here leaves none behind.
    if (!writer.measure())
        return sqlite3_errmsg(sqlite3_db_handle(rows));

    const QString path = base + ".dbf";
    const QString codePage = base + ".cpg";
    // The library keeps the system's reason to itself.
    const auto cannotWrite = [&](DbfFile& dbf, const QString& file) {
        dbf.reset();
        // A file that exists could be created, so the reason is sought in its growth; for one that
        // does not, in its creation.
        const QString reason = QFileInfo::exists(file) ? whyFileCannotGrow(file) : whyUnwritable(file);
        return QString("cannot write to '%1'").arg(file) + (reason.isEmpty() ? reason : ": " + reason);
    };
    SAHooks hooks = bufferedHooks();
    // This also makes the .cpg file from the charset, which is why that file is checked next.
    DbfFile dbf(DBFCreateLL(path.toUtf8(), charset.toUpper().toLatin1(), &hooks));
    if (!dbf)
        return cannotWrite(dbf, path);
    // Without it the texts would be read in another encoding.
    if (QFileInfo(codePage).size() == 0)
        return cannotWrite(dbf, codePage);
    if (!writer.addFields(dbf.get()))
        return "there are too many columns for a .dbf file";
    if (!writer.writeRecords(dbf.get()))
        return cannotWrite(dbf, path);

    // Closing writes the last record and then the header, and keeps a failure to itself: the header is
    // written here, and the buffer then flushed, so that a failure of either is seen. A failed write fails
    // the later ones, and so the flush.
    const qint64 size = dbf->nHeaderLength + qint64(dbf->nRecords) * dbf->nRecordLength;
    DBFUpdateHeader(dbf.get());
    const bool isFlushed = dbf->sHooks.FFlush(dbf->fp) == 0;
    dbf.reset();
    // A longer file passes, since the format lets an end mark follow the last record.
    if (!isFlushed || QFileInfo(path).size() < size)
        return cannotWrite(dbf, path);
    writer.warn(action, charset);
    return {};
}
