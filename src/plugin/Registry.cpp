#include "plugin/Registry.h"

#include "common/ConnectorAction.h"

namespace {

const std::vector<ActionFactory> registry = {};

} // namespace

ActionItem* createPrototype(int index)
{
    return unsigned(index) < registry.size() ? registry[index](XMLNode::emptyNode(), nullptr) : nullptr;
}
