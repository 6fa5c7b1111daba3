#pragma once

#include "host/ActionItem.h"

#include <memory>

class QuorvelaPluginInterface;

/// The prototypes of a plug-in, in its order.
class Palette {
public:
    explicit Palette(QuorvelaPluginInterface& plugin);

    /// Null when no action has that type name.
    const ActionItem* find(const QString& typeName) const;

    QuorvelaPluginInterface& plugin;
    std::vector<std::unique_ptr<ActionItem>> prototypes;
};
