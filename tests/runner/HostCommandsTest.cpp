/*
 * Runs the host program as a separate process on small graphs and checks its exit code, its
 * standard output and its standard error, often to the byte. A test builds its actions with reader
 * and writer, the fixture wraps them in a graph and writes them to one file in the bench folder,
 * and the host is given that path. The host ends with 0 when it did its work, with 1 when a run or
 * an output failed, and with 2 when it refused the arguments or the graph. The later tests start
 * the host themselves or through a shell, because they need signals, a full device, a terminal or
 * a pipe that nobody reads.
 */
#include "common/SqliteHandles.h"
#include "host/Palette.h"
#include "support/Programs.h"
#include "support/Workbench.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The SQL goes into the XML as it stands, so callers turn a comparison round, as in "100 > i", to
// avoid a bare "<". One arg() call fills all three places, so a % in the SQL, as in
// printf('%050d', i), is not taken for a place to fill.
QString reader(int id, const QString& sql, const QString& file = ":memory:")
{
    return QString("<readSQLite id='%1' fileName='%2'><sql>%3</sql></readSQLite>")
        .arg(QString::number(id), file, sql);
}

QString writer(int id, const QString& file = "out.db")
{
    return QString("<writeSQLite id='%1' fileName='%2' table='t'/>").arg(id).arg(file);
}

struct HostCommands : testing::Test {
    QString graph(const QString& actions, const QString& rest = {})
    {
        return file("<Graph version='3.78'>\n<Actions>" + actions + "</Actions>\n" + rest + "</Graph>");
    }

    // Every call writes the same graph.xml, so a path from an earlier call then leads to the new
    // content. Run the host before building the next graph.
    QString file(const QString& content)
    {
        bench.writeFile("graph.xml", content.toUtf8());
        return bench.path("graph.xml");
    }

    Workbench bench;
};

} // namespace

