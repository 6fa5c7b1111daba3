#pragma once

#include "common/Cells.h"

#include <QByteArray>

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
    QByteArray format = "%.16g";
};
