#pragma once

#include <QScriptEngine>

#include <functional>
#include <optional>

class ActionItem;

/// A script's value as text: a string as it is, a variant by its text, anything else as empty.
QString scriptValueText(const QScriptValue& value);
/// A script's value as the script itself would write it: undefined and null as empty. An object's own
/// toString runs, and may throw.
QString scriptValueString(const QScriptValue& value);

/// A user's script in an engine of its own. Failures are logged as errors, under the script's label.
///
/// A script made during a run ends as soon as the run is stopped or fails, however long it would go on:
/// the engine then looks at its thread's events while it evaluates, and a timer among them watches the run.
class UserScript {
public:
    UserScript(ActionItem* action, QString label);

    /// Returns true when the script throws or is interrupted.
    bool evaluate(const QString& source);
    /// Finds the global function that `call` calls. Returns true when there is none.
    bool findFunction(const QString& name);
    /// The function's result, made a text by `toText`; nothing when either throws or is interrupted.
    std::optional<QString> call(const QScriptValueList& arguments, QString (*toText)(const QScriptValue&));
    /// Calls a function of the script. Nothing when it throws, which is logged as an error while `activity`,
    /// or when it is interrupted.
    std::optional<QScriptValue> invoke(QScriptValue function, const QScriptValueList& arguments,
                                       const QString& activity);
    /// Logs what the script has thrown while `activity`. Returns true when it has thrown.
    bool reportException(const QString& activity);
    /// True once the end of the run has interrupted the script. It is not logged: the run tells it.
    bool wasInterrupted() const { return interrupted; }

    QScriptEngine engine;

private:
    void report(const QString& activity, const QString& details) const;
    /// Runs the work, and aborts it once the run that the script serves is over.
    QScriptValue watched(const std::function<QScriptValue()>& work);
    /// The same for script code that C++ calls, such as a function or an object's toString.
    QScriptValue watchedCall(const std::function<QScriptValue()>& work);

    const ActionItem* action;
    QString label;
    bool watchesRun;
    bool interrupted = false;
    QString functionName;
    QScriptValue function;
};
