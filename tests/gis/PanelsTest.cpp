/*
 * Drives the settings panels of the GIS actions as a user would and checks what they show, what
 * they save into the action's XML and what they start. Most of it is tables: a row gives an
 * action, a widget, what it shows at first, what is done to it and the text expected in the saved
 * XML. The other tests cover hidden and disabled widgets, the column chooser and the buttons that
 * start programs, for which fake programs record their arguments.
 */
#include "support/FakePrograms.h"
#include "support/PanelDriver.h"

#include "common/Settings.h"

namespace {

// Entries of the format lists by their text. Rows that use these fail when the wording in the
// panel changes, while rows with "#1" depend on the order of the entries.
const char* const base64 = "Geometry data in BASE64 format";
const char* const wkt = "Geometry data in WKT format";

} // namespace

// The position in a list is not the value saved: ExpandGIS saves 1 for entry #1, while SimplifyGIS
// saves 3 for it and ClosestPoint 2 for #0, as their lists begin with WKT. A saved format that the
// list lacks, such as 0 in SimplifyGIS, shows as empty.
TEST(GisPanels, RowOperators)
{
    // Some widgets act on more than one attribute: asking ClosestPoint for the position also saves
    // computeDist='1', and switching precise off removes computePos. A leading "!" means that the
    // text must not be in the saved XML. Rows that start with extra attributes, such as
    // setOrigin='1' for leSRIDOrigin, do so because the widget is disabled without them.
    checkPanels({
        {"<ExpandGIS/>", "pbCol", "Geometry", "b", "geometryCol='b'", "P"},
        {"<ExpandGIS/>", "cmbGeometryFormat", base64, "#1", "geometryFormat='1'", "P"},
        {"<ExpandGIS distance='2'/>", "leDistance", "2", "-3", "distance='-3'", "P"},
        {"<ExpandGIS/>", "leNSegment", "5", "8", "quadrantsegments='8'", "P"},
        {"<ExpandGIS/>", "cbDebug", "off", "click", "debug='1'", "D"},
        {"<SimplifyGIS geometryFormat='0'/>", "cmbGeometryFormat", "", "#1", "geometryFormat='3'", "P"},
        {"<SimplifyGIS/>", "leTolerance", "0.03", "1", "tolerance='1'", "P"},
        {"<SimplifyGIS/>", "cbTopology", "off", "click", "preserveTopology='1'", "P"},
        {"<ConvertGIS/>", "pbCol", "Geometry", "c", "geometryCol='c'", "P"},
        {"<ConvertGIS/>", "cmbGeometryFormat", base64, wkt, "geometryFormat='2'", "P"},
        {"<ConvertGIS geometryFormatDest='2'/>", "cmbGeometryFormatDest", wkt, "#3", "Dest='3'", "P"},
        {"<ConvertGIS geometryFormatDest='2'/>", "cbForce2D", "on", "click", "force2D='0'", "P"},
        {"<ConvertGIS geometryFormat='2'/>", "leSRID", "4326", "3857", "SRID='3857'", "P"},
        {"<reprojectGIS/>", "cbSetOrigin", "off", "click", "setOrigin='1'", "P"},
        {"<reprojectGIS setOrigin='1'/>", "leSRIDOrigin", "4326", "1", "SRIDOriginal='1'", "P"},
        {"<reprojectGIS/>", "leSRIDDestination", "4326", "2", "SRIDDestination='2'", "P"},
        {"<reprojectGIS/>", "cbNewCol", "off", "click", "newCol='1'", "P"},
        {"<reprojectGIS/>", "leColName", "ReprojectedGeometry", "g", "colName='g'", "P"},
        {"<ClosestPoint/>", "pbColPoint", "Point", "a", "pointCol='a'", "P"},
        {"<ClosestPoint/>", "pbColLine", "Geometry", "b", "geometryCol='b'", "P"},
        {"<ClosestPoint/>", "pbColFlag", "", "c", "flagCol='c'", "P"},
        {"<ClosestPoint/>", "cmbGeometryFormat", base64, "#0", "geometryFormat='2'", "P"},
        {"<ClosestPoint/>", "cbDistance", "off", "click", "computeDist='1'", "P"},
        {"<ClosestPoint/>", "cbPosition", "off", "click", "computeDist='1' computePos='1'", "P"},
        {"<ClosestPoint computePos='1' precise='1'/>", "cbPrecise", "on", "click", "!computePos", "P"},
        {"<ClosestPoint/>", "lePrefix", "", "p_", "prefix='p_'", "P"},
        {"<ClosestPoint/>", "leSRID", "4326", "", "SRID=''", "P"},
        {"<GeometryInfo/>", "pbCol", "Geometry", "a", " col='a'", "P"},
        {"<GeometryInfo/>", "cbDetailed", "off", "click", "detailedInfo='1'", "P"},
    });
}

