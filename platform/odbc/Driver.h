#pragma once

#include "odbcapi/Api.h"

/// Which driver serves a connection, and where it departs from what ODBC promises.
/// A driver that is not known is taken at its word.
struct OdbcDriver {
    enum class Kind { Other, PostgreSQL, MariaDB, SQLite };

    static OdbcDriver of(SQLHDBC connection);

    Kind kind = Kind::Other;
    /// Whether text is to be asked for as UTF-8 in the place of UTF-16. MariaDB's own conversion ends at
    /// U+0000, and misreports a value that overflows its slot.
    bool prefersUtf8Values = false;

    /// Whether the size of a described column bounds its values. SQLite stores anything anywhere.
    bool describesSizes() const { return kind != Kind::SQLite; }
    /// Whether a column of that described size surely refuses a longer value. PostgreSQL's driver says 255 of
    /// one without a limit.
    bool isLimit(SQLULEN size) const { return describesSizes() && (kind != Kind::PostgreSQL || size != 255); }
    /// Whether a size of 0 means "of any length", as it does for varchar(max), and calls for single reads.
    bool describesUnboundedAsZero() const { return kind == Kind::Other; }
    /// Whether SQLSetPos and SQLGetData read a value of a fetched block again. MariaDB's and SQLite's
    /// drivers claim so too, and then give the value of another row.
    bool rereadsInBlock() const { return kind == Kind::PostgreSQL; }
    /// Whether the catalogue calls refuse a schema, and want its name as the catalog.
    bool callsSchemasCatalogs() const { return kind == Kind::MariaDB; }
    /// Whether a statement whose parameters were described sends a block row by row, several times slower,
    /// until it is prepared again.
    bool describingEndsBatches() const { return kind == Kind::PostgreSQL; }
    /// Whether one text may hold several statements.
    bool takesScripts() const { return kind != Kind::MariaDB; }
    /// Whether a text parameter arrives whole when it holds U+0000, rather than cut there.
    bool sendsNulCharacters(bool asUtf16 = true) const
    {
        return kind != Kind::PostgreSQL && (kind != Kind::SQLite || !asUtf16);
    }
    /// Whether a floating-point column may hold other things, which SQL_C_DOUBLE would turn into NULL.
    bool mixesTypesInColumn() const { return kind == Kind::SQLite; }
    /// Whether the text of a BIT is the character 0 or 1, not the digit.
    bool givesRawBits() const { return kind == Kind::MariaDB; }
    /// Whether SQL and names must pass as UTF-8 through the 8-bit calls. The driver has no others, and the
    /// driver manager's conversion garbles, or ends, a text at a character above U+FFFF.
    bool needsUtf8Calls() const { return kind == Kind::SQLite; }
};
