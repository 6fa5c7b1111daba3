#pragma once

#include <QScriptEngine>

#include <optional>

class ActionItem;

/// A script's value as text: a string as it is, a variant by its text, anything else as empty.
QString scriptValueText(const QScriptValue& value);

/// A user's script in an engine of its own. Failures are logged as errors, under the script's label.
class UserScript {
public:
    UserScript(ActionItem* action, QString label);

    /// Returns true when the script throws.
    bool evaluate(const QString& source);
    /// Finds the global function that `call` calls. Returns true when there is none.
    bool findFunction(const QString& name);
    /// The function's result as text; nothing when it throws.
    std::optional<QString> call(const QScriptValueList& arguments);
    /// Logs what the script has thrown while `activity`. Returns true when it has thrown.
    bool reportException(const QString& activity);

    QScriptEngine engine;

private:
    void report(const QString& activity, const QString& details) const;

    QString label;
    QString functionName;
    QScriptValue function;
};
