/*
 * Checks that looking up the columns an action offers leaves files and databases as they were. The
 * first test opens the column chooser after many actions and compares the directory and a
 * PostgreSQL table with snapshots taken beforehand. The second makes SQLite files whose view and
 * generated column call a file-writing function, and expects an error instead of the file, both in
 * the chooser and in a real run.
 */
#include "common/SqlText.h"
#include "common/SqliteHandles.h"
#include "gis/Spatialite.h"
#include "support/Answers.h"
#include "support/Databases.h"

#include <QDirIterator>

namespace {

// Takes a snapshot of the bench's directory, from name to content. It does not descend into
// folders, but lists them with an empty content, so a file written to new/b.db would still show up
// as the entry new.
QMap<QString, QByteArray> filesOf(const Workbench& bench)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator entries(bench.directory.path(), QDir::AllEntries | QDir::NoDotAndDotDot);
         entries.hasNext();) {
        const QFileInfo entry(entries.next());
        files.insert(entry.fileName(), entry.isFile() ? bench.readFile(entry.fileName()) : "");
    }
    return files;
}

/// What the chooser offers after an action: its columns, or "?" when the action was not run.
QString columnsAfter(Workbench& bench, const QString& xml)
{
    // Feeds every input pin; the id,Geometry in the expected columns comes from here.
    const Table points{{"id:K", "Geometry"}, {{1, "POINT(1 2)"}}};
    ActionItem& source = bench.add(xml);
    for (int pin = 0; pin < source.nInputPins; ++pin)
        bench.graph.connect(bench.graph.add(std::make_unique<TableSource>(points, &bench.parameters)), source,
                            pin);

    // Stays empty if the dialog does not appear, which matches none of the expected values.
    QString offered;
    Answers answers;
    // The answer must be queued before selectColumn is called, because that call opens the dialog
    // which the answer reads and closes.
    answers.next([&](const WidgetDriver& dialog) {
        offered = dialog.shown("lblProblem").contains("not run") ? "?" : dialog.shown("lwColumns");
        dialog.press("Cancel");
    });
    bool ok = false;
    MainUI::selectColumn(nullptr, &bench.graph, QString(), 0, &bench.addAfter(source, "<writeSQLite/>"), &ok);
    return offered;
}

TEST(SideEffects, FindingColumnsWritesNoFileAndChangesNoDatabase)
{
    // Words alone do not keep a statement from being run: a select with the alias drop and a
    // comment holding delete( still yields its column. A select that calls an exporting function
    // does not, although it begins like a harmless one.
    const std::pair<const char*, QString> cases[] = {
        {"<readSQLite fileName='a.db'><sql>select * from t</sql></readSQLite>", "n"},
        {"<readSQLite fileName='a.db'><sql>vacuum into 'b.db'</sql></readSQLite>", "?"},
        {"<readSQLite fileName='a.db' spatialite='1'><sql>select AsText(MakePoint(n, 2)) as \"drop\" from t "
         "-- delete(</sql></readSQLite>",
         "drop"},
        {"<readSQLite fileName='a.db' spatialite='1'><sql>select ExportGeoJSON2('t', 'n', 'b.json')</sql></readSQLite>",
         "?"},
        {"<readSQLite fileName='a.db'><sql>select 'x'; drop table t</sql></readSQLite>", "?"},
        {"<readSQLite fileName='new.db' openMode='3'><sql>select 1</sql></readSQLite>", "?"},
        {"<readSQLite fileName='a.db' mode='1'><sql>select 1</sql></readSQLite>", "?"},
        {"<writeSQLite fileName='a.db' table='t'/>", "id,Geometry"},
        {"<writeSQLite fileName='new/b.db' table='t' createDir='1'/>", "id,Geometry"},
        {"<readODBC odbcname='db'><sql>select id from city</sql></readODBC>", "id"},
        {"<readODBC odbcname='db'><sql>${purge}</sql></readODBC>", "?"},
        {"<upsertODBC odbcname='db' writeAllColumns='1'><table>city</table><SQLInit>${purge}</SQLInit></upsertODBC>",
         "id,Geometry,ODBC_Status_1"},
        {"<CreateTable odbcName='db' tableName='city' includeDropStatement='1' opMode='2'/>", "id,Geometry"},
        {"<CreateTable odbcName='db' tableName='city' includeDropStatement='1' opMode='4'/>", "mySQL"},
        {"<CreateTable odbcName='db' opMode='3'/>", "?"},
        {"<CreateTable odbcName='db'><JavaScript>mine()</JavaScript></CreateTable>", "?"},
        {"<readOleDB2 job='2'/>", "?"},
        {"<saveShapeGIS fileName='a.shp' geometryFormat='2'/>", "?"},
        {"<ExpandGIS geometryFormat='2'/>", "id,Geometry"},
        {"<ConcaveHull userInsert='1'/>", "?"},
        {"<joinGIS userQuery='1'/>", "?"},
    };
    TestDatabase db(Engine::PostgreSQL);
    db.execute("create table city as select 7 as id");
    Workbench bench;
    db.addLink(bench);
    // The statement shows itself as a delete only once the variable has been put in.
    bench.parameters.variables = {{"purge", "delete from city"}};
    // Makes a.db with the table t and its column n, which the readSQLite cases select from.
    ASSERT_TRUE(bench.run("<writeSQLite fileName='a.db' table='t'/>", {Table{{"n"}, {{"1"}}}}).succeeded());

    // Both snapshots are taken after the preparation and before the first lookup, so any
    // difference comes from the cases.
    const auto files = filesOf(bench);
    const Table city = db.query("select * from city");
    for (const auto& [xml, columns] : cases) {
        SCOPED_TRACE(xml);
        EXPECT_EQ(columnsAfter(bench, xml), columns) << bench.logged.errors();
        // Compared inside EXPECT_TRUE, so a failure does not print whole database files.
        EXPECT_TRUE(filesOf(bench) == files);
        EXPECT_EQ(db.query("select * from city"), city);
    }
}