// These actions need their whole input before they give a result, and most of their attributes
// belong to one side of a join or to one mode, which is why some rows start from a mode other than
// the default.
TEST(GisPanels, WholeInputActions)
{
    // Mode 1 matches where B contains A.
    const char* const insideB = "A is contained inside the interior or the boundary of B (covers)";
    const char* const insideA = "B is contained inside the interior or the boundary of A (covers)";
    // A list of columns is saved as one item element per name, in the order chosen, so "y,z"
    // becomes two items. The line break in userSQL is written as &#10; because an XML parser turns
    // a plain one inside an attribute into a blank.
    checkPanels({
        {"<ConcaveHull/>", "rbUnion", "off", "click", "mode='1'", "P"},
        {"<ConcaveHull/>", "pbPartition", "", "a", "partition='a'", "P"},
        {"<ConcaveHull mode='2'/>", "leFactor", "10", "3", "factor='3'", "P"},
        {"<ConcaveHull mode='2'/>", "cbAllowHoles", "off", "click", "allowHoles='1'", "P"},
        {"<ConcaveHull/>", "cbCheckSort", "on", "click", "checkSort='0'", "P"},
        {"<ConcaveHull/>", "cmbInsert", "Auto", "Defined below:", "userInsert='1'", "P"},
        {"<ConcaveHull/>", "leInsert", "", "i", "userInsertSQL='i'", "P"},
        {"<ConcaveHull/>", "cmbMakeGeometry", "Auto", "#1", "userMakeGeom='1'", "P"},
        {"<ConcaveHull/>", "leMakeGeometry", "", "m", "userMakeGeomSQL='m'", "P"},
        {"<joinGIS/>", "rbLeftJoin", "off", "click", "joinType='0'", "P"},
        {"<joinGIS mode='1'/>", "cmbMatchAlgo", insideB, insideA, "mode='2'", "P"},
        {"<joinGIS/>", "pbJoin", "", "a", "joinColA='a'", "P"},
        {"<joinGIS/>", "pbJoinB", "", "x", "joinColB='x'", "P"},
        {"<joinGIS/>", "pbJoinNominal", "", "b", "nominalA='b'", "P"},
        {"<joinGIS/>", "pbJoinNominalB", "", "y", "nominalB='y'", "P"},
        {"<joinGIS geometryA='2'/>", "cmbGeometryFormat", wkt, "#1", "geometryA='1'", "P"},
        {"<joinGIS/>", "cmbGeometryFormatB", base64, "#1", "geometryB='1'", "P"},
        {"<joinGIS/>", "lePrefix", "", "a_", "prefixA='a_'", "P"},
        {"<joinGIS/>", "lePrefixB", "", "b_", "prefixB='b_'", "P"},
        {"<joinGIS/>", "rbProcessSelectedColumns", "off", "click", "outputAllColumns='0'", "P"},
        {"<joinGIS/>", "pbColumnSelectionList", "", "y,z", "<item>y</item><item>z</item>", "P"},
        {"<joinGIS/>", "cbJoinStatus", "off", "click", "joinStatus='1'", "P"},
        {"<joinGIS/>", "cbIgnoreErrorB", "off", "click", "ignoreErrorOnB='1'", "D"},
        {"<joinGIS/>", "cmbComputationMode", "Accurate", "#1", "accurate='0'", "P"},
        {"<joinGIS/>", "leInsert", "", "i", "userInsertSQL='i'", "P"},
        {"<joinGIS/>", "cmbSQL", "Auto", "#1", "userQuery='1'", "P"},
        {"<joinGIS userSQL='a&#10;b'/>", "pteSQL", "a\nb", "q", "userSQL='q'", "P"},
        {"<tesselateGIS/>", "pbCol", "Points", "a", "points='a'", "P"},
        {"<tesselateGIS/>", "leName", "Geometry", "g", "geometryName='g'", "P"},
        {"<tesselateGIS/>", "cbLimit", "on", "click", "limited='0'", "P"},
        {"<tesselateGIS/>", "leRadius", "0.1", "2", "radius='2'", "P"},
        {"<tesselateGIS/>", "leSRID", "4326", "1", "srid='1'", "P"},
        {"<tesselateGIS/>", "leNVertices", "30", "4", "ncircle='4'", "P"},
    });
}

