#include "common/UserScript.h"

#include "host/ActionItem.h"
#include "host/MainUI.h"

QString scriptValueText(const QScriptValue& value)
{
    return value.isString() ? value.toString() : value.isVariant() ? value.toVariant().toString() : QString();
}

UserScript::UserScript(ActionItem* action, QString label) : label(std::move(label))
{
    GlobalParameters::globalSetupEngine(action, action->globalParameters, &engine);
}

bool UserScript::evaluate(const QString& source)
{
    engine.evaluate(source, "L", 1);
    return reportException("initializing");
}

bool UserScript::findFunction(const QString& name)
{
    functionName = name;
    function = engine.globalObject().property(name);
    if (function.isFunction())
        return false;
    report("initializing", "There exists no '" + name + "' function inside the script.\n");
    return true;
}

std::optional<QString> UserScript::call(const QScriptValueList& arguments)
{
    const QScriptValue result = function.call(QScriptValue(), arguments);
    if (reportException("running the function '" + functionName + "' in"))
        return std::nullopt;
    return scriptValueText(result);
}

bool UserScript::reportException(const QString& activity)
{
    if (!engine.hasUncaughtException())
        return false;
    report(activity,
           engine.uncaughtException().toString() + '\n' + engine.uncaughtExceptionBacktrace().join('\n'));
    engine.clearExceptions();
    return true;
}

void UserScript::report(const QString& activity, const QString& details) const
{
    MainUI::addLog(LogError, "An error occurred while " + activity + " the " + label + " script\n" + details);
}
