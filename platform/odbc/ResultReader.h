#pragma once

#include "odbcapi/Columns.h"

#include <cstdlib>
#include <memory>
#include <string>

/// A value of the current row, in the reader's memory until it moves on: a double, text or bytes, by the
/// kind of its column. The caller may write over it, and over the `headroom` bytes before it.
struct OdbcValue {
    enum class State {
        Whole,
        Null,
        Cut,        ///< only its beginning could be had
        Rounded,    ///< in a column of doubles, an integer that no double holds
        NotANumber, ///< in a column of doubles, something else; there is no data
        Unreadable, ///< the statement has the reason; there is no data
        BrokenOff,  ///< likewise, after a first part had come
    };
    static constexpr std::size_t headroom = 8;

    State state = State::Null;
    unsigned char* data = nullptr; ///< aligned for its type
    std::size_t size = 0;          ///< in bytes

    double number() const { return *reinterpret_cast<const double*>(data); }
    std::u16string_view text() const { return {reinterpret_cast<const char16_t*>(data), size / 2}; }
    std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

/// Reads the rows of a statement's result: in blocks where the driver and the columns allow that, else
/// value by value. Either way a value is whole, or says that it is not.
///
///     OdbcResultReader reader(statement, *describeColumns(statement), {.blockRows = 1000});
///     while (reader.nextInBlock() || reader.fetch() == OdbcResultReader::Fetched::Rows)
///         use(reader.value(0));
///
/// It is to be dropped before the statement is freed or executed again.
class OdbcResultReader {
public:
    struct Options {
        int blockRows = 100;
        /// The room of a slot, when the column's size asks for less.
        int minimumCharacters = 1;
        /// Text comes as UTF-16, else as the driver's 8-bit text.
        bool utf16 = true;
        /// Some drivers refuse single reads in a row that has bound columns.
        bool bindsBesideLongColumns = false;
    };
    enum class Fetched { Rows, End, Failed };

    OdbcResultReader(OdbcStatement& statement, OdbcColumns columns, const Options& options);
    OdbcResultReader(const OdbcResultReader&) = delete;
    OdbcResultReader& operator=(const OdbcResultReader&) = delete;
    ~OdbcResultReader();

    const OdbcColumns& columns() const { return described; }
    bool hasLongColumn() const;
    bool isValueByValue() const { return valueByValue; }
    bool wasBlockRefused() const { return blockRefused; }

    /// Fetches the next block, whose first row becomes the current one.
    Fetched fetch();
    /// What the driver answered to that, and its remarks but for those on cut values, which speak for
    /// themselves.
    SQLRETURN fetchAnswer() const { return answer; }
    const OdbcDiagnostics& fetchDiagnostics() const { return remarks; }
    /// Moves to the block's next row; false when there is none.
    bool nextInBlock() { return ++row < rowsFetched; }

    /// To be asked at most once for each column of a row, in the order of the columns.
    OdbcValue value(int column)
    {
        const Source& source = sources[column];
        if (source.isPlain) {
            const auto length = SQLULEN(source.lengths[row]); // the negative codes become huge
            if (length <= source.room)
                return {OdbcValue::State::Whole, source.slot(row), length};
        }
        return unusualValue(column);
    }

private:
    /// Where the values of a column arrive.
    struct Source {
        SQLSMALLINT cType = SQL_C_DOUBLE;
        std::size_t terminator = 0; ///< the bytes that the driver adds to a text
        bool isPlain = false;       ///< bound, and in no need of repair
        bool isWidened = false;     ///< read as UTF-8, and handed out as UTF-16

        std::size_t width = 0; ///< of a slot; 0 when it is not bound
        std::size_t room = 0;  ///< the longest value that a slot holds
        unsigned char* firstSlot = nullptr;
        SQLLEN* lengths = nullptr;

        std::vector<unsigned char> buffer; ///< of single reads; it grows to the longest value
        std::u16string widened;

        unsigned char* slot(SQLULEN row) const { return firstSlot + row * width; }
    };

    void chooseSources(const Options& options);
    void chooseBlockRows(int wanted);
    void bindBlock();
    bool hasFailedRow() const;
    bool isRawBit(int column) const;

    OdbcValue unusualValue(int column);
    OdbcValue boundValue(int column);
    OdbcValue singleValue(int column);
    OdbcValue readDouble(int column);
    OdbcValue readGrowing(int column);

    OdbcStatement& statement;
    OdbcColumns described;
    std::vector<Source> sources;
    bool valueByValue = false;
    bool blockRefused = false;

    std::unique_ptr<unsigned char, void (*)(void*)> block{nullptr, std::free};
    std::vector<SQLUSMALLINT> rowStatuses;
    std::optional<OdbcDiagnostics> bindFailure; ///< the first fetch fails with it
    SQLULEN blockRows = 1;
    SQLULEN rowsFetched = 0;
    SQLULEN row = 0;
    SQLRETURN answer = SQL_SUCCESS;
    OdbcDiagnostics remarks;
};