TEST(GisPanels, Files)
{
    // The choosers for file, charset and SRID columns apply when the file names come from the
    // input pin, and the choices of number conversion are hidden by default, so both attributes
    // are set beforehand.
    const char* const fromInput = "<loadShape mode='1' castModeInt='1'/>";
    // Choosing another output also changes the file name: a.shp becomes a.html, but A.SHP becomes
    // A.SHP.gpkg, as the ending in capitals is kept and the new one added. Picking the default
    // Double removes castModeInt instead of saving it. The function at the end writes an empty
    // towns.shp, which the browse row of loadShape then picks.
    checkPanels(
        {
            {"<loadShape/>", "cmbFileName", "Constant Filename:", "From input pin", " mode='1'", "P"},
            {"<loadShape fileName='a.shp'/>", "leFilename", "a.shp", "*.shp", "fileName='*.shp'", "P"},
            {"<loadShape/>", "pbBrowse", "Browse", "file:towns.shp", "fileName='towns.shp'", "P"},
            {"<loadShape/>", "cmbCharset", "CP1252", "KOI8-R", "charset='KOI8-R'", "P"},
            // Chosen, the default wins over the .cpg files, and is kept.
            {"<loadShape charset='UTF-8'/>", "cmbCharset", "UTF-8", "CP1252", "charset='CP1252'", "P"},
            {"<loadShape/>", "leSRID", "4326", "31370", "SRID='31370'", "P"},
            {"<loadShape/>", "cbReproject", "on", "click", "reprojection='0'", "P"},
            {fromInput, "pbFile", "filePath", "a", "fileNameCol='a'", "P"},
            {fromInput, "rbVariableEncoding", "off", "click", "encodingMode='1'", "P"},
            {fromInput, "pbCharset", "charset", "b", "charsetCol='b'", "P"},
            {fromInput, "rbVariableSrid", "off", "click", "sridMode='1'", "P"},
            {fromInput, "pbSRID", "srid", "c", "SRIDCol='c'", "P"},
            {fromInput, "rb1", "off", "click", "castFromInt1='1'", "P"},
            {fromInput, "rb6", "off", "click", "castFromInt2='0'", "P"},
            {fromInput, "rb7", "off", "click", "castFromInt3='1'", "P"},
            {fromInput, "rb11", "off", "click", "castFromInt4='2'", "P"},
            {fromInput, "rbDoubleTo0", "off", "click", "castToReal='2'", "P"},
            {"<loadGeoPkg castModeInt='1'/>", "cmbFromInt", "Key", "Double", "!castModeInt", "P"},
            {"<loadGeoPkg/>", "leTableName", "tmp_poly", "t", "tableName='t'", "P"},
            {"<loadGeoPkg/>", "cbReproject", "off", "click", "reprojection='1'", "P"},
            {"<loadGeoPkg/>", "cbOutputFilenames", "off", "click", "outputFileNames='1'", "P"},
            {"<loadGeoPkg/>", "cbAllowError", "off", "click", "allowError='1'", "P"},
            {"<loadGeoPkg/>", "cmbGeometry", "Extract in Base64", "#1", "blobMode='1'", "P"},
            {"<saveShapeGIS/>", "pbBrowse", "Browse", "file:new.shp", "fileName='new.shp'", "D"},
            {"<saveShapeGIS fileName='a.shp'/>", "cmbOutput", "Shape (.shp)", "#1", "'a.html' outputMode='1'",
             "DI"},
            {"<saveShapeGIS fileName='A.SHP'/>", "cmbOutput", "Shape (.shp)", "#2", "'A.SHP.gpkg'", "DI"},
            {"<saveShapeGIS/>", "pbCol", "Geometry", "a", "geometryCol='a'", "D"},
            {"<saveShapeGIS/>", "rbProcessSelectedColumns", "off", "click", "outputAllColumns='0'", "D"},
            {"<saveShapeGIS/>", "pbColumnSelectionList", "", "b", "<item>b</item>", "D"},
            {"<saveShapeGIS/>", "cmbCharset", "utf-8", "CP1252", "charset='CP1252'", "D"},
            {"<saveShapeGIS geometryFormat='0'/>", "leSRID", "4326", "1", "SRID='1'", "D"},
            {"<saveShapeGIS/>", "cbCreateDir", "off", "click", "createDir='1'", "D"},
            {"<saveShapeGIS outputMode='2'/>", "leTableName", "tmp_poly", "t", "tableName='t'", "D"},
            {"<saveShapeGIS/>", "leMakeGeometry", "", "m", "userMakeGeomSQL='m'", "D"},
        },
        [](Workbench& bench) { bench.writeFile("towns.shp", ""); });
}

