/*
 * Collects a plug-in's prototypes once, at construction, and finds them by exact type name; where
 * two share a name, the lower index wins.
 */
#include "host/Palette.h"

#include "host/QuorvelaPluginInterface.h"

Palette::Palette(QuorvelaPluginInterface& plugin) : plugin(plugin)
{
    while (ActionItem* prototype = plugin.createAction(int(prototypes.size()), 0))
        prototypes.emplace_back(prototype);
}

const ActionItem* Palette::find(const QString& typeName) const
{
    for (const auto& prototype : prototypes)
        if (prototype->getName() == typeName)
            return prototype.get();
    return nullptr;
}
