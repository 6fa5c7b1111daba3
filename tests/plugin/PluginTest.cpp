/*
 * Checks the plug-in as a host meets it, through the exported functions and the plug-in interface.
 * One test follows the life of the shared instance and probes its interface, the other walks the
 * prototypes by index and compares their names and tags. The instance belongs to the whole
 * process, so each test takes it over and deletes it at its end, and the next one starts with a
 * new instance.
 */
#include "plugin/MyQuorvelaDBPlugins.h"
#include "support/Workbench.h"

#include <QPointer>

TEST(Plugin, HasOneInstanceUntilItIsDeleted)
{
    // A QPointer turns null when its object is deleted, so first does not dangle afterwards.
    const QPointer<QObject> first = qt_plugin_instance();
    EXPECT_EQ(qt_plugin_instance(), first);
    delete first;

    const std::unique_ptr<QObject> second(qt_plugin_instance());
    auto* plugin = qobject_cast<QuorvelaPluginInterface*>(second.get());
    ASSERT_TRUE(plugin);
    // The class name and the interface identifier must both lead to the interface's address; the
    // plug-in's own class name leads to that of the QObject.
    for (const char* name : {"QuorvelaPluginInterface", "QuorvelaPluginInterface/1.0"})
        EXPECT_EQ(second->qt_metacast(name), plugin) << name;
    EXPECT_EQ(second->qt_metacast("MyQuorvelaDBPlugins"), second.get());
    EXPECT_EQ(plugin->version(), 3.78);
    // In a Qt menu text a doubled ampersand shows as a single one.
    EXPECT_STREQ(plugin->configMenuText(), "Configure Lantiro && UwAmp");
    EXPECT_EQ(plugin->handleXMLNode(XMLNode::parseString("<readSQLite/>")), 0);
    const std::unique_ptr<ActionItem> prototype(plugin->createAction(0, ~0u));
    ASSERT_TRUE(prototype);
    EXPECT_EQ(prototype->getName(), "readODBC");
    // Indexes run from 0 to 21; the nearest ones outside, -1 and 22, give null.
    EXPECT_EQ(plugin->createAction(-1, 0), nullptr);
    EXPECT_EQ(plugin->createAction(22, 0), nullptr);
    EXPECT_THAT(
        qt_plugin_query_verification_data(),
        testing::StartsWith("pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=4.8.7\ndebug=false\nbuildkey="));
}

TEST(Plugin, EachPrototypeHasItsTags)
{
    const QStringList common{"Common"}, uncommon{"Uncommon"}, gis{"360_GIS"}, host{};
    const std::pair<const char*, QStringList> prototypes[] = {
        {"readODBC", common},
        {"readOleDB2", common},
        {"readOleDB", common},
        {"readSAS", uncommon},
        {"CreateTable", host},
        {"upsertODBC", host},
        {"upsertOleDB", common},
        {"ExportToLantiro", host},
        {"readSQLite", common},
        {"writeSQLite", host},
        {"joinGIS", {"360_GIS", "100_Join Tables"}},
        {"loadShape", gis},
        {"saveShapeGIS", gis},
        {"ConcaveHull", gis},
        {"SimplifyGIS", gis},
        {"GeometryInfo", gis},
        {"ExpandGIS", gis},
        {"reprojectGIS", gis},
        {"tesselateGIS", gis},
        {"ConvertGIS", gis},
        {"loadGeoPkg", uncommon},
        {"ClosestPoint", gis},
    };
    const std::unique_ptr<QObject> instance(qt_plugin_instance());
    auto* plugin = qobject_cast<QuorvelaPluginInterface*>(instance.get());
    // The index is the position in the palette, so the list above must keep that order.
    for (int i = 0; i < int(std::size(prototypes)); ++i) {
        const std::unique_ptr<ActionItem> prototype(plugin->createAction(i, 0));
        EXPECT_EQ(prototype->getName(), prototypes[i].first);
        EXPECT_EQ(prototype->getTags(), prototypes[i].second) << prototypes[i].first;
    }
}
