#pragma once

#include "common/CappedWarning.h"
#include "common/FloatFormat.h"
#include "common/ValueLosses.h"

#include <sqlite3.h>

#include <optional>

class ConnectorAction;
class OneRow;

/// What the actions that read SQLite results do with a value that does not fit its column. Graphs store the
/// numbers; an unknown one means `KeyMissing`, `DoubleAbort` or `BlobBase64`.
struct CastPolicies {
    enum { KeyZero = 0, KeyTruncate = 0, KeyMissing = 1, KeyAbort = 2 };
    enum { DoubleMissing = 0, DoubleNaN = 1, DoubleZero = 2, DoubleAbort = 3 };
    enum { BlobMarker = 0, BlobHex = 1, BlobBase64 = 2 };

    int castFromInt1 = KeyAbort;    ///< a key that is not a number
    int castFromInt2 = KeyAbort;    ///< a negative key
    int castFromInt3 = KeyAbort;    ///< a key above the largest
    int castFromInt4 = KeyTruncate; ///< a key with a fraction
    int blobMode = BlobBase64;
    QString floatToString = "%.16g";
    /// readSQLite's rule: a double past the 64-bit integers with no fraction, an infinity too, is whole, and
    /// goes by the policies for keys above the largest and below 0. The loaders take it for one with a
    /// fraction.
    bool wholePastIntegers = false;
    /// Said after the warning that integers were rounded, where the reader has a way to keep them.
    const char* roundedIntegerRemedy = "";
};

/// Turns the values of SQLite result rows into the cells of an output row, for one run.
class SqliteCaster {
public:
    /// The row gives the names of the columns in messages.
    SqliteCaster(ConnectorAction& owner, const OneRow& row, CastPolicies policies, FloatFormat floatFormat);
    /// Tells of the values that the run changed.
    ~SqliteCaster();

    /// The cells of the previous row end here. Messages count the rows from 0.
    void beginRow();

    // A column of the statement's current row as a cell; null when a policy has failed the run.
    Cell toDouble(sqlite3_stmt* statement, int column, int policy);
    Cell toKey(sqlite3_stmt* statement, int column);
    Cell toText(sqlite3_stmt* statement, int column);

private:
    static constexpr int warningsOfAKind = 49;

    Cell integerToDouble(sqlite3_value* value, int column);
    Cell textToDouble(sqlite3_stmt* statement, int column, int policy);
    /// The number at the start of the text, noting what follows it; nullopt where there is none.
    std::optional<double> textNumber(sqlite3_stmt* statement, int column, const void* text);
    Cell textToKey(sqlite3_stmt* statement, int column);
    Cell doubleToKey(double value, int column);
    template<class Number>
    Cell wholeToKey(Number value, int column);
    Cell textToText(sqlite3_value* value);
    Cell blobToText(sqlite3_stmt* statement, int column);

    QString problem(int column, const char* type, const QString& value) const;
    Cell replaceKey(int policy, CappedWarning& warnings, const QString& message);
    Cell abort(const QString& message);

    ConnectorAction& owner;
    const OneRow& row;
    CastPolicies policies;
    FloatFormat floatFormat;
    RowBuffer cells;
    qint64 rowNumber = -1;
    CappedWarning doubleWarnings{{}, warningsOfAKind};
    CappedWarning notANumberWarnings{{}, warningsOfAKind};
    CappedWarning negativeWarnings{{}, warningsOfAKind};
    CappedWarning outOfRangeWarnings{{}, warningsOfAKind};
    ValueLosses losses;
};
