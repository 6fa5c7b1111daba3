/*
 * Checks text functions that have to see where SQL quotes and comments begin and end: one drops
 * comment lines, one splits a script into statements, and two decide whether a text is a plain
 * query. The tables pair ordinary texts with ones where a quote, bracket, dollar sign or comment
 * mark could mislead a simple search. The two query checks are tested with a list to accept and a
 * list to refuse.
 */
#include "common/SqlText.h"

#include "support/Assertions.h"

TEST(SqlText, DropsOnlyWholeCommentLinesOutsideQuotes)
{
    // The apostrophe in the first comment must not open a string, and a lone carriage return ends
    // a line too. A quote that is never closed protects nothing: the comment line after 'open is
    // dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"-- it's\r\nSELECT 1 \r-- b\nFROM t", "SELECT 1\nFROM t"},
        {" -- only", ""},
        {"a -- tail\n -- indented\n--last", "a -- tail\n -- indented\n"},
        {"select 'a\n-- b\n'", "select 'a\n-- b\n'"},
        {"/* a\n-- b */ c", "/* a\n-- b */ c"},
        {"select 'open\n-- b\nc", "select 'open\nc"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(removeSQLCommentLines(sql), QString(expected));
}

TEST(SqlText, SplitsOnlyOutsideQuotesAndComments)
{
    // Pieces are trimmed and blank ones left out. A bracket quotes a name in [e;f], but in
    // ARRAY['a];b'] the string inside it counts. $f$ runs to the next $f$, whereas $1 and v$a$
    // open nothing. In the last case the unclosed quote makes every semicolon split, even the one
    // within 'a;b'.
    const std::pair<const char*, QVector<QString>> cases[] = {
        {"a; ;b;", {"a", "b"}},
        {"v('x; DROP TABLE t', 'it''s;');b", {"v('x; DROP TABLE t', 'it''s;')", "b"}},
        {"\"a;b\" `c;d` [e;f];g", {"\"a;b\" `c;d` [e;f]", "g"}},
        {"a -- it's; here\n;b /* ' ; */;c", {"a -- it's; here", "b /* ' ; */", "c"}},
        {"ARRAY['a];b'];c", {"ARRAY['a];b']", "c"}},
        {"do $f$ x; ' $$ y; $f$;$1;v$a$;v$a$", {"do $f$ x; ' $$ y; $f$", "$1", "v$a$", "v$a$"}},
        {"'a;b';'open;c", {"'a", "b'", "'open", "c"}},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(splitSQLStatements(sql), expected);

    unsigned total = 0;
    // The total is not the size of the returned list: it is 3 here, although the blank piece
    // between the semicolons is not returned.
    splitSQLStatements("a; ;bc;", &total);
    EXPECT_EQ(total, 3u);
}

TEST(SqlText, OnlyWhatSurelyReadsIsAPlainQuery)
{
    for (const char* sql : {"select * from city", "-- drop it\nSELECT count (*) FROM t WHERE id IN (1, 2);\n",
                            "with t as (select 1) select created, updated_at from t; (select 2)",
                            "select {fn abs(-1)} as a, {d '2020-01-01'} as d"})
        EXPECT_TRUE(isPlainQuery(sql)) << sql;
    // A call of an unknown function is refused however it is spelt: quoted, behind a comment or in
    // braces. In 'it\'s'; vacuum the end of the string depends on whether a backslash escapes the
    // quote, so the text is refused.
    for (const char* sql :
         {"delete from t", "select 1; vacuum", "pragma journal_mode=wal", "select * into u from t",
          "with gone as (delete from t returning *) select * from gone", "select 1 drop table t",
          "select purge()", "select mine.count(1)", "select \"purge\"(1)", "select purge/**/(1)",
          "select s.nextval from dual", "{call purge}", "select 'it\\'s'; vacuum", "select {fn purge}(1)",
          "select {fn purge } (1)", "select count{fn }(1)", "select blob_{x}export(1)"})
        EXPECT_FALSE(isPlainQuery(sql)) << sql;
}

TEST(SqlText, AnSqliteQueryMayQuoteAnythingAndCallWhatOnlyComputes)
{
    // Words such as update, delete or insert do no harm inside strings, quoted names or comments.
    for (
        const char* sql :
        {"SELECT AsBinary(MakePoint(4, 5, 4326)) AS geom",
         "select ST_GeomFromText('POINT(4 5)', 4326) as g, 'it''s; drop table t' as note from \"update\" -- delete",
         "select [set], `into`, \"a\"\"(\" from t /* insert( */ where name = 'a--b' or name = \"/*\"",
         "-- a note\nselect AsText(Buffer(geom, 2)), X(Centroid(geom)) from places\n"
         "where Intersects(geom, BuildMbr(0, 0, 1, 1)) and SRID(geom) = 4326;",
         "select typeof(x), printf('%d', n), json_extract(j, '$.a'), x'0A' from t limit (5)",
         "select dense_rank() over w, ntile(4) over w, first_value(x) over w, percent_rank() over w from t "
         "window w as (order by x)",
         "select changes(), last_insert_rowid(), sqlite_source_id()",
         "select Extent(geom), ST_Force2D(geom), ST_NPoints(geom), AsText(CastAutomagic(geom)) from gpkg_t"})
        EXPECT_TRUE(isPlainSqliteQuery(sql)) << sql;
    // The last two rest on how SQLite reads parameters: :count('x) is one parameter name, so its
    // quote opens no string and load_extension('m') after it is a real call. SQLite has no dollar
    // quoting either, so the drop between the $f$ marks is a statement of its own.
    for (const char* sql : {"select load_extension('mod_x')",
                            "select ExportSHP('t', 'g', 'out', 'UTF-8')",
                            "select BlobToFile(b, 'x.bin') from t",
                            "select InitSpatialMetadata(1)",
                            "select CreateSpatialIndex('t', 'g')",
                            "select fts3_tokenizer('simple', x'00')",
                            "select \"load_extension\"('x')",
                            "select [load_extension] ('x')",
                            "select `purge`('x')",
                            "select 1; delete from t",
                            "select 1 /* ; */; attach 'x.db' as x",
                            "vacuum into 'copy.db'",
                            "pragma writable_schema = 1",
                            "with g as (select 1) insert into t select * from g",
                            "select 'open; delete from t",
                            "select [a; delete from t",
                            "select $f$ x; drop table t; $f$",
                            "select 1 -- it's\n; drop table t",
                            "select :count('x), load_extension('m') --')",
                            "select $a::sum('x), load_extension('m') --')"})
        EXPECT_FALSE(isPlainSqliteQuery(sql)) << sql;
}