// Hidden and disabled are tested apart: a hidden widget has no place in this setup at all, while a
// disabled one stays in view and waits for another setting.
TEST(GisPanels, WidgetsThatDoNotApplyAreHiddenOrDisabled)
{
    // Several rows are the other side of the tables above. There leSRID of ConvertGIS is edited
    // with geometryFormat='2' and leTableName of saveShapeGIS with outputMode='2'; here, without
    // those attributes, both are disabled. Similarly, tesselateGIS offers the radius until
    // limited='0' takes it away.
    const std::tuple<const char*, QStringList, QStringList> cases[] = {
        {"<ExpandGIS/>", {"pbWKT"}, {"cbErrMgt"}},
        {"<ConvertGIS/>", {"pbWKT", "pbWKT2", "cbForce2D"}, {"leSRID"}},
        {"<reprojectGIS/>", {}, {"leSRIDOrigin"}},
        {"<ClosestPoint/>", {"pbWKT"}, {"cbDebug", "cbErrMgt"}},
        {"<ConcaveHull/>", {}, {"groupBoxConcave"}},
        {"<joinGIS geometryB='2'/>", {"pbWKT"}, {}},
        {"<tesselateGIS limited='0'/>", {}, {"leRadius"}},
        {"<loadShape/>", {"pbFile", "pbCharset", "rbConstantSrid", "groupBoxInt", "lePrefix"}, {}},
        {"<loadShape mode='1'/>", {"leFilename", "pbBrowse", "pbView"}, {}},
        {"<saveShapeGIS/>", {"pbWKT"}, {"leSRID", "leTableName"}},
    };
    for (const auto& [xml, hidden, disabled] : cases) {
        // Each case gets a bench of its own, so no action left from an earlier one can affect what
        // the panel shows.
        Workbench bench;
        const PanelDriver panel(bench, xml);
        for (const QString& name : hidden)
            EXPECT_FALSE(panel.isVisible(name)) << xml << name;
        for (const QString& name : disabled)
            EXPECT_FALSE(panel.isEnabled(name)) << xml << name;
    }
}

