/*
 * Runs generated and handwritten scripts through `getSQL` and compares the SQL or the logged
 * messages. The fixture gives each test a fresh workbench and an action that uses its parameters.
 */
#include "common/GetSqlScript.h"

#include "support/Workbench.h"

struct GetSQLScriptTest : testing::Test {
    // Declared before `action`, which keeps a pointer to its parameters, so it is built first and
    // destroyed last.
    Workbench bench;
    TableSource action{Table{}, &bench.parameters};
};

TEST_F(GetSQLScriptTest, TheDefaultScriptReturnsTheTextUnchanged)
{
    // Blanks at both ends are dropped, and each line of the SQL becomes a string of its own,
    // joined with +.
    EXPECT_EQ(
        defaultGetSQLScript(" a\nb "),
        "function getSQL(i)\n{\n// if (i==1) return \"\";\n   return \"a\\n\"+\n             \"b\";\n}\n");

    // Holds what a script's string literal must escape: double quotes, backslashes and line
    // breaks, U+2028 among them.
    const QString sql = "select \"a\", '\\n%1\\'\r\nfrom\u2028t";
    const auto script = GetSQLScript::load(&action, defaultGetSQLScript(sql), "X");
    ASSERT_TRUE(script) << bench.logged.all();
    EXPECT_EQ(script->getSQL(3), sql);
}

TEST_F(GetSQLScriptTest, TheTestReportsTheStatementOrTheFailure)
{
    // In the first case i is 0 and the constant 2; joined to a text they give "02", not a sum. A
    // returned number counts as an empty statement.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"function getSQL(i) { return ' select ' + i + SQLite_ReadWrite; }", 2,
         "ODBC test: SQL statement created by Javascript is (with i=0):\nselect 02\n"},
        {"function getSQL(i) { return 7; }", 2, "ODBC: empty SQL statement"},
        {"function getSQL(i)\n{\n  return 'a' +;\n}", 1,
         "An error occurred while initializing the ReadSQlite script\nSyntaxError: Parse error at line 3\n"},
        {"getSQL = 1", 1,
         "An error occurred while initializing the ReadSQlite script\nThere exists no 'getSQL' function inside the script.\n"},
        {"function getSQL(i) { throw Error('no'); }", 1,
         "An error occurred while running the function 'getSQL' in the ReadSQlite script\nError: no\ngetSQL(i = 0) at L:1"},
    };
    for (const auto& [script, level, text] : cases) {
        // Starts each case with an empty log, so that the count of one entry holds for that script
        // alone.
        bench.logged = {};
        testGetSQLScript(&action, script, "ReadSQlite");
        EXPECT_EQ(bench.logged.entries.size(), 1u);
        EXPECT_THAT(bench.logged.at(level).join(""), Has(text));
    }
}
