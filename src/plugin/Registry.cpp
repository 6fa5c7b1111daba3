/*
 * Maps a palette index to a new action through a fixed table of factories. The position in the
 * table is the only link between an index and its class.
 */
#include "plugin/Registry.h"

#include "common/ConnectorAction.h"
#include "gis/ActionClosestPoint.h"
#include "gis/ActionConcaveHull.h"
#include "gis/ActionConvertGIS.h"
#include "gis/ActionExpandGIS.h"
#include "gis/ActionJoinGIS.h"
#include "gis/ActionLoadGeoPkg.h"
#include "gis/ActionLoadShape.h"
#include "gis/ActionReprojectGIS.h"
#include "gis/ActionSaveShape.h"
#include "gis/ActionShapeInfo.h"
#include "gis/ActionSimplifyGIS.h"
#include "gis/ActionTesselateGIS.h"
#include "odbc/ActionCreateTable.h"
#include "odbc/ActionReadODBC.h"
#include "odbc/ActionUpsertODBC.h"
#include "oledb/ActionOleDB.h"
#include "oledb/ActionReadSAS.h"
#include "oledb/ActionUpsertOleDB.h"
#include "sqlite/ActionReadSQLite.h"
#include "sqlite/ActionWriteSQLite.h"
#include "sqlite/lantiro/ActionExportToLantiro.h"

namespace {

// The order is the numbering: index 0 is `ActionReadODBC`, 8 is `ActionReadSQLite` and 21, the
// last, is `ActionClosestPoint`. An entry inserted in the middle shifts the index of all that
// follow.
const std::vector<ActionFactory> registry = {
    makeAction<ActionReadODBC>,     makeAction<ActionOleDB2>,          makeAction<ActionOleDB>,
    makeAction<ActionReadSAS>,      makeAction<ActionCreateTable>,     makeAction<ActionUpsertODBC>,
    makeAction<ActionUpsertOleDB>,  makeAction<ActionExportToLantiro>, makeAction<ActionReadSQLite>,
    makeAction<ActionWriteSQLite>,  makeAction<ActionJoinGIS>,         makeAction<ActionLoadShape>,
    makeAction<ActionSaveShape>,    makeAction<ActionConcaveHull>,     makeAction<ActionSimplifyGIS>,
    makeAction<ActionShapeInfo>,    makeAction<ActionExpandGIS>,       makeAction<ActionReprojectGIS>,
    makeAction<ActionTesselateGIS>, makeAction<ActionConvertGIS>,      makeAction<ActionLoadGeoPkg>,
    makeAction<ActionClosestPoint>,
};

} // namespace

ActionItem* createPrototype(int index)
{
    // The cast lets one comparison reject both ends, since -1 becomes 4294967295. A prototype is
    // built from an empty node and null parameters, so the constructor of each listed action has
    // to cope with both.
    return unsigned(index) < registry.size() ? registry[index](XMLNode::emptyNode(), nullptr) : nullptr;
}
