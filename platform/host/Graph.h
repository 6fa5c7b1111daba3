#pragma once

#include "host/ActionItem.h"

#include <memory>
#include <unordered_map>

class Palette;

/// Actions, the wires between them, and their settings.
class Graph {
public:
    /// An empty graph whose relative file names start at `directory`.
    Graph(const Palette& palette, const QString& directory);

    ActionItem& add(std::unique_ptr<ActionItem> action);
    /// Returns what is wrong with the wire, or nothing when it was laid.
    QString connect(ActionItem& from, ActionItem& to, int pin);

    /// Null when no action has that id.
    ActionItem* find(int id) const;
    /// The action that `source` feeds, or null.
    ActionItem* consumerOf(const ActionItem& source) const;
    /// The action and all that feed it, each after its sources.
    static QVector<ActionItem*> chainOf(ActionItem& last);

    const Palette& palette;
    GlobalParameters parameters;
    std::vector<std::unique_ptr<ActionItem>> actions;
    /// What is odd in the file it was read from, but does not stop it: "file:line:column: what".
    QStringList warnings;

private:
    /// The set of actions that wires join, named by one of them; an action that stands alone is its own.
    const ActionItem* joinedSet(const ActionItem& action);

    // So that what a wire or a look-up costs does not grow with the actions before it.
    std::unordered_map<int, ActionItem*> byId;
    std::unordered_map<const ActionItem*, ActionItem*> consumers;
    std::unordered_map<const ActionItem*, const ActionItem*> joined;
};
