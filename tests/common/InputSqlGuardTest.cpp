#include "common/InputSqlGuard.h"
#include "common/SqliteGuard.h"

#include "support/Assertions.h"

namespace {

using enum SqlClient;

struct Case {
    const char* sql;
    /// What the refusal names for SQLite's and for MariaDB's client; null where the text may be sent.
    const char* onSqlite;
    const char* onMariaDB;
};

const Case cases[] = {
    // A call, however SQLite reads a name, a blank or a comment before its parenthesis.
    {"select load_extension('x')", "calls load_extension()", nullptr},
    {"select \"load_extension\"('x')", "calls load_extension()", nullptr},
    {"select `LOAD_Extension` ('x')", "calls load_extension()", nullptr},
    {"select [load_extension]\n/* a ( */ -- b (\n('x')", "calls load_extension()", nullptr},
    {"select Blob_Export(x'41', '/tmp/f')",
     "calls blob_export(), which SQL from the input may not: it writes", nullptr},
    {"select length(blob_import ('/etc/hostname'))",
     "calls blob_import(), which SQL from the input may not: it reads", nullptr},
    {"select hex(fts3_tokenizer('simple'))", "calls fts3_tokenizer()", nullptr},
    // SQLite takes all of "$a(...)" up to a blank or ')' for a parameter's name, quotes too.
    {"select :count('x), load_extension('m') --')", "calls load_extension()", nullptr},
    {"select $a::b('x), blob_export(x'41', 'f') --')", "calls blob_export()", nullptr},
    {"select 1 as \"a\"\"(\", blob_import('f')", "calls blob_import()", nullptr},
    // "?" takes digits only: a name and a parenthesis after it are SQL.
    {"select ?or(blob_export(x'41','f'))", "calls blob_export()", nullptr},
    {"select ?1or(load_extension('x'))", "calls load_extension()", nullptr},
    {"select 1e+load_extension('x')", "calls load_extension()", nullptr},
    // The driver reads ODBC's escapes out of the text before SQLite gets it, and other forms than the plain
    // one in ways of its own: "blob_{x}export(" is a call there, and "{'x 1'}" moves where a text begins.
    {"select {FN load_extension}('x')", "calls load_extension()", nullptr},
    {"select blob_{}export{fn }(x'41', 'f')", "holds a '{' that begins no plain ODBC escape", nullptr},
    {"select blob_{ x\u00a0}export(x'41', 'f')", "begins no plain ODBC escape", nullptr},
    {"select {'x 1'} || ' , blob_export(zeroblob(1), char(102)) as w -- '", "begins no plain ODBC escape",
     nullptr},
    {"select {d'1'} as a", "begins no plain ODBC escape", nullptr},
    {"select 1 /* *{fn}/ , blob_import('f') -- */", "calls blob_import()", nullptr},
    {"select {fn abs(-1)} as a, {fn x {fn y}} as b", "begins no plain ODBC escape", nullptr},
    {"pragma {fn trusted_schema} = 1", "sets trusted_schema", nullptr},
    // A statement that opens or writes a file at the path that it names.
    {"ATTACH '/tmp/a.db' AS a", "attaches a database (ATTACH)", nullptr},
    {"select 1; attach database 'file:/tmp/a.db?mode=rwc' as a", "attaches a database", nullptr},
    {"{call\nattach} '/f' as a", "attaches a database", nullptr},
    {"VACUUM INTO '/tmp/c.db'", "copies the database into a file (VACUUM INTO)", nullptr},
    {"/* x */ vacuum main into '/f'", "VACUUM INTO", nullptr},
    {"pragma trusted_schema = 1", "sets trusted_schema", nullptr},
    {"PRAGMA main . \"TRUSTED_SCHEMA\"=ON", "sets trusted_schema", nullptr},
    {"pragma temp.writable_schema = on", "sets writable_schema", nullptr},
    {"PRAGMA temp_store_directory = '/tmp'", "sets temp_store_directory", nullptr},
    {"pragma main.Hard_Heap_Limit=1", "sets hard_heap_limit", nullptr},
    // The words alone, and calls that are no call of SQLite's.
    {"SELECT 'load_extension is blocked' AS w", nullptr, nullptr},
    {"select 1 as fts3_tokenizer_uses", nullptr, nullptr},
    {"select 'blob_export(x''41'', ''f'')' as w, x'00' as blob_import", nullptr, nullptr},
    {"select 1 -- load_extension('x')\n, 2 /* blob_export('f') */", nullptr, nullptr},
    {"select \"load_extension(\" from t where my_load_extension('x') or load_extension2('x')", nullptr,
     nullptr},
    {"select load_extension\u00a0('x')", nullptr, nullptr},
    {"select * from pragma_function_list where name = 'trusted_schema'", nullptr, nullptr},
    {"select attach, vacuum from t where 'attach' <> 'x' -- attach 'f' as a", nullptr, nullptr},
    {"vacuum main", nullptr, nullptr},
    {"detach a", nullptr, nullptr},
    {"select {fn ucase('blob_export(')} as \"{\", '{fn }' as w, {d '2020-01-01'} as d", nullptr, nullptr},
    {"select json_extract('{\"a\": 1}', '$.a') -- it's {\n, {fn blob_export}'f' as \"}\", blob_{x}export",
     nullptr, nullptr},
    // MariaDB's driver sends the file that LOAD ... LOCAL names, whatever hides the words from a reader.
    {"LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE t", nullptr, "reads a local file (LOAD DATA LOCAL)"},
    {"load xml low_priority local infile '/f' into table t", nullptr, "reads a local file"},
    {"load /* x */ data -- y\n concurrent local infile '/f' into table t", nullptr, "reads a local file"},
    {"/*!50000 LOAD DATA */ LOCAL INFILE '/f' INTO TABLE t", nullptr, "reads a local file"},
    {"/*M!100000 load data local infile '/f' into table t */", nullptr, "reads a local file"},
    // A server older than a version comment's number passes over it, with one comment inside, as a comment.
    {"LOAD DATA /*!99999 'x */ LOCAL INFILE '/f' INTO TABLE t -- '", nullptr, "reads a local file"},
    {"/*M!999999 \"x */ load /*!99999 /* ' */ 'x */ data local infile '/f' into table t #'\"", nullptr,
     "reads a local file"},
    {"select /*!99999 'x */ 1 as load, 'data' as local", nullptr, nullptr},
    {"/*!40101 SET NAMES utf8mb4 */; select ?1 as `load`, 'data local' as d", nullptr, nullptr},
    // With NO_BACKSLASH_ESCAPES, which a row may set, the quote after the backslash ends the text.
    {"select 'a\\'; load data local infile '/f' into table t; -- '", nullptr, "reads a local file"},
    {"select \"a\\\\\"; load data local infile '/f' into table t; -- \"", nullptr, "reads a local file"},
    // With ANSI_QUOTES, double quotes hold a name, in which a backslash escapes nothing.
    {"select '\\'' as \"\\\"; load data local infile '/f' into table t; #'", nullptr, "reads a local file"},
    {"LOAD DATA INFILE '/f' INTO TABLE t", nullptr, nullptr},
    {"select 'load data local infile' as w, `load data local` from t # load data local", nullptr, nullptr},
    {"select 1 --x\n-- load data local", nullptr, nullptr},
};

} // namespace

