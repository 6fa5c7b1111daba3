/*
 * Expands variables in texts, converts file names between relative and absolute, stops a run and
 * prepares script engines. `expand` finds the names and asks `valueOf` for each, which reports an
 * unknown one through `isFirstMention`; `absoluteFile` then completes file names. The mutex guards
 * only the set of unknown names.
 */
#include "host/GlobalParameters.h"

#include "host/MainUI.h"
#include "host/Secrets.h"

#include <QDir>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QScriptValueIterator>

int ConnectionList::indexOf(const QString& name) const
{
    for (int i = 0; i < links.size(); ++i)
        if (links[i].name == name)
            return i;
    return -1;
}

void GlobalParameters::stop()
{
    RunningState running = RunningState::Running;
    // Only Running turns into Stopped, so a late stop cannot overwrite Failed or mark an idle
    // graph.
    runningState.compare_exchange_strong(running, RunningState::Stopped);
}

QString GlobalParameters::expand(const QString& text, bool asksEnvironment) const
{
    if (!text.contains(QLatin1String("${")))
        return text;
    // A name holds no '$' or brace, so in "${A${B}}" only "${B}" is replaced. The result is not
    // searched again.
    static const QRegularExpression variable(R"(\$\{([^${}]+)\})");
    QString result;
    // The end of the last match. For "a/${X}.csv" with X = "out" the match spans 2 to 6: "a/" and
    // "out" are added, then ".csv" from 6 on.
    int copied = 0;
    for (auto matches = variable.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const QString value = valueOf(match.captured(1), asksEnvironment);
        result += text.midRef(copied, match.capturedStart() - copied);
        result += value.isNull() ? match.captured() : value;
        copied = match.capturedEnd();
    }
    return result += text.midRef(copied);
}

/// Null when the name has none.
QString GlobalParameters::valueOf(const QString& name, bool asksEnvironment) const
{
    if (const auto given = overrides.constFind(name); given != overrides.cend())
        return *given;
    if (const auto given = variables.constFind(name); given != variables.cend())
        return *given;
    const QByteArray key = name.toUtf8();
    if (asksEnvironment && qEnvironmentVariableIsSet(key)) {
        const QString value = qEnvironmentVariable(key, "");
        keepSecret(value);
        return value;
    }
    if (isFirstMention(name))
        MainUI::addLog(LogWarning,
                       asksEnvironment
                           ? QString("${%1} has no value (no --set, Variable or environment)").arg(name)
                           : QString("${%1} has no value (no --set or Variable; text from a row or a "
                                     "script is not expanded from the environment)")
                                 .arg(name));
    return {};
}

bool GlobalParameters::isFirstMention(const QString& unknownName) const
{
    // Look-up and insertion share one lock, so two threads cannot both be first with a name.
    const std::lock_guard lock(warningsMutex);
    if (unknownNames.contains(unknownName))
        return false;
    unknownNames.insert(unknownName);
    return true;
}

void GlobalParameters::forgetUnknownNames()
{
    const std::lock_guard lock(warningsMutex);
    unknownNames.clear();
}

QString GlobalParameters::absoluteFile(const QString& name) const
{
    return name.isEmpty() || name == ":memory:" ? name : QDir(graphDir).absoluteFilePath(name);
}

QString GlobalParameters::contractFile(const QString& fileName) const
{
    // The slash keeps siblings out: with "/data/g", "/data/g/in/a.csv" becomes "in/a.csv", but
    // "/data/gx/a.csv" stays whole. So does "/data/g//a.csv", whose rest "/a.csv" would be read as
    // absolute.
    const QString prefix = graphDir + '/';
    const QString rest = fileName.mid(prefix.size());
    const bool isBelow = !graphDir.isEmpty() && fileName.startsWith(prefix);
    return isBelow && !rest.isEmpty() && QDir::isRelativePath(rest) ? rest : fileName;
}

void GlobalParameters::setDataDirRead(const QString& file)
{
    readDir = QFileInfo(file).absolutePath();
}

void GlobalParameters::setDataDirWrite(const QString& file)
{
    writeDir = QFileInfo(file).absolutePath();
}

void GlobalParameters::globalSetupEngine(ActionItem*, GlobalParameters* parameters, QScriptEngine* engine)
{
    // The engine's own global object ignores the flags of new properties, so it could hold no constant.
    QScriptValue global = engine->newObject();
    // Copies the built-ins with their flags. This comes before the plug-ins' turn, so that what
    // they add lands in the new global object.
    for (QScriptValueIterator builtIn(engine->globalObject()); builtIn.hasNext();) {
        builtIn.next();
        global.setProperty(builtIn.name(), builtIn.value(), builtIn.flags());
    }
    engine->setGlobalObject(global);

    if (parameters && parameters->extendScriptEngine)
        parameters->extendScriptEngine(engine);
}
