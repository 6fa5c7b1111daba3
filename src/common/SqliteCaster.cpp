/*
 * Converts the columns of a SQLite result row into double, key or text cells, choosing by the type
 * of the stored value and, where it does not fit, by the cast policies. Text bound for a number is
 * parsed first; keys from texts and doubles pass through doubleToKey(), and whole numbers end in
 * wholeToKey(). beginRow() must come before the conversions of each row, since it frees the buffer
 * that they fill. A null cell means that the run has failed, while a missing value has a cell of
 * its own. Changed numbers are gathered in the losses and reported on destruction.
 */
#include "common/SqliteCaster.h"

#include "common/ConnectorAction.h"
#include "common/NumberParsers.h"
#include "common/SqliteHandles.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr std::uint32_t zeroKeyCell = 0;
constexpr double zeroDoubleCell = 0;

/// Null for an empty text.
const void* numberText(sqlite3_stmt* statement, int column)
{
    // The text is fetched before its size, so that the size is that of the UTF-16 form just made.
    const void* text = sqlite3_column_text16(statement, column);
    return sqlite3_column_bytes16(statement, column) > 0 ? text : nullptr;
}

} // namespace

// The action and the row are held by reference and used again by the destructor, so both must
// outlive the caster.
SqliteCaster::SqliteCaster(ConnectorAction& owner, const OneRow& row, CastPolicies policies,
                           FloatFormat floatFormat)
    : owner(owner), row(row), policies(std::move(policies)), floatFormat(std::move(floatFormat))
{
}

SqliteCaster::~SqliteCaster()
{
    // Whatever way the run ended. Without memory for the words, the values stay as they are.
    try {
        losses.report(owner, row);
    } catch (const std::bad_alloc&) {
    }
}

void SqliteCaster::beginRow()
{
    // Cells made for the previous row point into this buffer and are invalid from here on. The
    // counter starts at -1, so the first row is 0.
    cells.reset();
    ++rowNumber;
}

// Each sqlite3_column_ call looks its value up anew; once is measurably faster. The value is read without
// the connection's lock, which is safe as a connection serves one thread at a time.

Cell SqliteCaster::toDouble(sqlite3_stmt* statement, int column, int policy)
{
    sqlite3_value* value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_FLOAT:
        return makeDoubleCell(cells, sqlite3_value_double(value));
    case SQLITE_INTEGER:
        return integerToDouble(value, column);
    case SQLITE_TEXT:
        return textToDouble(statement, column, policy);
    default:
        return &missingDoubleCell;
    }
}

Cell SqliteCaster::integerToDouble(sqlite3_value* value, int column)
{
    const sqlite3_int64 integer = sqlite3_value_int64(value);
    const double number = double(integer);
    constexpr double exactIntegers = 0x1p53;
    // Up to 2^53 every integer has an exact double. Beyond it the number is converted back and
    // compared: 9007199254740993 becomes 9007199254740992 and is noted. The largest 64-bit
    // integers round up to 2^63, which no longer fits the type, so that test must come before the
    // cast back.
    if (std::abs(number) >= exactIntegers && (number >= 0x1p63 || sqlite3_int64(number) != integer))
        losses.note(
            ValueLosses::Kind::RoundedInteger, column, rowNumber, [&] { return QString::number(integer); },
            policies.roundedIntegerRemedy);
    return makeDoubleCell(cells, number);
}

std::optional<double> SqliteCaster::textNumber(sqlite3_stmt* statement, int column, const void* text)
{
    bool ok = false;
    bool hasRest = false;
    const double value = parseDoubleUtf16Z(text, &ok, &hasRest);
    if (!ok)
        return std::nullopt;
    if (hasRest)
        losses.note(
            ValueLosses::Kind::RestDropped, column, rowNumber,
            [&] { return "'" + sqliteColumnText(statement, column) + "'"; },
            "Clean the texts, or read the column as text, to keep what follows the number.");
    return value;
}

Cell SqliteCaster::textToDouble(sqlite3_stmt* statement, int column, int policy)
{
    const void* text = numberText(statement, column);
    if (!text)
        return &missingDoubleCell;
    if (const std::optional<double> value = textNumber(statement, column, text))
        return makeDoubleCell(cells, *value);

    const auto message = [&] { return problem(column, "double", sqliteColumnText(statement, column)); };
    // Only the missing policy warns; NaN and zero are put in silently. An unknown number aborts,
    // as DoubleAbort does.
    switch (policy) {
    case CastPolicies::DoubleMissing:
        owner.hasWarning = true;
        doubleWarnings.report(message);
        return &missingDoubleCell;
    case CastPolicies::DoubleNaN:
        return &notANumber;
    case CastPolicies::DoubleZero:
        return &zeroDoubleCell;
    default:
        return abort(message());
    }
}

Cell SqliteCaster::toKey(sqlite3_stmt* statement, int column)
{
    sqlite3_value* value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return wholeToKey(sqlite3_value_int64(value), column);
    case SQLITE_FLOAT:
        return doubleToKey(sqlite3_value_double(value), column);
    case SQLITE_TEXT:
        return textToKey(statement, column);
    default:
        return &missingKeyCell;
    }
}

Cell SqliteCaster::textToKey(sqlite3_stmt* statement, int column)
{
    const void* text = numberText(statement, column);
    if (!text)
        return &missingKeyCell;
    // A text takes the same path as a stored double, so '3.7' meets the policy for fractions and
    // '-5' the one for negative keys.
    if (const std::optional<double> value = textNumber(statement, column, text))
        return doubleToKey(*value, column);
    return replaceKey(policies.castFromInt1, notANumberWarnings,
                      problem(column, "key", sqliteColumnText(statement, column)));
}

