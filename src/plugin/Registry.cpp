#include "plugin/Registry.h"

#include "common/ConnectorAction.h"
#include "odbc/ActionCreateTable.h"
#include "odbc/ActionReadODBC.h"
#include "odbc/ActionUpsertODBC.h"
#include "sqlite/ActionReadSQLite.h"
#include "sqlite/ActionWriteSQLite.h"

namespace {

const std::vector<ActionFactory> registry = {
    makeAction<ActionReadODBC>,   makeAction<ActionCreateTable>, makeAction<ActionUpsertODBC>,
    makeAction<ActionReadSQLite>, makeAction<ActionWriteSQLite>,
};

} // namespace

ActionItem* createPrototype(int index)
{
    return unsigned(index) < registry.size() ? registry[index](XMLNode::emptyNode(), nullptr) : nullptr;
}
