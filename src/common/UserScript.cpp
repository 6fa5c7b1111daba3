/*
 * Runs a user's script so that the end of the run can break it off. Evaluations go through
 * watched, and calls from C++ into script code through watchedCall, which adds a script context
 * first. A timer in watched sets interrupted, and from then on no further work is started. The
 * caller evaluates the source first, then finds the function, then calls it. Exceptions are logged
 * and cleared after each stage, while an interruption is only returned as a failure.
 */
#include "common/UserScript.h"

#include "host/ActionItem.h"
#include "host/MainUI.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>

namespace {

/// How often a running script looks at the run: a stop takes at most about twice as long to end it.
constexpr int watchIntervalInMilliseconds = 50;

} // namespace

// The number 5 gives an empty text here, but "5" from scriptValueString.
QString scriptValueText(const QScriptValue& value)
{
    return value.isString() ? value.toString() : value.isVariant() ? value.toVariant().toString() : QString();
}

QString scriptValueString(const QScriptValue& value)
{
    return qscriptvalue_cast<QString>(value);
}

UserScript::UserScript(ActionItem* action, QString label)
    : action(action), label(std::move(label)),
      // A panel's script has no run to end it; nor has a thread without events anything to watch with.
      watchesRun(action->isRunning() && QThread::currentThread()->eventDispatcher())
{
    GlobalParameters::globalSetupEngine(action, action->globalParameters, &engine);
    // Without this the engine would not handle events during an evaluation, and the timer in
    // watched could not fire until the script had ended. Other events of the thread are handled in
    // the middle of a script too.
    if (watchesRun)
        engine.setProcessEventsInterval(watchIntervalInMilliseconds);
}

bool UserScript::evaluate(const QString& source)
{
    watched([&] { return engine.evaluate(source, "L", 1); });
    // An interruption is tested first, so that it is not logged as an error of the script.
    return interrupted || reportException("initializing");
}

bool UserScript::findFunction(const QString& name)
{
    functionName = name;
    // The property exists only once evaluate has run the source that defines it.
    function = engine.globalObject().property(name);
    if (function.isFunction())
        return false;
    report("initializing", "There exists no '" + name + "' function inside the script.\n");
    return true;
}

std::optional<QString> UserScript::call(const QScriptValueList& arguments,
                                        QString (*toText)(const QScriptValue&))
{
    // Report appends the label, which gives "running the function 'f' in the ... script".
    const QString activity = "running the function '" + functionName + "' in";
    const std::optional<QScriptValue> result = invoke(function, arguments, activity);
    if (!result)
        return std::nullopt;
    QString text;
    // The conversion may run script code, such as an object's toString, so it is watched and
    // checked for exceptions like the call itself. The text leaves through the capture; the
    // returned value is a dummy.
    watchedCall([&] {
        text = toText(*result);
        return QScriptValue();
    });
    if (interrupted || reportException(activity))
        return std::nullopt;
    return text;
}

std::optional<QScriptValue> UserScript::invoke(QScriptValue function, const QScriptValueList& arguments,
                                               const QString& activity)
{
    const QScriptValue result = watchedCall([&] { return function.call(QScriptValue(), arguments); });
    if (interrupted || reportException(activity))
        return std::nullopt;
    return result;
}

bool UserScript::reportException(const QString& activity)
{
    if (!engine.hasUncaughtException())
        return false;
    QString what = engine.uncaughtException().toString();
    const QStringList backtrace = engine.uncaughtExceptionBacktrace();
    // A syntax error has no backtrace that would say where it is.
    if (backtrace.isEmpty() && engine.uncaughtExceptionLineNumber() > 0)
        what += QString(" at line %1").arg(engine.uncaughtExceptionLineNumber());
    report(activity, what + '\n' + backtrace.join('\n'));
    // An exception left in the engine would be reported again after the next call.
    engine.clearExceptions();
    return true;
}

void UserScript::report(const QString& activity, const QString& details) const
{
    MainUI::addLog(LogError, "An error occurred while " + activity + " the " + label + " script\n" + details);
}

QScriptValue UserScript::watchedCall(const std::function<QScriptValue()>& work)
{
    return watched([&] {
        if (!watchesRun)
            return work();
        // The engine would not abort a bare call, which it does not count as an evaluation.
        engine.pushContext();
        const QScriptValue value = work();
        // Each pushed context needs its pop, or the engine would go on counting as evaluating.
        engine.popContext();
        return value;
    });
}

QScriptValue UserScript::watched(const std::function<QScriptValue()>& work)
{
    if (interrupted)
        return {};
    if (!watchesRun)
        return work();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this] {
        // The flag is set only while there is an evaluation to abort, so it never marks work that
        // was not broken off.
        if (!action->isRunning() && engine.isEvaluating()) {
            interrupted = true;
            engine.abortEvaluation();
        }
    });
    watch.start(watchIntervalInMilliseconds);
    const QScriptValue result = work();
    // What the aborted script left behind is not reported as its own error.
    if (interrupted)
        engine.clearExceptions();
    return result;
}