// A column chooser runs the actions upstream of its own to learn their columns.
TEST(GisPanels, TheErrorManagementRowLinesUpWithTheFieldAboveIt)
{
    // Each pair names the field whose left edge the error management row has to share; for the
    // last two this is the SRID field.
    const std::pair<const char*, const char*> cases[] = {
        {"<ExpandGIS/>", "leNSegment"}, {"<SimplifyGIS/>", "leTolerance"}, {"<ConcaveHull/>", "pbPartition"},
        {"<ClosestPoint/>", "leSRID"},  {"<saveShapeGIS/>", "leSRID"},
    };
    for (const auto& [xml, above] : cases) {
        Workbench bench;
        const PanelDriver panel(bench, xml);
        // The two widgets may have different parents, so their own x values cannot be compared.
        // Mapping both to the panel's window puts them on one scale.
        const auto left = [&](const char* name) {
            return panel.find(name).mapTo(&panel.window, QPoint()).x();
        };
        panel.find("cbErrMgt").window()->grab(); // lays out the tab that holds it
        EXPECT_EQ(left("cbErrMgt"), left(above)) << xml;
    }
}

// Learning the columns means running the action, so anything that might write has to report side
// effects, or opening a chooser could change files or data.
TEST(GisPanels, OnlyWhatMayWriteIsNotRunForItsColumns)
{
    Workbench bench;
    for (const char* xml : {"<loadShape/>", "<loadGeoPkg/>", "<tesselateGIS/>", "<ExpandGIS/>", "<joinGIS/>"})
        EXPECT_FALSE(bench.add(xml).hasSideEffects()) << xml;
    // joinGIS and ConcaveHull are in this list only with SQL written by the user, since such a
    // statement can do anything; plain joinGIS is in the list above.
    for (const char* xml : {"<saveShapeGIS/>", "<joinGIS userQuery='1'/>", "<ConcaveHull userInsert='1'/>"})
        EXPECT_TRUE(bench.add(xml).hasSideEffects()) << xml;
}

TEST(GisPanels, AColumnChooserRunsAnSqliteReaderThatOnlyComputesGeometries)
{
    Workbench bench;
    // The query is harmless but awkward to recognise as such. It calls functions, gives a column a
    // quoted name with a blank in it, and ends in a comment with an open parenthesis that looks
    // like another call. The database in memory means that no file is needed.
    ActionItem& reader = bench.add(
        "<readSQLite fileName=':memory:' spatialite='1'><sql>SELECT AsBinary(MakePoint(4, 5, 4326)) AS geom, "
        "ST_GeomFromText('POINT(4 5)', 4326) AS \"the point\" -- not a call( of anything</sql></readSQLite>");
    PanelDriver panel(bench, bench.addAfter(reader, "<ExpandGIS/>"));
    // The answer is queued before the click, because the chooser opens during the click and has to
    // find its answer waiting. No problem shown and both names listed mean that the reader was
    // really run.
    panel.answers.next([](const WidgetDriver& chooser) {
        EXPECT_FALSE(chooser.isVisible("lblProblem")) << chooser.shown("lblProblem");
        EXPECT_EQ(chooser.shown("lwColumns"), "geom,the point");
        chooser.choose("lwColumns", "the point");
        chooser.screenshots("column-chooser-of-a-reader");
        chooser.press();
    });
    panel.click("pbCol");
    // The name has to come back whole, blank included, both on the button and in the saved
    // attribute.
    EXPECT_EQ(panel.shown("pbCol"), "the point");
    EXPECT_THAT(panel.saved(), Has("geometryCol='the point'"));
    panel.screenshots("expand-gis-fed-by-a-reader");
}