TEST_F(HostCommands, ListsTheActionsOfTheLoadedLibrary)
{
    QString names;
    // The test loads the palette in its own process and expects the host to give the same names in
    // the same order, one to a line.
    for (const auto& prototype : pluginPalette().prototypes)
        names += prototype->getName() + '\n';
    const ProgramResult result = runHost({"list"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, names);
}

TEST_F(HostCommands, HelpGivesEveryOptionOfTheManual)
{
    QFile manual(DOCS "/host.md");
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QRegularExpression optionRow("^\\| `(--[^`]+)` \\|", QRegularExpression::MultilineOption);
    QStringList options;
    for (auto match = optionRow.globalMatch(manual.readAll()); match.hasNext();)
        options.append(match.next().captured(1));
    // If the pattern stopped matching the manual, the list would be empty and the checks below
    // would pass without checking anything. A new option in the manual's table needs a new count
    // here.
    ASSERT_EQ(options.size(), 6);

    // No graph.xml is written in this test, so the last case also shows that a request for help is
    // answered before the file is opened.
    for (const QStringList& arguments :
         {QStringList{"help"}, {"-h"}, {"--help"}, {"run", "--help"}, {"edit", "graph.xml", "-h"}}) {
        const ProgramResult result = runHost(arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments.join(' ');
        EXPECT_EQ(result.err, "");
        for (const QString& option : options)
            EXPECT_THAT(result.out, Has("  " + option + "  ")) << arguments.join(' ');
    }
}

TEST_F(HostCommands, PrintsRowsAsExactCsv)
{
    SqliteDatabase database;
    openSqlite(database, bench.path("in.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    execSqlite(database.get(),
               "create table t([a\"] text, x real); insert into t values"
               "('é \"😀\",\n', 0.1 + 0.2), ('', 1000000), (null, null), ('1', -1e300), ('\"a\" b\"\"', 2)");

    const ProgramResult result =
        runHost({"run", graph(reader(7, "select * from t", "in.db")), "--print", "7"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // Text is quoted and a quote within it doubled, while numbers stand bare, so the text '1' and
    // a number 1 stay apart. An empty text gives "" and a null gives nothing, so the row of two
    // nulls is a lone comma. The sum 0.1 + 0.2 keeps the 17 digits that it needs to be read back
    // exactly.
    EXPECT_EQ(
        result.out,
        "\"a\"\"\",\"x\"\n\"é \"\"😀\"\",\n\",0.30000000000000004\n\"\",1000000\n,\n\"1\",-1e+300\n\"\"\"a\"\" b\"\"\"\"\",2\n");
}

TEST_F(HostCommands, SaysWhatARunThatGivesNothingDid)
{
    // A result without rows is still a CSV with a header.
    const ProgramResult empty =
        runHost({"run", graph(reader(1, "select 1 as a, 'x' as [b\"] where 0")), "--print", "1"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "\"a\",\"b\"\"\"\n");
    EXPECT_EQ(empty.err, "");

    // Also when the printed action is not the first: each takes the columns of its input, with those that
    // it adds, and hands on no row.
    const QString none = reader(1, "select 'POINT(1 2)' as geometry, 'x' as [b\"] where 0");
    // The column named b" shows in each header that names are quoted like values: it comes out as
    // "b""". In the last case the input has no column c, so not even a header is printed, yet
    // without a row the run still succeeds.
    for (const auto& [action, header] :
         {std::pair{"<ExpandGIS id='2' geometryFormat='2'/>", "\"geometry\",\"b\"\"\"\n"},
          {"<reprojectGIS id='2' geometryFormat='2' newCol='1'/>",
           "\"geometry\",\"b\"\"\",\"ReprojectedGeometry\"\n"},
          {"<writeSQLite id='2' fileName='out.db' table='t'/>", "\"geometry\",\"b\"\"\"\n"},
          {"<saveShapeGIS id='2' geometryFormat='2' fileName='none.shp'/>", "\"geometry\",\"b\"\"\"\n"},
          {"<CreateTable id='2' opMode='0'/>", "\"geometry\",\"b\"\"\"\n"},
          {"<tesselateGIS id='2' points='geometry' geometryName='cell'/>",
           "\"geometry\",\"b\"\"\",\"cell\"\n"},
          {"<ConcaveHull id='2' partition='b&quot;' geometryFormat='2' checkSort='0'/>",
           "\"b\"\"\",\"Geometry\"\n"},
          // No row, so no connection.
          {"<upsertOleDB id='2' oledbName='db' writeAllColumns='1'><table>t</table></upsertOleDB>",
           "\"geometry\",\"b\"\"\",\"OleDB_Status_1\"\n"},
          {"<upsertODBC id='2' odbcname='db'><table>t</table><updateCols><item>b\"</item></updateCols>"
           "</upsertODBC>",
           "\"b\"\"\",\"ODBC_Status_1\"\n"},
          // A setting that the columns do not fit would fail the run at the first row.
          {"<upsertODBC id='2' odbcname='db'><table>t</table><updateCols><item>c</item></updateCols>"
           "</upsertODBC>",
           ""}}) {
        // Both links are called db, so each upsert finds one of its kind. Their driver is {none},
        // so exit code 0 shows that no connection was needed.
        const QString link = "<OleDBLinks><Link name='db' connectionString='Provider=MSDASQL;Driver={none}'/>"
                             "</OleDBLinks><ODBCLinks><Link name='db' connectionString='Driver={none}'/>"
                             "</ODBCLinks>";
        const ProgramResult downstream =
            runHost({"run", graph(none + action, "<Wire from='1' to='2'/>" + link), "--print", "2"});
        EXPECT_EQ(downstream.exitCode, 0) << action << downstream.err;
        EXPECT_EQ(downstream.out, header) << action;
    }

    // joinGIS takes B's columns from its first row, without reading its geometries.
    const QString zones = reader(3, "select 'no geometry read' as area, 'z' as name");
    // In the second case the closing tags are cut off so that "where 0" can be added to the SQL. B
    // then gives no row to take columns from, and the header holds A's columns alone, without name
    // or GISJoinStatus.
    for (const auto& [b, header] :
         {std::pair{zones, "\"geometry\",\"b\"\"\",\"name\",\"GISJoinStatus\"\n"},
          {zones.chopped(QString("</sql></readSQLite>").size()) + " where 0</sql></readSQLite>",
           "\"geometry\",\"b\"\"\"\n"}}) {
        // A enters on pin 0, which a wire means when it names no pin, and B on pin 1. The area
        // text is no geometry, so the join would fail if it tried to read it.
        const ProgramResult joined = runHost(
            {"run",
             graph(none + b +
                       "<joinGIS id='2' joinColA='geometry' geometryA='2' joinColB='area' joinStatus='1'/>",
                   "<Wire from='1' to='2'/><Wire from='3' to='2' pin='1'/>"),
             "--print", "2"});
        EXPECT_EQ(joined.exitCode, 0) << joined.err;
        EXPECT_EQ(joined.out, header);
    }

    const ProgramResult nothing = runHost({"run", graph("")});
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_EQ(nothing.err, "Warning: the graph has no actions, so nothing ran.\n");

    // loadShape reads the file that it names, not its input, unless it is set to.
    const QString points = reader(1, "select 'POINT(1 2)' as geometry, 'p.shp' as filePath");
    // Writes the p.shp that both modes load below, hence the ASSERT: without the file the loop
    // would only repeat this failure.
    ASSERT_EQ(runHost({"run", graph(points + "<saveShapeGIS id='2' geometryFormat='2' fileName='p.shp'/>",
                                    "<Wire from='1' to='2'/>")})
                  .exitCode,
              0);
    // Mode 0 takes the file from the attribute and leaves the input unread, which earns the
    // warning. Mode 1 takes it from the filePath column. Both lead to the same file, so the rows
    // are alike and only the warning differs.
    for (const char* mode : {"0", "1"}) {
        const QString loader =
            QString("<loadShape id='2' mode='%1' fileName='p.shp' charset='UTF-8'/>").arg(mode);
        const ProgramResult loaded =
            runHost({"run", graph(points + loader, "<Wire from='1' to='2'/>"), "--print", "2"});
        EXPECT_EQ(loaded.exitCode, 0) << mode;
        EXPECT_THAT(loaded.out, Has("1,\"p.shp\",")) << mode;
        EXPECT_EQ(loaded.err,
                  *mode == '1' ? ""
                               : "Warning: loadShape #2 read nothing from its input pin 0, so readSQLite #1 "
                                 "did not run: the action does not read that pin as it is set.\n");
    }
}

TEST_F(HostCommands, VariablesComeFromTheCommandLineThenTheGraphThenTheEnvironment)
{
    // The host inherits the environment of the test. All three names are set in it, so A and B
    // show that a nearer source wins, and C that the environment is used when there is no other.
    for (const char* name : {"A", "B", "C"})
        qputenv(name, "env");
    const QString path =
        graph(reader(1, "select 1") + writer(2, "${A}-${B}-${C}-${NONE}"),
              "<Variable name='A' value='graph'/><Variable name='B' value='graph'/><Wire from='1' to='2'/>");
    // A comes from --set, which is split at its first "=", so the value is "x=y". B comes from the
    // graph and C from the environment, and a name without a value stays as written.
    const QString expected = bench.path("x=y-graph-env-${NONE}");

    // The run without writes has to come first: after the second run the file exists and its
    // absence could no longer be checked.
    EXPECT_EQ(runHost({"run", path, "--set", "A=x=y", "--no-writes"}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(expected));
    EXPECT_THAT(runHost({"run", path, "--set", "A=x=y", "--verbose"}).err, Has("CREATE TABLE"));
    EXPECT_TRUE(QFile::exists(expected));
}

TEST_F(HostCommands, NoWritesKeepsTheDatabaseWritersFromTheirFilesButNotSaveShapeGIS)
{
    const QString points = reader(1, "select 'POINT(1 2)' as geometry");
    // The flag says whether the file must exist after a run with --no-writes: the option holds
    // back the database writer, but the shape file is still written.
    const std::tuple<QString, const char*, bool> cases[] = {
        {writer(2), "out.db", false},
        {"<saveShapeGIS id='2' geometryFormat='2' fileName='out.shp'/>", "out.shp", true},
    };
    for (const auto& [written, file, isWritten] : cases) {
        const ProgramResult result =
            runHost({"run", graph(points + written, "<Wire from='1' to='2'/>"), "--no-writes"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(QFile::exists(bench.path(file)), isWritten) << file;
    }
}

TEST_F(HostCommands, EachLineNamesItsActionAndNoValueFromTheEnvironmentShows)
{
    qputenv("HOST_RUN_SECRET", "hunter2");
    const QString missing = reader(1, "select 1", "${HOST_RUN_SECRET}/${db}.db");
    // The whole of standard error is compared, so each line must carry its action once. The value
    // from the environment is shown as asterisks, while ${db}, which has none, stays readable.
    EXPECT_EQ(
        runHost({"run", graph(missing)}).err,
        "readSQLite #1: ${db} has no value (no --set, Variable or environment)\n"
        "readSQLite #1: Error: cannot open '" +
            bench.path("********/${db}.db") +
            "' database. No such file or directory.\n"
            "readSQLite #1: SQLite says: unable to open database file (No such file or directory), file '" +
            bench.path("********/${db}.db") +
            "'\n"
            "quorvela-host: the run failed\n");

    // The SQL log names its action itself, once.
    const QString odbc =
        graph("<readODBC id='4' odbcname='lite'><sql>select '${HOST_RUN_SECRET}' as f</sql></readODBC>",
              "<ODBCLinks><Link name='lite' connectionString='Driver={SQLite3};Database=:memory:'/>"
              "</ODBCLinks>");
    const ProgramResult logged = runHost({"run", odbc, "--verbose", "--print", "4"});
    // Masking is for messages only: the printed row is the result that was asked for and keeps the
    // real value, while the logged SQL hides it.
    EXPECT_EQ(logged.out, "\"f\"\n\"hunter2\"\n");
    EXPECT_EQ(logged.err, "readODBC #4: 1 Columns:\nselect '********' as f\nreadODBC #4: 1 Rows Processed\n");

    // The input has only the column id, so the key idd cannot be found.
    const QString wrongKey =
        "<writeSQLite id='2' fileName='out.db' table='t'><keyCols><item>idd</item></keyCols>"
        "</writeSQLite>";
    const QString refused = graph(reader(1, "select 1 as id") + wrongKey, "<Wire from='1' to='2'/>");
    EXPECT_TRUE(
        runHost({"run", refused}).err.startsWith("writeSQLite #2: Cannot find column 'idd' on pin 0.\n"));
    EXPECT_EQ(runHost({"run", graph(reader(3, ""))}).err,
              "readSQLite #3: ERROR: SQLite SQL statement is empty.\nquorvela-host: the run failed\n");
    // A refusal that names its action already is not named twice.
    EXPECT_EQ(runHost({"run", graph("<readSQLite id='5' mode='4' fileName=':memory:'/>")}).err,
              "ERROR: readSQLite #5: the attribute 'mode' is 4; it must be from 0 to 3.\n"
              "quorvela-host: the run failed\n");
}

TEST_F(HostCommands, SavesWhatItLoaded)
{
    // Spelt exactly as the save writes it, since it is looked for as one piece. The line break in
    // the value must stay &#10;, and ${PW} and ${v} must be saved as names and not as their
    // values.
    const QString settings =
        "<Variable name='v' value='a&#10;b'/>\n"
        "<ODBCLinks attempts='2' seconds='5'>\n"
        "  <Link name='old' dsn='sales' user='me' password='${PW}' wizardProfile='P' sendPassword='1'/>\n"
        "</ODBCLinks>\n"
        "<OleDBLinks attempts='0' seconds='1'>\n"
        "  <Link name='lite' connectionString='Provider=MSDASQL;Database=${v}'/>\n"
        "</OleDBLinks>\n";
    const QString wire = "<Wire from='1' to='2' pin='0'/>\n";
    const ProgramResult saved = runHost({"save", graph(reader(1, "select 1") + writer(2), wire + settings)});
    EXPECT_THAT(saved.out, testing::AllOf(Has(settings), Has(wire), Has("select 1")));
    // Saving a saved graph must change nothing. The first output is already held in memory when
    // file() overwrites the graph that it came from.
    EXPECT_EQ(runHost({"save", file(saved.out)}).out, saved.out);
}

TEST_F(HostCommands, WarnsOfAnAttributeThatTheActionDoesNotHaveAndGoesOn)
{
    const QString path = graph("\n<readSQLite id='1' minVersion='3.34' fileNam='x.db' fileName=':memory:'>"
                               "<sql>select 1</sql></readSQLite>");
    const QString warning = path + ":3:38: readSQLite has no attribute 'fileNam'\n";
    // Nor does Qt say anything of how it starts without a session.
    const QByteArray runtimeDirectory = qgetenv("XDG_RUNTIME_DIR");
    // The host inherits this. Standard error must equal the warning exactly, so a single line from
    // Qt about the missing folder would fail the test.
    qunsetenv("XDG_RUNTIME_DIR");
    for (const QStringList& arguments :
         {QStringList{"run", path}, {"save", path}, {"edit", path, "--screenshot", bench.path("a.png")}}) {
        const ProgramResult result = runHost(arguments);
        EXPECT_EQ(result.exitCode, 0) << arguments[0];
        EXPECT_EQ(result.err, warning) << arguments[0];
    }
    // Put back for the tests that follow in this process. If it was not set before, it stays
    // unset.
    if (!runtimeDirectory.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtimeDirectory);
}

TEST_F(HostCommands, WarnsOfAMisspeltAttributeOfTheGraphItselfOrElementOfAnAction)
{
    // Written out in full because graph() would supply a correct Graph tag.
    const QString path = file(
        "<Graph version='3.78' vresion='3'>\n"
        "<Variable name='out' valeu='x'/>\n"
        "<ODBCLinks attempts='0' secnods='1'>\n"
        "<Link name='pg' conectionString='Driver={SQLite3}'/></ODBCLinks>\n"
        "<Actions>" +
        reader(1, "select 1") +
        "\n<writeSQLite id='2' fileName='out.db' table='t'><keyCol><item>a</item></keyCol>"
        "<updateCols><itme>a</itme></updateCols></writeSQLite></Actions>\n<Wire from='1' to='2' pn='0'/>\n"
        "</Graph>");
    const ProgramResult result = runHost({"save", path});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, path + ":1:23: Graph has no attribute 'vresion'\n" + path +
                              ":2:22: Variable has no attribute 'valeu'\n" + path +
                              ":3:25: ODBCLinks has no attribute 'secnods'\n" + path +
                              ":4:17: Link has no attribute 'conectionString'\n" + path +
                              ":6:49: writeSQLite has no element 'keyCol'\n" + path +
                              ":6:92: updateCols has no element 'itme'\n" + path +
                              ":7:23: Wire has no attribute 'pn'\n");
}

TEST_F(HostCommands, ABadGraphIsRefusedBeforeAnythingRuns)
{
    // Each case gives extra actions, extra text after them and a part of the message. Example of a
    // column: "<Actions>" takes 9 characters, reader 1 takes 71 and writer 2 takes 49, so a third
    // action starts at column 130. The text of its SQL starts 44 further on, at 174, and the "&"
    // after "select '" is at 182.
    const std::tuple<QString, QString, const char*> cases[] = {
        {"\n<writeSQLite>", "", ":3:16: malformed XML"},
        {"\n <nope id='5'/>", "", ":3:2: there is no action named 'nope'"},
        {writer(2), "", "the id 2 is used twice"},
        {"<writeSQLite/>", "", "<writeSQLite> needs the attribute 'id'"},
        {"<writeSQLite id='3' operation='two'/>", "", "operation='two' is not a 32-bit integer"},
        {"", "<Wyre/>", ":3:1: <Wyre> does not belong in <Graph>"},
        {"", "<Wire from='2' to='9'/>", ":3:1: the wire leads to 9, which is no action's id"},
        {writer(3), "<Wire from='2' to='3' pin='1'/>", "writeSQLite #3 has no input pin 1"},
        {writer(3), "<Wire from='1' to='3'/>", "the output of readSQLite #1 already feeds writeSQLite #3"},
        {writer(3), "<Wire from='3' to='2'/>", "input pin 0 of writeSQLite #2 already has a wire"},
        {writer(3) + writer(4), "<Wire from='3' to='4'/><Wire from='4' to='3'/>", "closes a cycle"},
        {writer(3) + writer(4) + writer(5),
         "<Wire from='5' to='3'/><Wire from='4' to='5'/><Wire from='3' to='4'/>",
         "the wire from writeSQLite #3 to writeSQLite #4 closes a cycle"},
        // What XML cannot hold, which `save` would have cut short.
        {reader(3, "select '&#0;'") + reader(4, "select 2"), "",
         ":2:182: malformed XML: '&#0;' stands for U+0000"},
        {reader(3, "select 1 where 1 < 2"), "",
         ":2:191: malformed XML: a '<' that begins no tag: a '<' of a text is "
         "written &lt;, or the text goes inside <![CDATA[ and ]]>"},
    };
    for (const auto& [actions, rest, message] : cases) {
        // The wire from 1 to 2 comes after the wires of the case, so it is the one refused when
        // the case has already used the output of 1 or the input of 2. That is why those messages
        // name it as the second comer.
        const QString path =
            graph(reader(1, "select 1") + writer(2) + actions, rest + "<Wire from='1' to='2'/>");
        // Both commands load the graph in the same way, so save must refuse what run refuses, and
        // print no part of a graph.
        for (const char* command : {"run", "save"}) {
            const ProgramResult result = runHost({command, path});
            EXPECT_EQ(result.exitCode, 2) << message;
            EXPECT_EQ(result.out, "") << message;
            EXPECT_THAT(result.err, testing::AllOf(Has(path + ':'), Has(message)));
        }
    }
    // Every graph above holds writer 2 with a wire into it, so a single run that got as far as its
    // rows would have left this file.
    EXPECT_FALSE(QFile::exists(bench.path("out.db")));
}

TEST_F(HostCommands, BadArgumentsExitWithTwoAndAFailedRunWithOne)
{
    // The graph itself is in order and the error lies in the SQL, so it shows only when the action
    // runs. That makes it the one case with exit code 1.
    const QString path = graph(reader(1, "select nope"));
    const std::tuple<QStringList, int, const char*> cases[] = {
        {{}, 2, "usage:"},
        {{"run"}, 2, "needs a graph file"},
        {{"run", path + ".gone"}, 2, "graph.xml.gone: No such file"},
        {{"run", path, "--set", "x"}, 2, "NAME=VALUE"},
        {{"run", path, "--print"}, 2, "--print needs a value"},
        {{"run", path, "--print", "9"}, 2, "no action has the id 9"},
        {{"save", path, "--verbose"}, 2, "does not take '--verbose'"},
        {{"run", path}, 1, "no such column: nope"},
    };
    for (const auto& [arguments, status, message] : cases) {
        const ProgramResult result = runHost(arguments);
        EXPECT_EQ(result.exitCode, status) << message;
        EXPECT_THAT(result.err, Has(message));
    }
}

TEST_F(HostCommands, ASignalOrAFullOutputEndsAnEndlessRunWithOne)
{
    // The recursion has no condition and so no last row: only a signal or a failed write can end
    // the run.
    const QString endless = "with recursive n(i) as (select 1 union all select i + 1 from n) select i from n";
    const QStringList arguments{"run", graph(reader(1, endless)), "--print", "1"};
    // Here 0 means that no signal is sent. The output then goes to /dev/full, where every write
    // fails for lack of space.
    for (int signal : {SIGINT, SIGTERM, 0}) {
        QProcess host;
        if (signal == 0)
            host.setStandardOutputFile("/dev/full");
        host.start(hostProgram(), arguments);
        if (signal != 0) {
            // The first output shows that the run is under way. A signal sent sooner could arrive
            // before the host handles it, and would simply kill the process.
            ASSERT_TRUE(host.waitForReadyRead());
            kill(pid_t(host.processId()), signal);
        }
        ASSERT_TRUE(host.waitForFinished());
        // The host must catch the signal and leave by itself; a process killed by the signal would
        // be reported as a crash.
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 1);
        EXPECT_THAT(host.readAllStandardError(), Has(signal ? "stopped" : "cannot write to standard output"));
    }
}

TEST_F(HostCommands, EveryCommandSaysWhenItCannotWriteItsOutput)
{
    const QString path = graph(reader(1, "select 1 as a"));
    // These outputs are a few lines long and may sit in a buffer until the end, so a command that
    // does not check its last flush would report success.
    for (const QStringList& arguments :
         {QStringList{"help"}, {"list"}, {"save", path}, {"run", path, "--print", "1"}}) {
        QProcess host;
        host.setStandardOutputFile("/dev/full");
        host.start(hostProgram(), arguments);
        ASSERT_TRUE(host.waitForFinished());
        EXPECT_EQ(host.exitCode(), 1) << arguments[0];
        EXPECT_EQ(host.readAllStandardError(), "quorvela-host: cannot write to standard output\n")
            << arguments[0];
    }
}

TEST_F(HostCommands, OnATerminalTheClockGoesOnWhileNoRowMoves)
{
    // The script works for a while before it gives the SQL of the first row.
    const QString script = "function getSQL(i) { var t = Date.now(); while (2600 > Date.now() - t) {} "
                           "return i == 0 ? 'select 1 as a' : ''; }";
    // The wait is written as "2600 > ..." because a "<" in the script would begin a tag. Lasting
    // 2.6 seconds, it leaves time for the clock to show both 0:01 and 0:02 before there is a row.
    const QString path = graph("<readSQLite id='1' mode='1' fileName=':memory:'><javascript>" + script +
                               "</javascript></readSQLite>");
    const ProgramResult result = runHostOnTerminal({"run", path});
    // In the lines below, "\r" goes back to the start of the line and "\033[K" erases from there
    // to its end, so each new state of the clock replaces the one before.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // A line of the log first erases the progress line.
    for (const char* line : {"\rreadSQLite #1: 0 rows, 0:01\033[K", "\rreadSQLite #1: 0 rows, 0:02\033[K",
                             "\033[K\r\033[KreadSQLite #1: ReadSQLite: About to execute"})
        EXPECT_THAT(result.err, Has(line));
}

namespace {

// No stop reaches into the geometry library, which never returns from this.
const QString caughtInALibrary = "<readSQLite id='1' fileName=':memory:' spatialite='1'><sql>select "
                                 "AsText(ST_SimplifyPreserveTopology(GeomFromText('POLYGON((0 0,1e308 0,"
                                 "1e308 1e308,0 0))'),0.03)) as g</sql></readSQLite>";

} // namespace

TEST_F(HostCommands, RowsPrintedIntoAFileLeaveTheProgressLineStanding)
{
    // A hundred rows spread over a second or more.
    const QString path = graph(reader(1, "with recursive n(i) as (select 1 union all select i + 1 from n "
                                         "where 6000000 > i) select i from n where i % 60000 = 0"));
    const QString rows = bench.path("rows.csv");
    // Only standard output is sent to the file; the progress line still goes to the terminal. The
    // shell passes the program as $0, the graph as $1 and the file as $2, and exec puts the host
    // in its place, so the exit code is the host's own.
    const ProgramResult result = runOnTerminal(
        "/bin/bash", {"-c", "exec \"$0\" run \"$1\" --print 1 > \"$2\"", hostProgram(), path, rows});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Of the numbers up to 6000000, those divisible by 60000 are 100; with the header that makes
    // 101 lines.
    EXPECT_EQ(bench.readFile("rows.csv").count('\n'), 101);
    // Only the end of the run erases the line, not each row.
    EXPECT_THAT(result.err, Has("rows/s\033[K"));
    EXPECT_LE(result.err.count("\033[K\r\033[K"), 1) << result.err;
}

TEST_F(HostCommands, ARunCaughtInALibraryCallEndsWithOneAfterAGracePeriodOrASecondSignal)
{
    const QStringList arguments{"run", graph(caughtInALibrary)};
    // One signal lets the host wait out its grace period before it gives up on the action; a
    // second ends that wait at once.
    for (int count : {1, 2}) {
        QProcess host;
        host.start(hostProgram(), arguments);
        ASSERT_TRUE(host.waitForStarted());
        // Time for the run to get into the library call, which gives no sign from outside that it
        // has begun.
        QThread::msleep(500);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            kill(pid_t(host.processId()), SIGTERM);
            QThread::msleep(100); // else the two would be one pending signal
        }
        // Waits longer than either limit below, so a host that is merely late is reported by its
        // time and not as one that never ended.
        ASSERT_TRUE(host.waitForFinished(10000));
        // With two signals the time includes both pauses of 100 ms, so the host itself has about
        // 800 ms left, too little for it to have sat out the grace period.
        EXPECT_LT(timer.elapsed(), count == 1 ? 5000 : 1000);
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 1);
        EXPECT_THAT(host.readAllStandardError(), Has("stopped, without waiting for the running action"));
    }
}

TEST_F(HostCommands, OnATerminalTheEndWithoutWaitingErasesTheProgressLineFirst)
{
    // The shell starts the host in the background to learn its process id. After 1.5 seconds the
    // progress line shows 0:01, then two signals follow 0.2 seconds apart. The final wait hands on
    // the exit code of the host, which would otherwise be lost.
    const ProgramResult result = runOnTerminal(
        "/bin/bash", {"-c", "\"$0\" run \"$1\" & sleep 1.5; kill -TERM $!; sleep 0.2; kill -TERM $!; wait $!",
                      hostProgram(), graph(caughtInALibrary)});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, Has("0:01\033[K\r\033[Kquorvela-host: stopped, without waiting"));
}

TEST_F(HostCommands, ASignalAfterTheRunEndsAWaitForAFullOutput)
{
    // The rows are more than a pipe holds, and the last of them wait in the buffer for the end of the run.
    const QString rows = "with recursive n(i) as (select 1 union all select i + 1 from n where 100 > i) "
                         "select printf('%050d', i) as i from n";
    // Kept in named variables because argv below holds pointers into them.
    const QByteArray graphFile = QFile::encodeName(graph(reader(1, rows)));
    const QByteArray program = QFile::encodeName(hostProgram());
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    // Each row is 50 digits, two quotes and a line end, 53 bytes, so the hundred rows come to 5300
    // bytes and cannot all fit in a pipe of 4096.
    ASSERT_GT(fcntl(output[1], F_SETPIPE_SZ, 4096), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Spawned by hand because QProcess would read the pipe while waiting, and the output would
    // then never be full.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {program.constData(), "run", graphFile.constData(), "--print", "1", nullptr};
    pid_t host = 0;
    ASSERT_EQ(posix_spawn(&host, program.constData(), &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    // Nobody reads: the run ends, and the host waits to write the last rows.
    QThread::msleep(1500);
    // The test still holds the reading end open without reading. If it were closed, the host's
    // write would fail at once and there would be no wait to interrupt.
    kill(host, SIGTERM);
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    bool ended = false;
    // Asks without blocking and gives up after 5 seconds, so a host that ignores the signal fails
    // this test and does not hang all of them.
    while (!(ended = waitpid(host, &status, WNOHANG) == host) && timer.elapsed() < 5000)
        QThread::msleep(20);
    if (!ended) {
        // A host that is still there is killed and then waited for, so that no process is left
        // behind.
        kill(host, SIGKILL);
        waitpid(host, &status, 0);
    }
    close(output[0]);
    EXPECT_TRUE(ended);
    // The host must have ended through its own exit with 1. Death by the signal would also set
    // ended, but not WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
}