Cell SqliteCaster::doubleToKey(double value, int column)
{
    // The upper bound is exclusive because 2^63 itself does not fit a signed 64-bit integer.
    const bool fitsAnInteger = value >= -0x1p63 && value < 0x1p63;
    // NaN is never whole.
    const bool isWhole = value == std::trunc(value) && (fitsAnInteger || policies.wholePastIntegers);
    if (!isWhole && policies.castFromInt4 == CastPolicies::KeyAbort)
        return abort("Out of range: " + problem(column, "key", QString::number(value)));
    // With truncation, a value that is not whole goes on: 3.7 becomes key 3, and -0.5 becomes key
    // 0 rather than a negative one. NaN gets past this point only under that policy too.
    if (!isWhole && policies.castFromInt4 != CastPolicies::KeyTruncate)
        return &missingKeyCell;
    if (isMissingDouble(&value))
        return &missingKeyCell;
    if (std::isnan(value))
        return replaceKey(policies.castFromInt1, notANumberWarnings, problem(column, "key", "nan"));
    // Only a value within range may be cast to an integer, which also cuts off the fraction. The
    // others stay doubles, and wholeToKey() refuses them by their sign, infinities included.
    return fitsAnInteger ? wholeToKey(qint64(value), column) : wholeToKey(value, column);
}

template<class Number>
Cell SqliteCaster::wholeToKey(Number value, int column)
{
    if (value >= 0 && value <= largestKey)
        return makeKeyCell(cells, std::uint32_t(value));
    // Reached only by a number that is no key, so the message costs nothing for good values.
    const QString message = problem(column, "key", QString::number(value));
    return value < 0 ? replaceKey(policies.castFromInt2, negativeWarnings, "Negative Number: " + message)
                     : replaceKey(policies.castFromInt3, outOfRangeWarnings, "Out of range: " + message);
}

Cell SqliteCaster::toText(sqlite3_stmt* statement, int column)
{
    sqlite3_value* value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        // Just enough for the longest value, -9223372036854775808, which has 20 characters;
        // to_chars() adds no terminator.
        char digits[20];
        const auto result = std::to_chars(digits, std::end(digits), sqlite3_value_int64(value));
        return makeLatin1Cell(cells, {digits, result.ptr});
    }
    case SQLITE_FLOAT:
        return floatFormat.toCell(cells, sqlite3_value_double(value));
    case SQLITE_TEXT:
        return textToText(value);
    case SQLITE_BLOB:
        return blobToText(statement, column);
    default:
        return missingTextCell;
    }
}

Cell SqliteCaster::textToText(sqlite3_value* value)
{
    // SQLite keeps texts as UTF-8. Widening ASCII here spares its conversion, which allocates for each value.
    const auto* bytes = sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    if (!bytes)
        throw std::bad_alloc();
    if (std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte < 0x80; })) {
        if (size == 0)
            return emptyTextCell;
        unsigned char* units = nullptr;
        const Cell cell = allocTextCell(cells, std::size_t(size), &units);
        for (int i = 0; i < size; ++i) {
            const char16_t unit = bytes[i];
            // Copied as bytes, so the buffer need not be aligned for 16-bit units.
            std::memcpy(units + 2 * i, &unit, sizeof unit);
        }
        return cell;
    }
    // This may convert the value in place, after which the UTF-8 pointer above must not be used.
    const void* units = sqlite3_value_text16(value);
    if (!units)
        throw std::bad_alloc();
    return makeTextCell(cells, units, sqlite3_value_bytes16(value) / 2);
}

Cell SqliteCaster::blobToText(sqlite3_stmt* statement, int column)
{
    const void* bytes = sqlite3_column_blob(statement, column);
    // SQLite gives a null pointer for a blob of no bytes as well, so an empty blob becomes a
    // missing text in every blob mode, the marker included.
    if (!bytes)
        return missingTextCell;
    if (policies.blobMode == CastPolicies::BlobMarker)
        return valueCells::blob;
    Cell cell = nullptr;
    const auto encode = policies.blobMode == CastPolicies::BlobHex ? blobToHexCell : blobToBase64Cell;
    encode(&cell, sqlite3_column_bytes(statement, column), bytes, &cells);
    return cell;
}

QString SqliteCaster::problem(int column, const char* type, const QString& value) const
{
    return QString("Column '%1' cannot be converted to %2 on row %3 (value=%4).")
        .arg(row.colName(column), type, QString::number(rowNumber), value);
}

Cell SqliteCaster::replaceKey(int policy, CappedWarning& warnings, const QString& message)
{
    // Serves the policies for texts that are no number, negative keys and keys above the largest.
    // Aborting comes first, so a failed run adds no warning; any number but KeyZero and KeyAbort
    // gives a missing key.
    if (policy == CastPolicies::KeyAbort)
        return abort(message);
    owner.hasWarning = true;
    warnings.report([&] { return message; });
    return policy == CastPolicies::KeyZero ? &zeroKeyCell : &missingKeyCell;
}

Cell SqliteCaster::abort(const QString& message)
{
    // The null cell is how the caller learns of the failure, so it must be checked before the cell
    // is read.
    owner.fail(message);
    return nullptr;
}
