/*
 * Loads a script, asks its getSQL(i) for statements, and wraps fixed SQL text into such a script.
 * The panel's test takes the same path through `load` and `getSQL` as a run does.
 */
#include "common/GetSqlScript.h"

#include "host/ActionItem.h"
#include "host/MainUI.h"

std::unique_ptr<GetSQLScript> GetSQLScript::load(ActionItem* action, const QString& source,
                                                 const QString& label)
{
    std::unique_ptr<GetSQLScript> loaded(new GetSQLScript(action, label));
    if (loaded->script.evaluate(source) || loaded->script.findFunction("getSQL"))
        return nullptr;
    // Reached only once the script has been evaluated, so its top-level code runs before this
    // setup.
    action->globalParameters->globalSetupEngine2(&loaded->script.engine);
    return loaded;
}

std::optional<QString> GetSQLScript::getSQL(int i, QString (*toText)(const QScriptValue&))
{
    const std::optional<QString> sql = script.call({i}, toText);
    return sql ? std::optional(sql->trimmed()) : std::nullopt;
}

QString defaultGetSQLScript(const QString& sql)
{
    // Backslashes go first: after the quotes, the backslash that escapes each quote would be
    // doubled too, and the quote would end the string.
    QString text = sql.trimmed().replace('\\', "\\\\").replace('"', "\\\"");
    // These three would end the script's line inside the string.
    text.replace('\r', "\\r")
        .replace(QChar::LineSeparator, "\\u2028")
        .replace(QChar::ParagraphSeparator, "\\u2029");
    // Comes after the quote escaping, since it adds real quotes: each line break closes one string
    // literal and opens the next on a new line, joined by '+'.
    text.replace('\n', "\\n\"+\n" + QString(13, ' ') + '"');
    return QString("function getSQL(i)\n{\n// if (i==1) return \"\";\n   return \"%1\";\n}\n").arg(text);
}

void testGetSQLScript(ActionItem* action, const QString& source, const QString& label)
{
    const auto script = GetSQLScript::load(action, source, label);
    const std::optional<QString> sql = script ? script->getSQL(0, scriptValueText) : std::nullopt;
    if (!sql)
        return;
    if (sql->isEmpty())
        MainUI::addLog(LogWarning, "ODBC: empty SQL statement");
    else
        MainUI::addLog(LogWarning,
                       "ODBC test: SQL statement created by Javascript is (with i=0):\n" + *sql + '\n');
}
