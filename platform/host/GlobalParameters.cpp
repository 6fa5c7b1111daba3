#include "host/GlobalParameters.h"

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
    runningState.compare_exchange_strong(running, RunningState::Stopped);
}

QString GlobalParameters::expandString2(const QString& text) const
{
    if (!text.contains(QLatin1String("${")))
        return text;
    QString result;
    int copied = 0;
    for (auto matches = QRegularExpression(R"(\$\{([^${}]+)\})").globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = match.captured(1);
        result += text.midRef(copied, match.capturedStart() - copied);
        result += overrides.value(
            name, variables.value(name, qEnvironmentVariable(name.toUtf8(), match.captured())));
        copied = match.capturedEnd();
    }
    return result += text.midRef(copied);
}

QString GlobalParameters::expandFile(const QString& fileName) const
{
    const QString name = expandString2(fileName);
    return name.isEmpty() || name == ":memory:" ? name : QDir(graphDir).absoluteFilePath(name);
}

QString GlobalParameters::contractFile(const QString& fileName) const
{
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
    for (QScriptValueIterator builtIn(engine->globalObject()); builtIn.hasNext();) {
        builtIn.next();
        global.setProperty(builtIn.name(), builtIn.value(), builtIn.flags());
    }
    engine->setGlobalObject(global);

    if (parameters && parameters->extendScriptEngine)
        parameters->extendScriptEngine(engine);
}
