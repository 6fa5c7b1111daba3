/*
 * Produces the CREATE TABLE text by running a user-editable script over a description of the input
 * columns. The column names are checked first; then the script is evaluated, gets its globals, and
 * its `run` function returns the statement, which lands in `action.sqlText`. The default script
 * shows what the globals are for. In these functions true means that no statement was made.
 */
#include "odbc/ActionCreateTable.h"

#include "common/ColumnNames.h"
#include "common/UserScript.h"

namespace {

// Any type other than F, 0, K and U becomes a varchar. With `integerF1` 1.5 and `integerF2` 2, an
// integer column of length 10 becomes dec(17); a length of 0 counts as 1. A manual declaration
// replaces the type together with its NOT NULL, and `autoPK` takes precedence over `listPK`. A
// closing quote inside a name is doubled, so that with square brackets a]b is written [a]]b].
constexpr char defaultScript[] = R"js(function quoted(name)
{
    return quote1 == "" ? name : quote1 + name.split(quote2).join(quote2 + quote2) + quote2;
}

function keyName(name)
{
    return /^[a-z_][a-z0-9_]*$/.test(name) ? name : quoted(name);
}

function typeOf(c)
{
    if (c.type == "F")
        return useFloat53 ? "float(53)" : "float(24)";
    if (c.type == "0" || c.type == "K")
        return "dec(" + Math.ceil(mmax(c.len, 1) * integerF1 + integerF2) + ")";
    if (c.type == "U")
        return "varchar(50)";
    var j = Math.ceil(mmax(c.len, 1) * varCharF1 + varCharF2);
    return j <= 1000 ? "varchar(" + j + ")" : "varchar(max)";
}

function declarationOf(c)
{
    if (c.declaration != null)
        return c.declaration;
    return typeOf(c) + (pkIsNotNull && c.isPK ? " NOT NULL" : "");
}

function run()
{
    var lines = [];
    for (var i = 0; i < columns.length; i++)
        lines.push("  " + quoted(columns[i].name) + " " + declarationOf(columns[i]));
    if (autoPK != "")
        lines.push("  " + autoPK + " INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY");
    else if (listPK.length > 0)
        lines.push("  PRIMARY KEY (" + listPK.map(keyName).join(",") + ")");

    var s = dropTable ? "DROP TABLE IF EXISTS " + tableName + ";\n" : "";
    return s + "CREATE TABLE " + tableName + " (\n" + lines.join(",\n") + "\n)\n";
}
)js";

// A first argument that is no number makes the result NaN, whereas a later one is passed over,
// because comparing with NaN is false.
QScriptValue mmax(QScriptContext* context, QScriptEngine*)
{
    double largest = context->argument(0).toNumber();
    for (int i = 1; i < context->argumentCount(); ++i)
        largest = std::max(largest, context->argument(i).toNumber());
    return largest;
}

bool isProcessed(const ActionCreateTable& action, const QString& name)
{
    return !action.processPartOfTheColumns || action.columnsToProcess.contains(name);
}

// All input names are checked as if in double quotes, but only the processed ones against the
// quote that the statement will use.
bool refusesNames(const ActionCreateTable& action)
{
    QStringList processed;
    for (const QString& name : action.inputMeta.names)
        if (isProcessed(action, name))
            processed.append(name);
    // A column that stays out of the statement needs no more care than a quoted one.
    return checkColumnNames(action.allowStrangeChars, action.inputMeta.names, "\"") ||
           checkBareColumnNames(action.allowStrangeChars, processed, action.quote);
}

