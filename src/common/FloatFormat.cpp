/*
 * Writes doubles as text cells by a configured printf format. `parse` admits only formats that
 * take exactly one double, which `toCell` relies on when it hands them to snprintf; simple ones
 * also get a `plain` form for the faster std::to_chars.
 */
#include "common/FloatFormat.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace {

constexpr int printfPrecision = 6; ///< when the format gives none

} // namespace

std::optional<FloatFormat> FloatFormat::parse(const QString& format)
{
    // A NUL is refused because snprintf would stop reading the format there.
    const QString plain = R"((?:[^%\x00]|%%)*+)";
    // Seven digits at most keep width and precision within an int; '*' is refused, as it would
    // take another argument.
    const QString conversion = R"(%[-+ #0]*+[0-9]{0,7}(?:\.[0-9]{0,7})?l?[aAeEfFgG])";
    if (!QRegularExpression("\\A" + plain + conversion + plain + "\\z").match(format).hasMatch())
        return std::nullopt;
    FloatFormat result;
    result.format = format.toUtf8();
    result.plain.reset();
    static const QRegularExpression plainConversion(R"(\A%(?:\.([0-9]{0,7}))?l?([efg])\z)");
    if (const QRegularExpressionMatch match = plainConversion.match(format); match.hasMatch()) {
        const char style = match.captured(2).at(0).toLatin1();
        // "%.3f" gives fixed and 3, so 2.5 becomes "2.500"; in "%e" group 1 is unset, so
        // printfPrecision applies.
        result.plain = Plain{style == 'e'   ? std::chars_format::scientific
                             : style == 'f' ? std::chars_format::fixed
                                            : std::chars_format::general,
                             // "%.g" means a precision of 0.
                             match.capturedStart(1) >= 0 ? match.captured(1).toInt() : printfPrecision};
    }
    return result;
}

QString FloatFormat::refusal(const QString& actionName, const QString& format)
{
    return "ERROR: " + actionName + ": the setting 'floatToString' is '" + format +
           "'; it must hold exactly one floating-point conversion, such as %.16g.";
}

Cell FloatFormat::toCell(RowBuffer& buffer, double value) const
{
    if (std::isnan(value))
        return valueCells::nan;
    if (std::isinf(value))
        return value > 0 ? Cell(valueCells::infinity) : Cell(valueCells::minusInfinity);

    char brief[64];
    if (plain) {
        // Several times faster than snprintf; too long a text is left to it.
        const auto [end, problem] =
            std::to_chars(brief, std::end(brief), value, plain->style, plain->precision);
        if (problem == std::errc())
            return makeLatin1Cell(buffer, {brief, end});
    }
    const int length = std::snprintf(brief, sizeof brief, format.constData(), value);
    if (length < 0)
        throw std::bad_alloc();
    // The length returned is that of the whole text, so at 64 the last character was already lost
    // to the terminator. Bytes beyond ASCII, from the format's own text, need decoding as UTF-8.
    if (length < int(sizeof brief) && std::all_of(brief, brief + length, isascii))
        return makeLatin1Cell(buffer, {brief, std::size_t(length)});
    QByteArray text(length, Qt::Uninitialized);
    std::snprintf(text.data(), std::size_t(length) + 1, format.constData(), value);
    return makeTextCell(buffer, QString::fromUtf8(text));
}
