#include "common/SqliteGuard.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <map>

namespace {

/// What each name reached, as the measuring program tells it, without the files of the libraries' own and
/// without calls that crashed or never ended, which reached nothing that was seen.
struct Measured {
    int functions = 0;
    int modules = 0;
    std::map<QString, QStringList> functionReaches, moduleReaches;
};

Measured measure(const QString& kind, const QString& reach)
{
    QTemporaryDir directory;
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(SQLITE_REACH, {kind, directory.path(), reach});
    EXPECT_TRUE(program.waitForFinished(600000));
    EXPECT_EQ(program.exitCode(), 0) << "the measure of " << kind.toStdString() << " did not run";
    Measured measured;
    for (const QString& line : QString::fromUtf8(program.readAllStandardOutput()).split('\n')) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.size() == 2 && words[0] == "functions")
            measured.functions = words[1].toInt();
        if (words.size() == 2 && words[0] == "modules")
            measured.modules = words[1].toInt();
        if (words.size() < 3 || (words[0] != "function" && words[0] != "module"))
            continue;
        QStringList reaches;
        for (const QString& word : words.mid(2))
            if (!word.startsWith("data:") && word != "crashed" && word != "hung")
                reaches.append(word);
        if (!reaches.isEmpty())
            (words[0] == "module" ? measured.moduleReaches : measured.functionReaches)[words[1].chopped(1)] =
                reaches;
    }
    return measured;
}

/// "name: what what", a line each, for a readable difference.
std::string textOf(const std::map<QString, QStringList>& reaches)
{
    QString text;
    for (const auto& [name, what] : reaches)
        text += name + ": " + what.join(' ') + '\n';
    return text.toStdString();
}

QStringList namesOf(const std::map<QString, QStringList>& reaches, bool onlyWriting = false)
{
    QStringList names;
    for (const auto& [name, what] : reaches)
        // A connection of its own that runs the SQL it is given is not read-only.
        if (!onlyWriting || what.contains("write") || (what.contains("connection") && what.contains("sql")))
            names.append(name.toLower());
    return names;
}

/// The measure of SQLite with SpatiaLite, with SPATIALITE_SECURITY=relaxed, which offers the most. A new
/// library version that adds a name that reaches outside, or makes one reach another way, fails here:
/// `reachingNames` must then take it in.
const std::map<QString, QStringList> spatialiteReaches = {
    {"blobfromfile", {"file"}},
    {"blobtofile", {"write"}},
    {"eval", {"sql"}},
    {"exportdbf", {"write"}},
    {"exportdxf", {"write"}},
    {"exportgeojson", {"write"}},
    {"exportgeojson2", {"write"}},
    {"exportkml", {"write"}},
    {"exportshp", {"write"}},
    {"importdbf", {"file"}},
    {"importdxf", {"file"}},
    {"importdxffromdir", {"file"}},
    {"importgeojson", {"file"}},
    {"importshp", {"file"}},
    {"importwfs", {"file"}},
    {"importxls", {"file"}},
    {"importzipdbf", {"file"}},
    {"importzipshp", {"file"}},
    {"load_extension", {"library"}},
    {"proj_guesssridfromshp", {"file"}},
    {"proj_guesssridfromzipshp", {"file"}},
    {"proj_setdatabasepath", {"connection", "file"}},
    {"sqlproc_execute", {"connection", "sql"}},
    {"sqlproc_executeloop", {"connection", "sql"}},
    {"sqlproc_fromfile", {"file"}},
    {"sqlproc_setlogfile", {"write"}},
    {"storedproc_execute", {"connection", "sql"}},
    {"storedproc_executeloop", {"connection", "sql"}},
    {"xb_loadxml", {"file"}},
    {"xb_schemavalidate", {"file"}},
    {"xb_storexml", {"write"}},
    {"zipfile_numdbf", {"file"}},
    {"zipfile_numshp", {"file"}},
};
const std::map<QString, QStringList> moduleReaches = {
    {"VirtualDbf", {"file"}},  {"VirtualGeoJSON", {"file"}}, {"VirtualShape", {"file"}},
    {"VirtualText", {"file"}}, {"VirtualXL", {"file"}},
};

// Every function and module that a kind of connection offers is called while the calls that open a file,
// load a library or open a connection are counted; those that do are the ones that the guard names.
TEST(Reach, EveryWayOutThatAConnectionOffersIsKnown)
{
    const struct {
        const char* kind;
        std::map<QString, QStringList> functions;
        std::map<QString, QStringList> modules;
    } kinds[] = {
        // readSQLite without SpatiaLite, the writers and the scripts' class: the graph's own SQL may load an
        // extension.
        {"sqlite", {{"load_extension", {"library"}}}, {}},
        {"spatialite", spatialiteReaches, moduleReaches},
        // The GIS actions' database, with the plug-in's own function; it loads no extension.
        {"gis",
         [] {
             auto reaches = spatialiteReaches;
             reaches.erase("load_extension");
             return reaches;
         }(),
         moduleReaches},
    };
    for (const auto& [kind, functions, modules] : kinds) {
        SCOPED_TRACE(kind);
        const Measured measured = measure(kind, "own");
        std::printf("%s: %d functions, %d modules; %zu and %zu reach outside\n", kind, measured.functions,
                    measured.modules, measured.functionReaches.size(), measured.moduleReaches.size());
        EXPECT_GT(measured.functions, 100);
        EXPECT_EQ(textOf(measured.functionReaches), textOf(functions));
        EXPECT_EQ(textOf(measured.moduleReaches), textOf(modules));
    }
    EXPECT_EQ(reachingNames(ReachingKind::Function).join(' ').toStdString(),
              namesOf(spatialiteReaches).join(' ').toStdString());
    EXPECT_EQ(reachingNames(ReachingKind::Writing).join(' ').toStdString(),
              namesOf(spatialiteReaches, true).join(' ').toStdString());
    EXPECT_EQ(reachingNames(ReachingKind::Module).join(' ').toStdString(),
              namesOf(moduleReaches).join(' ').toStdString());
}

// The same calls where no SQL may reach outside: SQL from the input, and the plug-in's own statements.
TEST(Reach, NoneLeavesAConnectionWhoseSqlMayNot)
{
    for (const char* kind : {"sqlite", "spatialite"}) {
        SCOPED_TRACE(kind);
        const Measured measured = measure(kind, "nowhere");
        EXPECT_GT(measured.functions, 100);
        EXPECT_EQ(textOf(measured.functionReaches), "");
        EXPECT_EQ(textOf(measured.moduleReaches), "");
    }
}

} // namespace
