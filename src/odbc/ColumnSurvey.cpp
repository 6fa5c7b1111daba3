/*
 * Finds out, row by row, which type and length the columns of a table need. The constructor picks
 * out the text and key columns, updateCreateTableMeta examines their cells, and
 * finalizeCreateTableMeta merges the findings into the declared columns. Numbers in text columns
 * are also tested for surviving a floating-point type: the text and the shortest form of the
 * stored number are both reduced to a Decimal and compared. misfits and numberColumns report on
 * the columns that ended as 'F'.
 */
#include "odbc/ColumnSurvey.h"

#include <charconv>
#include <optional>
#include <string>

namespace {

/// A number as its significant digits, without leading or trailing zeros, and the power of ten of the
/// last of them: 1.50e3 is {"15", 2}.
struct Decimal {
    bool isNegative = false;
    std::string digits;
    long exponent = 0;

    bool operator==(const Decimal&) const = default;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// Nothing for a text that is no decimal number, such as "inf".
std::optional<Decimal> decimalOf(std::string_view text)
{
    constexpr long largestExponent = 100000;
    Decimal decimal;
    std::size_t i = 0;
    // Gives '\0' past the end, which ends the loops below without bounds checks of their own.
    const auto at = [&](std::size_t j) { return j < text.size() ? text[j] : '\0'; };
    while (isBlank(at(i)))
        ++i;
    if (at(i) == '+' || at(i) == '-')
        decimal.isNegative = text[i++] == '-';
    bool hasDigit = false;
    long fractionDigits = 0;
    for (bool afterPoint = false;; ++i) {
        const char c = at(i);
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        hasDigit = true;
        fractionDigits += afterPoint;
        if (c != '0' || !decimal.digits.empty())
            decimal.digits += c;
    }
    if (!hasDigit)
        return std::nullopt;
    long exponent = 0;
    // Setting bit 32 turns 'E' into 'e', so both letters start an exponent.
    if ((at(i) | 32) == 'e') {
        const bool isNegative = at(++i) == '-';
        i += at(i) == '-' || at(i) == '+';
        for (; at(i) >= '0' && at(i) <= '9'; ++i)
            exponent = std::min(largestExponent, exponent * 10 + (at(i) - '0'));
        exponent = isNegative ? -exponent : exponent;
    }
    while (isBlank(at(i)))
        ++i;
    if (i != text.size())
        return std::nullopt;
    // For "0.0250" the digits are "250" with 4 fraction digits. Two are significant, so the
    // exponent is 0 - 4 + 1 = -3 and the result {"25", -3}. Without digits, npos + 1 wraps to 0.
    const std::size_t significant = decimal.digits.find_last_not_of('0') + 1;
    decimal.exponent = exponent - fractionDigits + long(decimal.digits.size() - significant);
    decimal.digits.resize(significant);
    // All zeros become the same value, so "-0.00" equals "0".
    if (decimal.digits.empty())
        decimal = {};
    return decimal;
}

/// Whether the nearest number of the type gives the same number back, in its shortest form.
template<class Floating>
bool readsBack(const Decimal& decimal)
{
    // Rebuilt from the parts, because from_chars takes neither a leading '+' nor blanks.
    const std::string exact = (decimal.isNegative ? "-" : "") +
                              (decimal.digits.empty() ? "0" : decimal.digits) + "e" +
                              std::to_string(decimal.exponent);
    Floating number = 0;
    // A number beyond the range of the type ends here and counts as not reading back.
    if (std::from_chars(exact.data(), exact.data() + exact.size(), number).ec != std::errc())
        return false;
    char shortest[64];
    return decimalOf({shortest, std::to_chars(shortest, std::end(shortest), number).ptr}) == decimal;
}

/// Whether a number reads back as written from a floating-point type of that many bits of mantissa.
bool readsBackAs(const QString& text, int mantissaBits)
{
    const QByteArray latin1 = text.toLatin1();
    const std::optional<Decimal> decimal = decimalOf({latin1.constData(), std::size_t(latin1.size())});
    // A text that is no decimal number has no digits to lose, so it is no misfit.
    if (!decimal)
        return true;
    return mantissaBits > 24 ? readsBack<double>(*decimal) : readsBack<float>(*decimal);
}

} // namespace

ColumnSurvey::ColumnSurvey(const PinOutMetaData& declared, bool useFloat53)
    : declared(declared), useFloat53(useFloat53)
{
    // Columns of other types are not examined and keep their declared type, with a length of 0.
    for (int i = 0; i < declared.types.size(); ++i) {
        if (declared.types[i].type == 'U')
            textColumns.push_back({i});
        else if (declared.types[i].type == 'K')
            keyColumns.push_back({i});
    }
}

PinOutMetaData ColumnSurvey::unexamined() const
{
    PinOutMetaData meta = declared;
    for (MetaInfo& type : meta.types)
        type.length = 0;
    return meta;
}

void ColumnSurvey::updateCreateTableMeta(const OneRow& row)
{
    ++rows;
    for (TextColumn& column : textColumns)
        column.examine(row.cell(column.index), rows, useFloat53);
    for (KeyColumn& column : keyColumns)
        if (const Cell cell = row.cell(column.index); !isMissingKey(cell))
            column.largest = std::max(column.largest, cellKey(cell));
}

// The type moves from '0' for integers to 'F' to 'A' and not back, so one text that is no number
// settles it. The length is updated first, as it still counts for missing cells and for 'A'.
void ColumnSurvey::TextColumn::examine(Cell cell, qint64 row, bool useFloat53)
{
    const CellText cellText(cell);
    length = std::max(length, cellText.size);
    if (cellText.isMissing() || type == 'A')
        return;
    const QString text = qStringFromBytes(cell);
    const int mantissaBits = useFloat53 ? 53 : 24;
    bool ok = false;
    // Integers count too, in case a later number makes the column 'F'.
    if (type == '0') {
        const qlonglong integer = text.toLongLong(&ok);
        if (ok) {
            // Integers up to 2^53, or 2^24 for the smaller type, are exact and skip the slower
            // test. Beyond that, 9007199254740993 would be stored as 9007199254740992 and is a
            // misfit.
            const qlonglong exact = qlonglong(1) << mantissaBits;
            if ((integer > exact || integer < -exact) && !readsBackAs(text, mantissaBits))
                noteMisfit(row, text);
            return;
        }
    }
    // Integers too large for 64 bits also arrive here and make the column 'F'.
    text.toDouble(&ok);
    type = ok ? 'F' : 'A';
    if (ok && !readsBackAs(text, mantissaBits))
        noteMisfit(row, text);
}

void ColumnSurvey::TextColumn::noteMisfit(qint64 row, const QString& text)
{
    if (misfits.count++ == 0) {
        misfits.firstRow = row;
        misfits.firstValue = text;
    }
}

PinOutMetaData ColumnSurvey::finalizeCreateTableMeta() const
{
    PinOutMetaData meta = unexamined();
    for (const TextColumn& column : textColumns)
        meta.types[column.index] = {column.type, column.length};
    // A largest key of 12345 has 5 digits and gives a length of 6.
    for (const KeyColumn& column : keyColumns)
        meta.types[column.index].length = QString::number(column.largest).size() + 1;
    return meta;
}

std::vector<ColumnSurvey::Misfits> ColumnSurvey::misfits() const
{
    std::vector<Misfits> found;
    // Misfits noted while a column held integers matter just if it ended as 'F'. Columns that
    // stayed '0' or became 'A' are not reported.
    for (const TextColumn& column : textColumns)
        if (column.type == 'F' && column.misfits.count > 0)
            found.push_back(column.misfits);
    return found;
}

std::vector<int> ColumnSurvey::numberColumns() const
{
    std::vector<int> indexes;
    for (const TextColumn& column : textColumns)
        if (column.type == 'F')
            indexes.push_back(column.index);
    return indexes;
}
