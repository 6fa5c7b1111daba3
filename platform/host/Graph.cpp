/*
 * Keeps the actions of a graph and the wires between them, where an output feeds one input at most
 * and an input takes one wire. `connect` makes all its checks before it changes anything, then
 * records the wire for three uses: walking upstream, finding the consumer and detecting cycles.
 */
#include "host/Graph.h"

#include "host/Palette.h"
#include "host/QuorvelaPluginInterface.h"

#include <QDir>

#include <utility>

Graph::Graph(const Palette& palette, const QString& directory) : palette(palette)
{
    parameters.graphDir = QDir(directory).absolutePath();
    // Holds a reference, so the palette must outlive the graph.
    parameters.extendScriptEngine = [&palette](QScriptEngine* engine) {
        palette.plugin.setupScriptEngine(engine);
    };
}

ActionItem& Graph::add(std::unique_ptr<ActionItem> action)
{
    // Of two actions with the same id, `find` keeps returning the first. The pointer is taken
    // before the move below empties `action`.
    byId.try_emplace(action->getIdx(), action.get());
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
    // Every output feeds one input at most, so a wire closes a cycle exactly when it joins two actions that
    // wires join already.
    const ActionItem* fromSet = joinedSet(from);
    const ActionItem* toSet = joinedSet(to);
    // After A to B and B to C, all three lead to C in `joined`; a wire from C to A finds C at both
    // ends and is refused.
    if (fromSet == toSet)
        return "the wire from " + from.label() + " to " + to.label() + " closes a cycle";
    joined[fromSet] = toSet;
    to.inputs.insert(pin, &from);
    consumers[&from] = &to;
    return {};
}

const ActionItem* Graph::joinedSet(const ActionItem& action)
{
    const ActionItem* set = &action;
    for (auto up = joined.find(set); up != joined.end(); up = joined.find(set))
        set = up->second;
    // Shortens the way for the next look-up.
    for (const ActionItem* each = &action; each != set;)
        each = std::exchange(joined[each], set);
    return set;
}

ActionItem* Graph::find(int id) const
{
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

ActionItem* Graph::consumerOf(const ActionItem& source) const
{
    const auto found = consumers.find(&source);
    return found == consumers.end() ? nullptr : found->second;
}

QVector<ActionItem*> Graph::chainOf(ActionItem& last)
{
    // Depth first, without recursion, which a long chain would take too deep: each action after its sources.
    QVector<ActionItem*> chain;
    std::vector<std::pair<ActionItem*, int>> path{{&last, 0}};
    while (!path.empty()) {
        // Each step holds an action and its next pin. Both references die when `path` grows, so
        // the pin is advanced before the source is pushed.
        auto& [action, pin] = path.back();
        if (pin == action->nInputPins) {
            chain.append(action);
            path.pop_back();
        } else if (ActionItem* source = action->getActionItemOnInPin(pin++)) {
            path.emplace_back(source, 0);
        }
    }
    return chain;
}