TEST(InputSqlGuard, RefusesWhatTheClientWouldRunNotTheWords)
{
    for (const auto& [sql, onSqlite, onMariaDB] : cases) {
        for (const auto& [client, expected] : {std::pair{SQLite, onSqlite}, std::pair{MariaDB, onMariaDB}}) {
            const QString refusal = refusalOfInputSql(QString::fromUtf8(sql), client);
            if (expected)
                EXPECT_THAT(refusal, Has(expected)) << sql;
            else
                EXPECT_EQ(refusal, "") << sql;
        }
        // A client that is not known may be either; PostgreSQL's driver runs nothing of the SQL here.
        EXPECT_EQ(refusalOfInputSql(QString::fromUtf8(sql), Unknown).isEmpty(), !onSqlite && !onMariaDB)
            << sql;
        EXPECT_EQ(refusalOfInputSql(QString::fromUtf8(sql), PostgreSQL), "") << sql;
    }
}

// An extension that a link has the driver load offers what the plug-in's own connections refuse.
TEST(InputSqlGuard, RefusesWhatTheExtensionsOfAConnectionOfferThatReachesOutside)
{
    for (const auto& [kind, shape] : {std::pair{ReachingKind::Function, "select %1('/f')"},
                                      {ReachingKind::Crashing, "select x from t where %1 (1)"},
                                      {ReachingKind::Module, "create virtual table temp.v using %1('/f')"}})
        for (const QString& name : reachingNames(kind)) {
            const QString sql = QString(shape).arg(name.toUpper());
            EXPECT_THAT(refusalOfInputSql(sql, SQLite),
                        Has(kind == ReachingKind::Module ? "makes a virtual table of" : "calls"))
                << sql;
            EXPECT_EQ(refusalOfInputSql(sql, MariaDB), "") << sql;
        }
    for (const char* sql : {"select 'ExportSHP(' as w, 1 as eval, evaluate(2) from VirtualText",
                            "create virtual table temp.f using fts4(eval, blobfromfile)"})
        EXPECT_EQ(refusalOfInputSql(sql, SQLite), "") << sql;
}