TEST(SideEffects, FindingColumnsRunsNoFunctionThatTheFileCallsOfItself)
{
    // With this, SpatiaLite offers functions that write files.
    qputenv("SPATIALITE_SECURITY", "relaxed");
    Workbench bench;
    // The file's existence is the proof that the function was called.
    const QString made = bench.path("made.bin");
    const QString create = "CREATE TABLE t(a BLOB); INSERT INTO t VALUES (x'01'); "
                           "CREATE VIEW v AS SELECT BlobToFile(a, " +
                           sqlLiteral(made) +
                           ") AS w FROM t; "
                           "CREATE TABLE g(a BLOB, b AS (BlobToFile(a, " +
                           sqlLiteral(made) +
                           "))); "
                           "INSERT INTO g(a) VALUES (x'01')";
    // A connection without the plug-in's guard, as another program makes such files.
    ASSERT_TRUE(isSpatialiteAvailable());
    // Both files get the same view and table: a.db is opened directly, other.db is attached to it
    // as o.
    for (const char* file : {"a.db", "other.db"}) {
        sqlite3* handle = nullptr;
        sqlite3_open(bench.path(file).toUtf8().constData(), &handle);
        const SqliteDatabase database(handle);
        const SpatialiteCache cache = registerSpatialite(handle);
        ASSERT_EQ(sqlite3_exec(handle, create.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(handle);
    }
    // Writing the generated column has called the function already.
    ASSERT_TRUE(QFile::remove(made));

    const QString attach = "<attach><db f='other.db' a='o'/></attach>";
    // The view and the generated column, each in the main file and in the attached one.
    for (const char* sql : {"select * from v", "select * from g", "select * from o.v", "select b from o.g"}) {
        SCOPED_TRACE(sql);
        const QString reader =
            QString("<readSQLite fileName='a.db' spatialite='1'><sql>%1</sql>%2</readSQLite>")
                .arg(sql, attach);
        // The columns do not matter here, only the logged error and the absence of the file.
        columnsAfter(bench, reader);
        EXPECT_THAT(bench.logged.errors(), Has("which reaches outside the connection"));
        EXPECT_FALSE(QFile::exists(made));
        // Nor does a run that the user asks for: the function is the file's, not the graph's.
        EXPECT_THAT(bench.run(reader).errors(), Has("which reaches outside the connection"));
        EXPECT_FALSE(QFile::exists(made));
    }
    // The environment belongs to the process, so the setting would otherwise reach later tests.
    qunsetenv("SPATIALITE_SECURITY");
}

} // namespace
