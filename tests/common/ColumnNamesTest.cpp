/*
 * Checks which column names may go into SQL as they are, and how a name is quoted when they may
 * not. Both checkers return true for a refusal, and they must agree on every name in the table.
 * The refusal's message, collected in the workbench's log, must name the offending character.
 */
#include "common/ColumnNames.h"
#include "support/Assertions.h"
#include "support/Workbench.h"

TEST(ColumnNames, OnlyOneIdentifierStandsWithoutQuotes)
{
    Workbench bench;
    // `refused` is the character that the message must name; when it is empty, the name must pass.
    // Within quotes a doubled quote belongs to the name, so "a""" is one identifier, while in "a""
    // "b" the name ends before the b.
    const struct {
        QString name, refused;
        bool needsStrangeChars = false;
    } cases[] = {
        {"plain_Name9", ""},
        {"9a", ""},
        {"a$b", ""},
        {"$price", ""},
        {QString::fromUtf8("temp°C"), ""},
        {QString::fromUtf8("price€"), ""},
        {QString::fromUtf8("Łódź_日本"), ""},
        {QString::fromUtf8("cafe\u0301"), ""},
        {QString::fromUtf8("a\u00a0b\u2028c😀"), ""},
        {"\"Amount\"", "", true},
        {"\"a\"\";drop table t;--\"", "", true},
        {"\"\"\"\"", "", true},
        {"a#b", "#"},
        {"a.b", "."},
        {"a@b", "@"},
        {"a:b", ":"},
        {"a`b`", "`"},
        {"a[b]", "["},
        {"a;b", ";"},
        {"\"a\"b", "\"", true},
        {"\"a\" int, \"b\"", "\"", true},
        {"\"a\"\"\"", "", true},
        {"\"a\"\" \"b\"", "\"", true},
        {"\"\"", "\"", true},
        {"\"a", "\"", true},
        // MariaDB reads double quotes as a text, where a backslash escapes the quote after it.
        {"\"x\\\"\" or 1=1)) -- \"", "\\", true},
        {"\"a\\b\"", "\\", true},
    };
    for (const auto& [name, refused, needsStrangeChars] : cases)
        for (bool allowStrangeChars : {false, true}) {
            if (needsStrangeChars && !allowStrangeChars)
                continue;
            // Otherwise an error logged for an earlier name could satisfy the check below.
            bench.logged.entries.clear();
            // The plain "a" in front makes the checker go on past a good name.
            EXPECT_EQ(checkColumnNames(allowStrangeChars, {"a", name}, ""), !refused.isEmpty()) << name;
            EXPECT_EQ(checkBareColumnNames(allowStrangeChars, {name}, ""), !refused.isEmpty()) << name;
            if (!refused.isEmpty()) {
                EXPECT_THAT(bench.logged.errors(),
                            Has("ERROR: column name '" + name + "' contains a '" + refused +
                                "' char: write column names between quotes."));
            }
            // With a quote character given, every name passes, even one that holds that character,
            // since `quotedColumn` doubles it where it would close the name.
            EXPECT_FALSE(checkColumnNames(allowStrangeChars, {name}, "["));
            EXPECT_FALSE(checkBareColumnNames(allowStrangeChars, {name}, "`"));
        }
}

TEST(ColumnNames, AQuotedNameHasItsClosingQuoteDoubled)
{
    EXPECT_EQ(quotedColumn("a", ""), "a");
    // Only the closing bracket is doubled; an opening one cannot end the name.
    EXPECT_EQ(quotedColumn("a]b[", "["), "[a]]b[]");
    EXPECT_EQ(quotedColumn("a`b\"", "`"), "`a``b\"`");
    EXPECT_EQ(quotedColumn("a\"b`", "\""), "\"a\"\"b`\"");
}
