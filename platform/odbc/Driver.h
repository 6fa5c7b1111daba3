#pragma once

#include "odbcapi/Api.h"

/// Which driver serves a connection, and where it departs from what ODBC promises.
/// A driver that is not known is taken at its word.
struct OdbcDriver {
    enum class Kind { Other, PostgreSQL, MariaDB, SQLite };

    static OdbcDriver of(SQLHDBC connection);

    Kind kind = Kind::Other;

    /// Whether the size of a described column bounds its values. SQLite stores anything anywhere.
    bool describesSizes() const { return kind != Kind::SQLite; }
    /// Whether SQLSetPos and SQLGetData read a value of a fetched block again. MariaDB's and SQLite's
    /// drivers claim so too, and then give the value of another row.
    bool rereadsInBlock() const { return kind == Kind::PostgreSQL; }
    /// Whether one text may hold several statements.
    bool takesScripts() const { return kind != Kind::MariaDB; }
    /// Whether a text parameter arrives whole when it holds U+0000. PostgreSQL's driver cuts it there.
    bool sendsNulCharacters() const { return kind != Kind::PostgreSQL; }
};