// A file name has to reach the program as one argument, unchanged, whatever characters it holds.
TEST(GisPanels, ButtonsStartTheirProgramsWithWholeArguments)
{
    Workbench bench;
    FakePrograms programs;
    // The programs are put in place before the panels are built, because a button can depend on
    // whether its program is found at that moment.
    programs.add("ShpView");
    programs.add("spatialite-gui");

    // The blank and the semicolon would split the name if it went through a command line; the
    // expected list has exactly one entry.
    PanelDriver(bench, "<loadShape fileName='a b;c.shp'/>").click("pbView");
    EXPECT_EQ(programs.takeArguments("ShpView"), QStringList{bench.path("a b;c.shp")});
    // None of these has a file name, so the program has to start with an empty list and not with
    // one empty argument.
    for (const char* xml : {"<joinGIS/>", "<ExpandGIS/>", "<loadShape/>", "<loadGeoPkg/>"}) {
        const PanelDriver panel(bench, xml);
        // The button has a different object name in the panel of joinGIS.
        panel.click(panel.action.getName() == "joinGIS" ? "pbRunSpatialiteGUI" : "pbRunSpatialite");
        EXPECT_EQ(programs.takeArguments("spatialite-gui"), QStringList()) << xml;
    }

    // The dollar sign would be taken for a variable by a shell, so it shows whether the name is
    // passed on as it stands.
    const PanelDriver saver(bench, "<saveShapeGIS fileName='$out.shp'/>");
    // Entry 1 is the HTML output, which renames the file to $out.html. The page is opened as a
    // local URL and not by a program of its own, so it appears in opened.
    saver.choose("cmbOutput", 1);
    saver.click("pbView");
    EXPECT_EQ(programs.opened, QList{QUrl::fromLocalFile(bench.path("$out.html"))});
    // The same panel goes on from HTML to GeoPackage, so the ending is replaced a second time and
    // the view button has to change both its label and what it starts.
    saver.choose("cmbOutput", 2);
    EXPECT_EQ(saver.shown("pbView"), "  View .gpkg file  ");
    saver.click("pbView");
    EXPECT_EQ(programs.takeArguments("spatialite-gui"), QStringList{bench.path("$out.gpkg")});
}

TEST(GisPanels, JoinGisOffersTheSpatialiteGuiOnlyWhereItIs)
{
    Workbench bench;
    const FakePrograms programs;
    qputenv("PATH", programs.directory.path().toUtf8()); // without the system's programs
    // Nothing has been added to the directory yet, so the program cannot be found on the path.
    EXPECT_FALSE(PanelDriver(bench, "<joinGIS/>").isEnabled("pbRunSpatialiteGUI"));
    programs.add("spatialite-gui");
    // A new panel is built for this check, so the test says nothing of a panel that was already
    // open when the program appeared.
    EXPECT_TRUE(PanelDriver(bench, "<joinGIS/>").isEnabled("pbRunSpatialiteGUI"));
}

TEST(GisPanels, TheWktDesignerNeedsItsAddress)
{
    Workbench bench;
    const FakePrograms programs;
    PanelDriver panel(bench, "<ConcaveHull/>");
    panel.click("pbWKT");
    // The message has to name the setting, so that the user knows what to fill in.
    EXPECT_THAT(panel.answers.takeMessages(), Has("GIS/wktDesignerUrl"));

    pluginSettings().setValue("GIS/wktDesignerUrl", "https://maps.example/wkt.html");
    panel.click("pbWKT");
    // The setting is removed right after the click, before the check, so that it does not stay
    // behind for tests that expect no address.
    pluginSettings().remove("GIS");
    // The list holds exactly one address, which also shows that the first click, made without the
    // setting, opened nothing.
    EXPECT_EQ(programs.opened, QList{QUrl("https://maps.example/wkt.html")});
}
