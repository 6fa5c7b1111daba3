/*
 * Checks the two directions between a selection and its SQL text: generateSQL writes the
 * statement, and parseSQL with applyParsedColumns reads it back. Typed statements are compared
 * with their rewritten form, which shows what is kept, reordered or dropped. Random selections
 * then make the round trip with several quote characters. Both parts work on one fixed list of
 * column names, since only columns in that list can be marked.
 */
#include "sqlwizard/Identifiers.h"
#include "sqlwizard/Selection.h"
#include "support/Assertions.h"

#include <random>

namespace {

// Each name strains the parser in its own way: count is also a function, credit_limit contains a
// keyword, x.y has a dot, one name holds several quote characters, and 1st begins with a digit.
// The entry * has to stay first, because randomSelection treats index 0 as the row for all
// columns.
const QStringList names{"*",   "a", "b",       "count",    "credit_limit", "my col",
                        "x.y", "é", "q\"`]´z", "order by", "1st"};

Selection tableOfNames()
{
    Selection selection;
    for (const QString& name : names)
        selection.columns.append({name});
    return selection;
}

// parseSQL sets the table, label and conditions and returns the columns it read, which are then
// marked in the fixed list. That is why columns come out in the list's order and unknown ones
// disappear.
Selection parsed(const QString& sql)
{
    Selection selection = tableOfNames();
    applyParsedColumns(selection.columns, selection.parseSQL(sql));
    return selection;
}

/// A selection in which every choice shows in the statement.
Selection randomSelection(std::mt19937& random)
{
    const auto pick = [&](const QStringList& texts) { return texts[int(random() % texts.size())]; };
    const QStringList words = names.mid(1);
    Selection s = tableOfNames();
    s.table = {pick(words), pick(words), pick(words), TableReference::DatabaseAndSchema};
    s.label = pick({"", "t", "my label"});
    s.whereText = pick({"", "credit_limit > 1", "b = 'x order by y' or \"limit\" = t.limit",
                        "a in (select a from u group by a limit 1)"});
    s.limitText = pick({"", "5 OFFSET 2"});
    s.topText = pick({"", "(1) + 2"});
    // The switch follows the text, since a top text that is not written out could not be read
    // back, and the comparison of selections would fail.
    s.useTop = !s.topText.isEmpty();
    s.groupByMode = random() % 2;
    // A grouped statement counts all rows, through the entry *.
    s.columns[0].flags[DBColumnInfo::Count] = s.groupByMode;
    for (int i = 1; i < s.columns.size(); ++i) {
        DBColumnInfo column = s.columns[i];
        // Ticked is the only choice without grouping. With grouping, each column gets one random
        // code.
        const int code = s.groupByMode ? int(random() % DBColumnInfo::CodeCount) : DBColumnInfo::Ticked;
        // The first real column is chosen in every round. With nothing chosen the statement would
        // fall back to *.
        column.flags.at(code) = i == 1 || random() % 2;
        column.flags[DBColumnInfo::Sort] = random() % 3;
        // Aliases are stored by code, so the list grows just far enough to hold this one. Only a
        // chosen column gets an alias, as no other would be written with it.
        if (column.flags[code] && random() % 2) {
            column.aliases.resize(code + 1);
            column.aliases[code] = pick({"total", "as from", "a,b"});
        }
        s.columns[i] = column;
    }
    return s;
}

} // namespace

TEST(Identifiers, AreQuotedOnlyWhereNeededAndComeBack)
{
    // An empty quote leaves the name bare, even with a space in it. A bracket closes with ], and
    // that character is doubled inside, so a]b becomes [a]]b].
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"_a1", "\"", "_a1"},       {"*", "[", "*"},       {"", "\"", ""},
        {"a b", "", "a b"},         {"1a", "`", "`1a`"},   {"a]b", "[", "[a]]b]"},
        {"é\"", "\"", "\"é\"\"\""}, {"a.b", "´", "´a.b´"},
    };
    for (const auto& [name, quote, quoted] : cases) {
        EXPECT_EQ(quoteIdentifier(name, quote), QString(quoted));
        EXPECT_EQ(unquoteIdentifier(quoted), QString(name));
    }
    // Text without a matching pair of quotes stays as it is, but a lone double quote yields an
    // empty name.
    EXPECT_EQ(unquoteIdentifierList({"[", "a]", "\"", "\"a`"}), (QStringList{"[", "a]", "", "\"a`"}));
}

