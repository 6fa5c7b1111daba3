/*
 * Turns the current row of an ODBC result into cells, column by column. `build` takes each value
 * from the result reader, reports a loss if there was one, and lets `cellOf` choose the route by
 * the column's kind. Doubles and undecoded texts are used where the driver wrote them; decoded
 * texts and hex go into a row buffer that is emptied at the start of each row. A null cell travels
 * back up to `build` as the sign that the row is to be dropped.
 */
#include "odbc/RowBuilder.h"

#include "common/Cells.h"
#include "connections/ODBCConnection.h"

#include <cmath>

using Kind = OdbcColumn::Kind;
using State = OdbcValue::State;

namespace {

template<class Unit>
std::basic_string_view<Unit> trimmed(std::basic_string_view<Unit> text)
{
    const auto isPadding = [](Unit unit) { return unit == ' ' || unit == '\t' || unit == 0; };
    // A text of nothing but padding is used up here, so the second loop finds it empty and the
    // result is an empty text.
    while (!text.empty() && isPadding(text.back()))
        text.remove_suffix(1);
    while (!text.empty() && isPadding(text.front()))
        text.remove_prefix(1);
    return text;
}

Cell textCellInPlace(const OdbcValue& value)
{
    // The cell's header is written into the bytes just before the text, so the reader must leave
    // at least that much room ahead of each value.
    static_assert(OdbcValue::headroom >= maxTextCellHeaderSize);
    const std::u16string_view text = trimmed(value.text());
    if (text.size() > maxTextCellUnits)
        throwTextTooLong();
    // The distance is counted in UTF-16 units but `data` in bytes: two leading blanks move the
    // cell's start 4 bytes on, and the header may then overwrite them.
    return prependTextCellHeader(value.data + 2 * (text.data() - value.text().data()), int(text.size()));
}

Cell hexCell(const OdbcValue& value, RowBuffer& buffer)
{
    if (value.size > maxTextCellUnits)
        throwTextTooLong();
    Cell cell = nullptr;
    blobToHexCell(&cell, int(value.size), value.data, &buffer);
    return cell;
}

} // namespace

RowBuilder::RowBuilder(ActionReadODBC& action, const OdbcStatement& statement,
                       std::optional<TextDecoder> decoder)
    : action(action), statement(statement), decoder(std::move(decoder))
{
}

bool RowBuilder::build(OdbcResultReader& result, Cell* cells)
{
    rowBuffer.reset();
    // Counted before the values are read, so that messages name the current row, starting from 1.
    // Dropped rows count too.
    ++action.rowsProcessed;
    const int count = int(result.columns().size());
    for (int column = 0; column < count; ++column) {
        const OdbcValue value = result.value(column);
        // A loss does not drop the row: whatever `cellOf` makes of the value still goes on.
        if (value.state != State::Whole && value.state != State::Null)
            reportLoss(result, column, value);
        cells[column] = cellOf(result, column, value);
        if (!cells[column])
            return false;
    }
    return true;
}

/// Null when the row is to be dropped.
Cell RowBuilder::cellOf(const OdbcResultReader& result, int column, const OdbcValue& value)
{
    const Kind kind = result.columns()[column].kind;
    // This covers SQL NULL as well as values that could not be read. They give a missing cell, not
    // a null pointer, which would drop the row.
    if (!value.data)
        return missingCellOf(kind == Kind::Double ? 'F' : 'U');
    if (kind == Kind::Double)
        return std::isnan(value.number()) ? Cell(&notANumber) : value.data;
    if (kind == Kind::Binary)
        return hexCell(value, rowBuffer);
    // Decoded text is trimmed as bytes, before decoding; UTF-16 text is trimmed in place.
    return decoder ? decodedCell(result, column, trimmed(value.bytes())) : textCellInPlace(value);
}

Cell RowBuilder::decodedCell(const OdbcResultReader& result, int column, std::string_view bytes)
{
    std::optional<std::u16string_view> text = decoder->decode(bytes);
    if (!text) {
        // The suffix tells how the value came: none for a bound column; for one read singly, (2)
        // when invalid characters are discarded and (3) when the row is dropped.
        const bool isBound = !result.isValueByValue() && !result.columns()[column].isLong;
        const QString message = QString("invalid character%1 found on row '%2' and column '%3'")
                                    .arg(isBound                       ? ""
                                         : action.discardUnconvertible ? "(2)"
                                                                       : "(3)")
                                    .arg(action.rowsProcessed)
                                    .arg(column + 1);
        if (!action.discardUnconvertible) {
            MainUI::addLog(LogError, message);
            // The action is marked as having an error, but the run is not failed here; only this
            // row is lost.
            action.hasError = true;
            return nullptr;
        }
        action.warn(message);
        decoder->discardInvalid();
        text = decoder->decode(bytes);
    }
    return makeTextCell(rowBuffer, text->data(), text->size());
}

void RowBuilder::reportLoss(const OdbcResultReader& result, int column, const OdbcValue& value)
{
    // Set ahead of the limit, so that it holds for losses that are no longer reported.
    action.hasWarning = true;
    // One limit serves all columns and all kinds of loss together.
    if (!lossReports.admits(action, "WARNING: some more errors are not reported\n"))
        return;
    const auto warnThat = [&](const QString& loss) {
        action.warn(QString("WARNING: readODBC: the value of column '%1' on row %2 %3.")
                        .arg(result.columns()[column].name, QString::number(action.rowsProcessed), loss));
    };
    switch (value.state) {
    case State::Cut:
        return warnThat(QString("was cut: it is longer than the driver announced. Raise memMin (now %1), the "
                                "'Minimum Memory Space for Columns with Strings'")
                            .arg(action.memMin));
    case State::Rounded:
        return warnThat("was rounded to a floating-point number. Cast the column to text");
    case State::NotANumber:
        return warnThat("is not a number, and is now missing. Cast the column to text");
    default:
        // The diagnostics belong to the statement's latest call, so they must be read before
        // anything else is done with it.
        displayODBCError(failedReadLabel(result, column, value.state), statement.diagnostics());
        return warnThat("could not be read, and is now missing");
    }
}

/// Its number tells by which way the value was to come.
QString RowBuilder::failedReadLabel(const OdbcResultReader& result, int column, State state) const
{
    struct Numbers {
        int longText, longBinary, floatingPoint = 0, firstRead = 0, laterRead = 0;
    };
    // In a bound result only long columns are read singly, so the other numbers stay 0.
    const Numbers numbers = result.isValueByValue()
                                ? (decoder ? Numbers{12, 13, 14, 9, 10} : Numbers{5, 6, 8, 7, 3})
                                : (decoder ? Numbers{15, 16} : Numbers{1, 2});
    const OdbcColumn& described = result.columns()[column];
    // First or later read matters only for short texts and binaries, as the kind and length below
    // override it. Read value by value with a decoder, a short text that broke off gives
    // GetData10, a long one GetData12.
    int number = state == State::BrokenOff ? numbers.laterRead : numbers.firstRead;
    if (described.kind == Kind::Double)
        number = numbers.floatingPoint;
    else if (described.isLong)
        number = described.kind == Kind::Binary ? numbers.longBinary : numbers.longText;
    return "GetData" + QString::number(number);
}
