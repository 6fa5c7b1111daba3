#pragma once

#include "common/Cells.h"

#include <QByteArray>

#include <charconv>
#include <optional>

/// The setting `floatToString`: a printf format with exactly one floating-point conversion.
class FloatFormat {
public:
    FloatFormat() = default;
    /// Nothing for any other format, which printf could not be trusted with.
    static std::optional<FloatFormat> parse(const QString& format);
    /// The message that refuses a run for such a format.
    static QString refusal(const QString& actionName, const QString& format);

    /// The value as a text cell; "nan", "inf" or "-inf" when it is not finite.
    Cell toCell(RowBuffer& buffer, double value) const;

private:
    /// A format that is one plain conversion, "%.16g" or "%e" say, which std::to_chars writes as printf does.
    struct Plain {
        std::chars_format style;
        int precision;
    };

    QByteArray format = "%.16g";
    std::optional<Plain> plain = Plain{std::chars_format::general, 16};
};