QScriptValue describeColumn(const ActionCreateTable& action, int i, QScriptEngine& engine)
{
    const QString& name = action.inputMeta.names[i];
    const MetaInfo type = action.inputMeta.types.value(i);
    QScriptValue column = engine.newObject();
    column.setProperty("name", name);
    column.setProperty("type", QString(type.type));
    column.setProperty("len", type.length);
    // The names and the declarations are parallel lists, and the second may be shorter. Without an
    // entry the property stays undefined, which the default script's `!= null` treats as absent.
    if (const int manual = action.manualVars.indexOf(name);
        manual >= 0 && manual < action.manualDeclarations.size())
        column.setProperty("declaration", action.manualDeclarations[manual]);
    column.setProperty("isPK", int(action.pkList.contains(name)));
    return column;
}

/// A chosen column that the input lacks leaves an undefined element at the end.
QScriptValue describeColumns(const ActionCreateTable& action, QScriptEngine& engine)
{
    const QStringList& names = action.inputMeta.names;
    QScriptValue columns =
        engine.newArray((action.processPartOfTheColumns ? action.columnsToProcess : names).size());
    // Counts the described columns only, so the array has no gaps between them. The order is the
    // input's: choosing c and a from a, b, c gives a, then c.
    quint32 next = 0;
    for (int i = 0; i < names.size(); ++i)
        if (isProcessed(action, names[i]))
            columns.setProperty(next++, describeColumn(action, i, engine));
    return columns;
}

void setGlobals(const ActionCreateTable& action, QScriptEngine& engine)
{
    QScriptValue globals = engine.globalObject();
    globals.setProperty("columns", describeColumns(action, engine));
    globals.setProperty("listPK", qScriptValueFromSequence(&engine, action.pkList));
    // The empty string is how the script learns that there is no automatic key; it then turns to
    // `listPK`.
    globals.setProperty("autoPK", action.hasAutoIncrementPK ? action.pkName : QString(""));
    globals.setProperty("quote1", action.quote);
    globals.setProperty("quote2", closingQuote(action.quote));
    globals.setProperty("pkIsNotNull", action.pkIsNotNull);
    globals.setProperty("dropTable", action.includeDropStatement);
    globals.setProperty("useFloat53", action.useFloat53);
    globals.setProperty("varCharF1", action.varCharF1);
    globals.setProperty("varCharF2", action.varCharF2);
    globals.setProperty("integerF1", action.integerF1);
    globals.setProperty("integerF2", action.integerF2);
    globals.setProperty("tableName", action.expandString(action.tableName));
    // The 2 is only the `length` that the script sees on the function; calls may pass more
    // arguments.
    globals.setProperty("mmax", engine.newFunction(mmax, 2));
}

bool runScript(ActionCreateTable& action)
{
    UserScript script(&action, "SQL-generation");
    if (script.evaluate(action.generationScript))
        return true;
    // Set after the evaluation, so these values replace globals of the same name that the script
    // has defined. Code at the script's top level runs too early to see them; only what is called
    // from `run` can use them.
    setGlobals(action, script.engine);
    action.globalParameters->globalSetupEngine2(&script.engine);
    QScriptValue run = script.engine.globalObject().property("run");
    if (!run.isFunction()) {
        MainUI::addLog(LogError, "An error occurred while initializing the SQL-generation script:\n"
                                 "There exists no 'run' function inside the script.\n");
        return true;
    }
    const std::optional<QScriptValue> result = script.invoke(run, {}, "running");
    if (!result)
        return true;
    // As the script would write it: a run that returns nothing leaves an empty statement, not "undefined".
    action.sqlText = scriptValueString(*result);
    return false;
}

} // namespace

const QString& defaultCreateTableScript()
{
    static const QString script = defaultScript;
    return script;
}

// A locked statement is kept as it is and counts as success. Refused names end the work before the
// script is started, and `action.sqlText` then keeps its former value.
bool generateCreateTableSQL(ActionCreateTable& action)
{
    if (action.lockSQL || !(refusesNames(action) || runScript(action)))
        return false;
    // The host fails a run that ends with this flag; the panel, which has no run, only reads it. A stop
    // that ended the script is no failure of the action's.
    if (action.globalParameters->runningState != RunningState::Stopped)
        action.hasError = true;
    return true;
}
