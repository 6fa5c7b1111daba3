#include "host/Graph.h"

#include "host/Palette.h"
#include "host/QuorvelaPluginInterface.h"

#include <QDir>

Graph::Graph(const Palette& palette, const QString& directory) : palette(palette)
{
    parameters.graphDir = QDir(directory).absolutePath();
    parameters.extendScriptEngine = [&palette](QScriptEngine* engine) {
        palette.plugin.setupScriptEngine(engine);
    };
}

ActionItem& Graph::add(std::unique_ptr<ActionItem> action)
{
    return *actions.emplace_back(std::move(action));
}

QString Graph::connect(ActionItem& from, ActionItem& to, int pin)
{
    if (from.nOutputPins < 1)
        return from.label() + " has no output";
    if (pin < 0 || pin >= to.nInputPins)
        return to.label() + " has no input pin " + QString::number(pin);
    if (const ActionItem* consumer = consumerOf(from))
        return "the output of " + from.label() + " already feeds " + consumer->label();
    if (to.getActionItemOnInPin(pin))
        return QString("input pin %1 of %2 already has a wire").arg(pin).arg(to.label());
    if (chainOf(from).contains(&to))
        return "the wire from " + from.label() + " to " + to.label() + " closes a cycle";
    to.inputs.insert(pin, &from);
    return {};
}

ActionItem* Graph::find(int id) const
{
    for (const auto& action : actions)
        if (action->getIdx() == id)
            return action.get();
    return nullptr;
}

ActionItem* Graph::consumerOf(const ActionItem& source) const
{
    for (const auto& action : actions)
        for (int pin = 0; pin < action->nInputPins; ++pin)
            if (action->getActionItemOnInPin(pin) == &source)
                return action.get();
    return nullptr;
}

QVector<ActionItem*> Graph::chainOf(ActionItem& last)
{
    QVector<ActionItem*> chain;
    for (int pin = 0; pin < last.nInputPins; ++pin)
        if (ActionItem* source = last.getActionItemOnInPin(pin))
            chain += chainOf(*source);
    return chain << &last;
}
