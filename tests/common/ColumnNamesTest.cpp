#include "common/ColumnNames.h"
#include "support/Assertions.h"
#include "support/Workbench.h"

TEST(ColumnNames, OnlyOneIdentifierStandsWithoutQuotes)
{
    Workbench bench;
    const struct {
        QString name, refused;
    } cases[] = {
        {"plain_Name9", ""},
        {"9a", ""},
        {"a$b", ""},
        {QString::fromUtf8("Łódź_日本"), ""},
        {QString::fromUtf8("cafe\u0301"), ""},
        {"$a", "$"},
        {"a#b", "#"},
        {"a.b", "."},
        {"a@b", "@"},
        {"a:b", ":"},
        {"a`b`", "`"},
        {"a[b]", "["},
        {QString::fromUtf8("a\u00a0b"), QString::fromUtf8("\u00a0")},
        {QString::fromUtf8("a\u2028b"), QString::fromUtf8("\u2028")},
        {QString::fromUtf8("a😀"), QString::fromUtf8("😀")},
    };
    for (const auto& [name, refused] : cases)
        for (bool allowStrangeChars : {false, true}) {
            bench.logged.entries.clear();
            EXPECT_EQ(checkColumnNames(allowStrangeChars, {"a", name}, ""), !refused.isEmpty()) << name;
            EXPECT_EQ(checkBareColumnNames(allowStrangeChars, {name}, ""), !refused.isEmpty()) << name;
            if (!refused.isEmpty()) {
                EXPECT_THAT(bench.logged.errors(),
                            Has("ERROR: column name '" + name + "' contains a '" + refused +
                                "' char: write column names between quotes."));
            }
            EXPECT_FALSE(checkColumnNames(allowStrangeChars, {name}, "["));
            EXPECT_FALSE(checkBareColumnNames(allowStrangeChars, {name}, "`"));
        }
}

TEST(ColumnNames, AQuotedNameHasItsClosingQuoteDoubled)
{
    EXPECT_EQ(quotedColumn("a", ""), "a");
    EXPECT_EQ(quotedColumn("a]b[", "["), "[a]]b[]");
    EXPECT_EQ(quotedColumn("a`b\"", "`"), "`a``b\"`");
    EXPECT_EQ(quotedColumn("a\"b`", "\""), "\"a\"\"b`\"");
}
