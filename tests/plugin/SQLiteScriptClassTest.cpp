/*
 * Evaluates scripts in a Qt script engine that the plug-in has set up and compares the text of
 * each result. The steps share one engine and one database file, so they depend on their order:
 * variables, tables and rows that one step leaves are used by later ones.
 */
#include "support/Workbench.h"

#include <QScriptEngine>

TEST(SQLiteScriptClass, OpensAFileAndRunsStatements)
{
    Workbench bench;
    QScriptEngine engine;
    GlobalParameters::globalSetupEngine(nullptr, &bench.parameters, &engine);
    engine.globalObject().setProperty("file", bench.path("données.db"));

    // The numbers are SQLite's result codes: 14 cannot open, 101 done, 100 row, 1 error, 8
    // read-only. The count of 2 plus 1 gives 3 only if it arrives as a number; as a text it would
    // give 21.
    const std::pair<const char*, const char*> steps[] = {
        {"new SQLite(file)", "Error: SQLite error: no database file, no open mode, no timeout?"},
        {"db = new SQLite(file, SQLite_ReadOnly); [db.isOpen(), db.lastError()]", "false,14"},
        {"db = SQLite('  ' + file + ' ', SQLite_ReadWriteCreate); db.isOpen()", "true"},
        {"db.execute()", "Error: no execute command?"},
        {"db.execute('create table t(a, b); drop table t')", "101"},
        {"db.execute(\"insert into t values (1.5, 'é'), (2, null)\")", "101"},
        {"JSON.stringify(db.execute('select * from t'))", "[1.5,\"é\"]"},
        {"JSON.stringify(db.execute(\"select null, '', x'4142'\"))", "[null,\"\",\"AB\"]"},
        {"[db.execute('select count(*) from t') + 1, db.lastError()]", "3,100"},
        {"[typeof db.execute('selekt'), db.lastError()]", "undefined,1"},
        {"db.close(); [db.isOpen(), db.lastError(), typeof db.execute('select 1')]", "false,0,undefined"},
        {"[db.isOpen.call({}), typeof db.lastError.call({})]", "false,undefined"},
        {"var all = []; for (var name in this) all.push(name); /Read/.test(all)", "false"},
        {"function f() { return Math.max(1, 2); } [delete SQLite_ReadWrite, f()]", "false,2"},
        {"SQLite_ReadOnly = 7; db = new SQLite(file, SQLite_ReadOnly); db.execute('delete from t'); db.lastError()",
         "8"},
    };
    for (const auto& [script, expected] : steps)
        EXPECT_EQ(engine.evaluate(script).toString(), QString(expected)) << script;
}
