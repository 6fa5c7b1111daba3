/*
 * Builds small graphs from XML elements and test tables, runs them and gathers the outcome for
 * assertions. `add` creates an action from its palette prototype and puts a table source on each
 * input pin, `addAfter` chains actions, and `run` executes up to one action while watching its
 * output. As the graph's frontend the bench collects log entries in `logged`, which `run` borrows
 * for its own entries. Set-up errors are thrown as exceptions.
 */
#include "support/Workbench.h"

#include "host/GraphFile.h"
#include "host/GraphRun.h"
#include "host/Palette.h"
#include "plugin/MyQuorvelaDBPlugins.h"

#include <QDir>
#include <QTextStream>

namespace {

// Takes the problem itself, and an empty text means that there is none.
void require(const QString& problem)
{
    if (!problem.isEmpty())
        throw std::invalid_argument(problem.toStdString());
}

} // namespace

const Palette& pluginPalette()
{
    // The palette is made from the plug-in, so the plug-in comes first. Both are built on the
    // first call and shared by all benches.
    static MyQuorvelaDBPlugins plugin;
    static const Palette palette(plugin);
    return palette;
}

QStringList Log::at(int level) const
{
    QStringList texts;
    for (const LogEntry& entry : entries)
        if (entry.level == level)
            texts.append(entry.text);
    return texts;
}

QString Log::all() const
{
    QString text;
    for (const LogEntry& entry : entries)
        text += entry.text + '\n';
    return text;
}

// `directory` is declared before `graph`, so it exists when its path is passed on.
Workbench::Workbench() : graph(pluginPalette(), directory.path()) {}

ActionItem& Workbench::add(const QString& xml, const std::vector<Input>& inputs)
{
    QString error;
    const XMLNode node = XMLNode::parseString(xml.toUtf8(), nullptr, &error);
    require(error);
    const ActionItem* prototype = graph.palette.find(node.getName());
    require(prototype ? "" : "no action named " + node.getName());
    ActionItem& action = graph.add(std::unique_ptr<ActionItem>(prototype->createFromXML(node, &parameters)));
    // The action is already in the graph when these checks throw.
    require(node.firstComplaint());
    require(unknownSettings(node).join('\n'));
    int pin = 0;
    // Inputs are matched to pins by position: the first table feeds pin 0, the second pin 1.
    for (const Input& input : inputs)
        require(graph.connect(graph.add(std::make_unique<TableSource>(input, &parameters)), action, pin++));
    return action;
}

ActionItem& Workbench::addAfter(ActionItem& source, const QString& xml, int pin)
{
    ActionItem& action = add(xml);
    require(graph.connect(source, action, pin));
    return action;
}

RunResult Workbench::run(ActionItem& action)
{
    return run(action, 0, {});
}

RunResult Workbench::run(ActionItem& action, int inputRow, const std::function<void()>& atInputRow)
{
    RunResult result;
    // Setting the earlier entries aside leaves only this run's in `logged`. They are put back
    // after the run, so `logged` keeps just what was logged outside it.
    Log before = std::exchange(logged, {});
    GraphRun run(graph);
    run.watch(action, [&](const OneRow& row) { result.table.append(row); });
    // Counts the rows leaving the action on input pin 0, from 1. With `inputRow` 3 the callback is
    // called once, at the third row. The count lives in the lambda, hence `mutable`.
    if (atInputRow)
        run.watch(*action.getActionItemOnInPin(0), [&, rows = 0](const OneRow&) mutable {
            if (++rows == inputRow)
                atInputRow();
        });
    run.execute(action);
    result.entries = std::exchange(logged, std::move(before)).entries;
    result.state = parameters.runningState;
    result.hasError = action.hasError;
    result.hasWarning = action.hasWarning;
    return result;
}

void Workbench::writeFile(const QString& fileName, const QByteArray& content) const
{
    QDir().mkpath(QFileInfo(path(fileName)).path());
    QFile file(path(fileName));
    // Comparing the size also catches a write that took only part of the content.
    require(file.open(QIODevice::WriteOnly) && file.write(content) == content.size() ? ""
                                                                                     : file.errorString());
}

QByteArray Workbench::readFile(const QString& fileName) const
{
    QFile file(path(fileName));
    require(file.open(QIODevice::ReadOnly) ? "" : fileName + ": " + file.errorString());
    return file.readAll();
}

QString savedXml(ActionItem& action)
{
    QString xml;
    QTextStream out(&xml);
    action.save(out, {});
    return xml;
}