TEST(SelectStatement, IsRewrittenInTheWizardsLayout)
{
    // Columns and sort order follow the table's list, so ORDER BY b desc, l.a comes out as a ASC,
    // b DESC. An alias equal to the name, or given without AS, is dropped, while aggregates
    // without one get a name such as Max_b. Joins, HAVING and UNION are left out. Keywords inside
    // literals, and in the comment within a condition, start no clause. A statement other than a
    // select, or one with an unclosed quote, gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"select * from t;", "SELECT\n *\nFROM t"},
        {"select b as b, a x, nope from [s 1].[t.2] as l limit 3",
         "SELECT\n l.a, l.b\nFROM \"s 1\".\"t.2\" l\nLIMIT 3"},
        {"SELECT top (5) `my col` AS c FROM d.s.t WHERE(a=1) ORDER\nBY b desc, l.a LIMIT 1",
         "SELECT TOP(5)\n \"my col\" AS c\nFROM d.s.t\nWHERE (a=1)\nORDER BY a ASC, b DESC\nLIMIT 1"},
        {"select a, max(b), sum(DISTINCT l.b) as s, COUNT(*) from t group by a order by a",
         "SELECT\n a, count(*) AS Count, max(b) AS Max_b, sum(DISTINCT b) AS s\nFROM t\nGROUP BY a\nORDER BY a ASC"},
        {"select avg(a) from t", "SELECT\n avg(a) AS Avg_a\nFROM t"},
        {"select count (a), extract(day from b), 'from' from t", "SELECT\n count\nFROM t"},
        {"select A from t where a = 1 -- order by\n and b",
         "SELECT\n *\nFROM t\nWHERE a = 1 -- order by\n and b"},
        {"-- it's new\nselect a-- , b from old\n/* , count */ from t-- note\nwhere b = ';'; -- end",
         "SELECT\n a\nFROM t\nWHERE b = ';'"},
        {"select 'b from u', a from t", "SELECT\n a\nFROM t"},
        {"select a, sum( b ) as s from t group by a having count > 1 order by a",
         "SELECT\n a, sum(b) AS s\nFROM t\nGROUP BY a\nORDER BY a ASC"},
        {"select a from t join u on t.id = u.id where b = 1", "SELECT\n a\nFROM t\nWHERE b = 1"},
        {"select a from t Left Outer JOIN u USING (id) order by a", "SELECT\n a\nFROM t\nORDER BY a ASC"},
        {"select a from t as l inner join u on 1 limit 2", "SELECT\n l.a\nFROM t l\nLIMIT 2"},
        {"select a from t right join u on 1", "SELECT\n a\nFROM t"},
        {"select a from t full join u on 1", "SELECT\n a\nFROM t"},
        {"select a from t outer join u on 1", "SELECT\n a\nFROM t"},
        {"select a from t cross join u", "SELECT\n a\nFROM t"},
        {"select a from t natural join u", "SELECT\n a\nFROM t"},
        {"select a from t on 1", "SELECT\n a\nFROM t"},
        {"select a from t using (a)", "SELECT\n a\nFROM t"},
        {"select count(*) from t having count(*) > 1", "SELECT\n count(*) AS Count\nFROM t"},
        {"select a, count(l.*), count(distinct l.*) from t l group by a",
         "SELECT\n l.a, count(*) AS Count, count(DISTINCT l.*) AS \"CountDistinct_*\"\nFROM t l\nGROUP BY l.a"},
        {"select a from t union select b from u", "SELECT\n a\nFROM t"},
        {"update t set a = 1", ""},
        {"select \"open from t", ""},
    };
    for (const auto& [typed, rewritten] : cases)
        EXPECT_EQ(parsed(typed).generateSQL("\""), QString(rewritten)) << typed;
}

TEST(SelectStatement, WhatIsGeneratedIsParsedBack)
{
    // The fixed seed makes each run produce the same 800 selections, 200 rounds with four quote
    // characters, so a failure can be repeated.
    std::mt19937 random(1);
    for (int round = 0; round < 200; ++round) {
        for (const char* quote : {"\"", "[", "`", "´"}) {
            const Selection selection = randomSelection(random);
            const QString sql = selection.generateSQL(quote);
            // The text is compared first, because a mismatch there prints both statements. The
            // second check compares the selections themselves.
            ASSERT_EQ(parsed(sql).generateSQL(quote), sql);
            ASSERT_TRUE(parsed(sql) == selection) << sql;
        }
    }
}
