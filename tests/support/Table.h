#pragma once

#include "host/OneRow.h"
#include "support/Assertions.h"

#include <variant>

inline constexpr std::monostate missing;

/// What a cell holds: a number (in 'F' and 'K' columns), a text, or `missing`.
struct Value {
    Value(std::monostate = {}) {}
    Value(int number) : content(double(number)) {}
    Value(unsigned number) : content(double(number)) {}
    Value(double number) : content(number) {}
    Value(const char* text) : content(QString(text)) {}
    Value(const QString& text) : content(text) {}

    bool isMissing() const { return content.index() == 0; }
    double number() const { return std::get<double>(content); }
    QString text() const { return std::get<QString>(content); }
    /// NaN equals NaN.
    bool operator==(const Value& other) const;

    std::variant<std::monostate, double, QString> content;
};

using Row = std::vector<Value>;
using Rows = std::vector<Row>;

/// Typed rows. A column is "name" for the type 'U', else "name:F", "name:K", "name:0" or "name:A".
///
///     Table{{"id:K", "name"}, {{1, "Ada"}, {2, missing}}}
struct Table {
    QStringList columns;
    Rows rows;

    /// Takes the row's values, and its columns.
    void append(const OneRow& row);
    /// The values of the column with that name, given without its type.
    Row column(const QString& name) const;
    PinOutMetaData metaData() const;

    bool operator==(const Table&) const = default;
};

void PrintTo(const Value& value, std::ostream* out);
void PrintTo(const Table& table, std::ostream* out);
