/*
 * Sets up a folder of good, empty, misnamed and wrong-kind files, then runs a table of GIS, SAS
 * and SQLite elements that are each set up to go wrong, and compares the log with one exact
 * expected line per case. The cases share the files and the small input tables built first, so a
 * change to one of these can alter the expected line of several cases. Most cases expect an error;
 * the one that saves a shapefile under a '.gpkg' name expects a warning, so the check at the end
 * searches both log levels.
 */
#include "GisFiles.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

using Messages = GisFiles;

// A message that leaves out the setting, the value, the row, the file or the cause leaves the user guessing.
TEST_F(Messages, NameTheSettingTheValueTheFileAndTheCause)
{
    // A folder with a file's name: the path exists, so a "No such file" message would be wrong for
    // it. The loaders and readers must say that it is a folder, and saveShapeGIS must say so when
    // it cannot delete it to make room for its output.
    QDir().mkdir(path("folder.gpkg"));
    // SQLite opens a file of zero bytes as a database without tables. The expected line therefore
    // reports the missing table gpkg_spatial_ref_sys first, and only then the real cause, that the
    // file is empty.
    writeFile("empty.gpkg", "");
    // Neither a shapefile nor an SQLite database, so the line expected from loadShape ends after
    // the rule about the suffix, with no hint about another reader.
    writeFile("text.csv", "a,b\n1,2\n");
    // A readable GeoPackage whose table of features is called 'layer'. Loading it without a
    // tableName looks for 'tmp_poly' and fails, and the message has to offer 'layer' instead.
    gdalWrite("layer.gpkg", "WKT,n\n\"POINT(1 2)\",1\n");
    // Writes the .shp together with its .shx and .dbf, which the copies below start from.
    gdalWrite("layer.shp", "WKT,n\n\"POINT(1 2)\",1\n");
    // Only the first element spells out std::pair: the loop takes its element type from there, and
    // the bare braces after it convert to that type. UP.SHP has the whole suffix in upper case,
    // while the mix set is right except for mix.SHX. The case for mix.shp expects mix.shx to be
    // missing although mix.SHX is there, so it needs a file system that tells letter case apart.
    for (const auto& [from, to] : {std::pair("layer.shp", "UP.SHP"),
                                   {"layer.shp", "mix.shp"},
                                   {"layer.shx", "mix.SHX"},
                                   {"layer.dbf", "mix.dbf"}})
        QFile::copy(path(from), path(to));
    sqlite3* plain = nullptr;
    // sqlite3_open wants UTF-8. The temporary byte array lives until the end of this statement,
    // which is long enough for the call.
    sqlite3_open(path("plain.sqlite").toUtf8(), &plain);
    // SQLite writes nothing to a new file until something is stored. Without this table the file
    // would stay at zero bytes and give the message for an empty file, not the one for a database
    // that readSQLite can read.
    sqlite3_exec(plain, "CREATE TABLE a(x)", nullptr, nullptr, nullptr);
    // Releases the handle before any case opens the file.
    sqlite3_close(plain);
    // The cases give relative names but the messages show absolute ones, so the expected lines are
    // built from this folder. The file 'a' need not exist, as absolutePath only strips the last
    // part of the path. Several cases rely on absence: nothing here may match none* or
    // ZZ*.sas7bdat, and there must be no subfolder 'no'.
    const QString dir = QFileInfo(path("a")).absolutePath();
    // The end of the message for a value outside 0 to 4, shared by ExpandGIS and saveShapeGIS. The
    // case with outputMode='1' spells out its own list, because 1 and 2 are not accepted there.
    const QString formats = "0 (point), 1 (rectangle), 2 (WKT), 3 (hexadecimal) or 4 (Base64).";
    // Column names first, then the rows. Read as points, the first cell fails and must be
    // recognised as WKT. Both columns matter: the messages about an empty column setting list
    // 'Geometry' and 'Point', so renaming or adding a column changes them.
    const Table wkt{{"Geometry", "Point"}, {{"POINT(4.35 50.85)", "POINT(1 2)"}}};
    // Both cells fail when read with geometryFormat='0'. That makes "no input row had a geometry
    // that could be read" true; one readable row would make that line wrong.
    const Table malformed{{"Geometry"}, {{"a"}, {"POINT(1 2)"}}};
    // Valid for geometryFormat='0', which lets the save cases get past reading and reach the
    // trouble with the file name. ExpandGIS without a format tries it as Base64, and the message
    // then has to suggest format 0.
    const Table point{{"Geometry"}, {{"50.85 4.35"}}};
    // Given to elements that expect hexadecimal or WKT. The messages quote just the first 40
    // characters and then '...', so the text must be longer than 40 characters for those lines to
    // hold.
    const QString blob = base64Of("POINT(1 2)").text();
    // One row per mistake. To add a case, give the element, its inputs and the complete message.
    const struct {
        QString xml;
        // One table for each input pin, in pin order: joinGIS gets two, and elements that take
        // their file name from a setting get none.
        std::vector<Input> inputs;
        // The whole log line, not a fragment. Its hint depends on the settings of the element: for
        // the same WKT cell, ExpandGIS suggests geometryFormat='2', joinGIS suggests
        // geometryA='2', and ClosestPoint and tesselateGIS name no setting.
        QString line;
    } cases[] = {
        {"<ExpandGIS geometryFormat='9'/>",
         {wkt},
         "Error: unsupported geometry type: geometryFormat='9'; ExpandGIS takes " + formats},
        {"<saveShapeGIS fileName='a.shp' geometryFormat='9'/>",
         {wkt},
         "GIS error: geometry not yet supported: geometryFormat='9'; saveShapeGIS takes " + formats},
        {"<saveShapeGIS fileName='a.html' outputMode='1' geometryFormat='2'/>",
         {wkt},
         "Unsupported geometry format (Hex, Base64, Points are the only supported format). geometryFormat='2'; "
         "saveShapeGIS takes 0 (point), 3 (hexadecimal) or 4 (Base64)."},
        {"<ExpandGIS geometryFormat='0'/>",
         {wkt},
         "ExpandGIS BIND error on row 0 (Error format in GPS coordinate: the longitude is not a finite number; "
         "the cell holds 'POINT(4.35 50.85)', which looks like WKT (geometryFormat='2'))"},
        {"<ExpandGIS/>",
         {point},
         "ExpandGIS BIND error on row 0 (Wrong Base64 geometry; the cell holds '50.85 4.35', which looks like "
         "a point (geometryFormat='0'))"},
        {"<ExpandGIS geometryFormat='3'/>",
         {Table{{"Geometry"}, {{blob}}}},
         "ExpandGIS BIND error on row 0 (Wrong Hex geometry; the cell holds '" + blob.left(40) +
             "...', which looks like Base64 (geometryFormat='4'))"},
        {"<ConvertGIS geometryFormat='2' geometryFormatDest='0'/>",
         {Table{{"Geometry"}, {{blob}}}},
         "ConvertGIS BIND error on row 0 (Wrong WKT geometry; the cell holds '" + blob.left(40) +
             "...', which looks like Base64 (geometryFormat='4'))"},
        {"<ClosestPoint geometryFormat='2' geometryCol='Point' pointCol='Geometry'/>",
         {wkt},
         "closestPoint BIND error on row 0 (Error format in GPS coordinate: the longitude is not a finite "
         "number; the cell holds 'POINT(4.35 50.85)', which looks like WKT)"},
        {"<tesselateGIS points='Geometry'/>",
         {wkt},
         "TesselateGIS BIND error on row 0 (Error format in GPS coordinate: the longitude is not a finite "
         "number; the cell holds 'POINT(4.35 50.85)', which looks like WKT)"},
        {"<joinGIS joinColA='Geometry' joinColB='Point' geometryB='2'/>",
         {wkt, wkt},
         "JoinGIS GIS error inserting geometry on row 0 from pin 0 (Error format in GPS coordinate: the "
         "longitude is not a finite number; the cell holds 'POINT(4.35 50.85)', which looks like WKT "
         "(geometryA='2'))."},
        // Every row was malformed: the file's rule is not what went wrong.
        {"<saveShapeGIS fileName='a.shp' geometryFormat='0'/>",
         {malformed},
         "Could not save shp file (it needs points, lines or polygons, all of one type and one SRID; no input "
         "row had a geometry that could be read)"},
        {"<saveShapeGIS fileName='a.gpkg' outputMode='2' geometryFormat='0'/>",
         {malformed},
         "Error(2): cannot write to file 'a.gpkg'. It needs geometries, all of one type and one SRID; no input "
         "row had a geometry that could be read."},
        {"<saveShapeGIS fileName='a.shp' geometryFormat='2'/>",
         {Table{{"Geometry"}, {{"POINT(1 2)"}, {"LINESTRING(0 0,1 1)"}}}},
         "Cannot RecoverGeometryColumn(unsupported geometry type?): its geometries have the types "
         "MULTILINESTRING, MULTIPOINT and the SRIDs 4326"},
        // A column that no setting names.
        {"<ConcaveHull geometryFormat='2'/>",
         {wkt},
         "Error: Cannot find column '' on pin 0. The setting 'partition' is empty. Its columns are 'Geometry' and "
         "'Point'."},
        {"<saveShapeGIS fileName='a.shp' geometryCol=''/>",
         {wkt},
         "Error: Cannot find column '' on pin 0. The setting 'geometryCol' is empty. Its columns are 'Geometry' "
         "and 'Point'."},
        {"<loadGeoPkg mode='1' fileNameCol=''/>",
         {wkt},
         "Could not find the filename column ''. The setting 'fileNameCol' is empty. Its columns are 'Geometry' "
         "and 'Point'."},
        {"<joinGIS/>",
         {wkt, wkt},
         "Error: Cannot find column '' on pin 0. The setting 'joinColA' is empty. Its columns are 'Geometry' and "
         "'Point'."},
        // A name of another kind of file, which the shapefile takes the place of; a folder in the way.
        {"<saveShapeGIS fileName='b.gpkg' geometryFormat='0'/>",
         {point},
         "Warning in SaveShape: outputMode='0' writes a shapefile, '" + dir +
             "/b.shp' and the files beside it, "
             "not '" +
             dir + "/b.gpkg'; outputMode='2' writes a GeoPackage."},
        {"<saveShapeGIS fileName='folder.gpkg' geometryFormat='0'/>",
         {point},
         "Error: cannot delete old '" + dir + "/folder.gpkg'. It is a folder."},
        // Files that are not there, or are folders.
        {"<loadGeoPkg fileName='folder.gpkg'/>",
         {},
         "loadGeoPackage Error(1): could not load file '" + dir + "/folder.gpkg': it is a folder"},
        {"<loadGeoPkg fileName='none.gpkg'/>",
         {},
         "loadGeoPackage Error(1): could not load file '" + dir + "/none.gpkg': No such file or directory"},
        {"<loadGeoPkg fileName='none*.gpkg'/>",
         {},
         "loadGeoPackage Error(1): could not load file '" + dir + "/none*.gpkg': no file in '" + dir +
             "' matches 'none*.gpkg'"},
        {"<loadShape fileName='none*.shp'/>",
         {},
         "loadShapeFile Error(1): could not load file '" + dir + "/none*': cannot open '" + dir +
             "/none*.shp': no file in '" + dir + "' matches 'none*.shp'"},
        {"<loadGeoPkg fileName='no/*.gpkg'/>",
         {},
         "loadGeoPackage Error(1): could not load file '" + dir + "/no/*.gpkg': there is no folder '" + dir +
             "/no'"},
        // Files of another kind, or none.
        {"<loadShape fileName=''/>",
         {},
         "loadShapeFile Error(1): could not load file '': no file is named: "
         "fileName='' is empty"},
        {"<loadGeoPkg fileName=''/>",
         {},
         "loadGeoPackage Error(1): could not load file '': no file is named: "
         "fileName='' is empty"},
        {"<loadGeoPkg mode='1'/>",
         {Table{{"filePath"}, {{""}}}},
         "loadGeoPackage Error(1): could not load file '': no file is named: the column 'filePath' is empty"},
        {"<loadShape fileName='folder.gpkg'/>",
         {},
         "loadShapeFile Error(1): could not load file '" + dir +
             "/folder.gpkg': it is a folder, whose "
             "shapefiles a pattern such as '" +
             dir + "/folder.gpkg/*.shp' reads"},
        {"<loadShape fileName='layer.gpkg'/>",
         {},
         "loadShapeFile Error(1): could not load file '" + dir + "/layer.gpkg': '" + dir +
             "/layer.gpkg' is "
             "not named as a shapefile is: the name of one ends with '.shp', in lower case; it is an SQLite "
             "database, which loadGeoPkg reads if it is a GeoPackage"},
        {"<loadShape fileName='UP.SHP'/>",
         {},
         "loadShapeFile Error(1): could not load file '" + dir + "/UP.SHP': '" + dir +
             "/UP.SHP' is not named "
             "as a shapefile is: the name of one ends with '.shp', in lower case; it is part of a shapefile, "
             "whose files need their suffixes in lower case"},
        {"<loadShape fileName='mix.shp'/>",
         {},
         "loadShapeFile Error(1): could not load file '" + dir + "/mix': cannot open '" + dir +
             "/mix.shx': No "
             "such file or directory; there is '" +
             dir + "/mix.SHX', but letter case counts"},
        {"<loadShape fileName='text.csv'/>",
         {},
         "loadShapeFile Error(1): could not load file '" + dir + "/text.csv': '" + dir +
             "/text.csv' is not "
             "named as a shapefile is: the name of one ends with '.shp', in lower case"},
        {"<loadGeoPkg fileName='layer.shp'/>",
         {},
         "loadGeoPackage Error(1): cannot unpack geopackage file '" + dir +
             "/layer.shp': file is not a "
             "database; it is not a GeoPackage: it is part of a shapefile, which loadShape reads"},
        {"<loadGeoPkg fileName='empty.gpkg'/>",
         {},
         "loadGeoPackage Error(1): cannot unpack geopackage file '" + dir +
             "/empty.gpkg': no such table: "
             "gpkg_spatial_ref_sys; it is not a GeoPackage: it is empty"},
        {"<loadGeoPkg fileName='plain.sqlite'/>",
         {},
         "loadGeoPackage Error(1): cannot unpack geopackage file '" + dir +
             "/plain.sqlite': no such table: "
             "gpkg_spatial_ref_sys; it is not a GeoPackage: it is an SQLite database without the tables of "
             "one, which readSQLite reads"},
        {"<loadGeoPkg fileName='layer.gpkg'/>",
         {},
         "loadGeoPackage Error(3): could not find table 'tmp_poly' inside file '" + dir +
             "/layer.gpkg'. Its "
             "table of features is 'layer'; tableName chooses one."},
        {"<readSAS fileName='ZZ*.sas7bdat'/>",
         {},
         "ERROR: SAS reader: cannot read '" + dir + "/ZZ*.sas7bdat': no file in '" + dir +
             "' matches 'ZZ*.sas7bdat'."},
        {"<readSAS fileName='folder.gpkg'/>",
         {},
         "ERROR: SAS reader: cannot read '" + dir + "/folder.gpkg': it is a folder."},
        {"<readSQLite fileName='folder.gpkg'><sql>select 1</sql></readSQLite>",
         {},
         "Error: cannot open '" + dir + "/folder.gpkg' database. It is a folder."},
        {"<writeSQLite fileName='no/a.db'/>",
         {Table{{"a"}, {{"1"}}}},
         "Error: cannot open sqlite database '" + dir + "/no/a.db'. There is no folder '" + dir + "/no'."},
    };
    // Cases run in table order over the same files.
    for (const auto& [xml, inputs, line] : cases) {
        const RunResult result = run(xml, inputs);
        // Contains needs one entry equal to the expected line, so other messages may stand beside
        // it, but a changed word or a missing full stop fails. EXPECT lets the remaining cases run
        // after a failure, and the XML printed with it tells which case it was.
        EXPECT_THAT(result.at(LogError) + result.at(LogWarning), testing::Contains(line)) << xml;
    }
}

} // namespace
