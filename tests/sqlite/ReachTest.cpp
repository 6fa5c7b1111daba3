#include "common/SqliteGuard.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

namespace {

/// What each name reached, as the measuring program tells it, without the files of the libraries' own; the
/// names whose calls crashed the child, and those that never ended, apart.
struct Measured {
    int functions = 0;
    int modules = 0;
    std::map<QString, QStringList> functionReaches, moduleReaches;
    QStringList crashed, hung;
};

Measured parse(const QString& output)
{
    Measured measured;
    for (const QString& line : output.split('\n')) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.size() == 2 && words[0] == "functions")
            measured.functions = words[1].toInt();
        if (words.size() == 2 && words[0] == "modules")
            measured.modules = words[1].toInt();
        if (words.size() < 3 || (words[0] != "function" && words[0] != "module"))
            continue;
        const QString name = words[1].chopped(1);
        QStringList reaches;
        for (const QString& word : words.mid(2))
            if (word == "crashed" || word == "hung")
                (word == "crashed" ? measured.crashed : measured.hung).append(name.toLower());
            else if (!word.startsWith("data:"))
                reaches.append(word);
        if (!reaches.isEmpty())
            (words[0] == "module" ? measured.moduleReaches : measured.functionReaches)[name] = reaches;
    }
    return measured;
}

/// Measures the kinds at once, each in a program of its own, with the connections' `reach`.
std::vector<Measured> measure(const std::vector<const char*>& kinds, const QString& reach)
{
    std::vector<QTemporaryDir> directories(kinds.size());
    std::vector<std::unique_ptr<QProcess>> programs;
    for (size_t i = 0; i < kinds.size(); ++i) {
        auto& program = *programs.emplace_back(std::make_unique<QProcess>());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start(SQLITE_REACH, {kinds[i], directories[i].path(), reach});
    }
    std::vector<Measured> all;
    for (size_t i = 0; i < kinds.size(); ++i) {
        QProcess& program = *programs[i];
        EXPECT_TRUE(program.waitForFinished(600000));
        EXPECT_EQ(program.exitCode(), 0) << "the measure of " << kinds[i] << " did not run";
        all.push_back(parse(QString::fromUtf8(program.readAllStandardOutput())));
    }
    return all;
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
    {"importwfs", {"file", "network"}},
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
    {"xb_loadxml", {"file", "network"}},
    {"xb_schemavalidate", {"file"}},
    {"xb_storexml", {"write"}},
    {"zipfile_numdbf", {"file"}},
    {"zipfile_numshp", {"file"}},
};
const std::map<QString, QStringList> moduleReaches = {
    {"VirtualDbf", {"file"}},  {"VirtualGeoJSON", {"file"}}, {"VirtualShape", {"file"}},
    {"VirtualText", {"file"}}, {"VirtualXL", {"file"}},
};

/// Those that corrupt the program's memory: they may crash at that call, later or not at all, also under a
/// sanitizer, which sees only some of the bytes that they write. They are refused with the others all the
/// same.
const QStringList corruptingNames = {"curvosityindex", "postgresql_setlasterror", "st_curvosityindex"};

/// The functions, other than those above, whose calls crashed the child: with the arguments that any SQL can
/// give, they crash the program. A geometry with a precision beyond an int, a point cut into pieces of no
/// vertices do.
const QStringList crashingNames = {"asx3d", "geomfromtwkb", "md5totalchecksum", "st_asx3d", "st_subdivide"};

/// The names that crashed, but for those that reach outside, which are refused where these are, and for those
/// that may or may not crash.
QStringList crashedOutsideOf(const Measured& measured, const std::map<QString, QStringList>& reaching)
{
    QStringList names;
    for (const QString& name : measured.crashed)
        if (!reaching.count(name) && !corruptingNames.contains(name))
            names.append(name);
    return names;
}

// Every function and module that a kind of connection offers is called while the calls that open a file,
// load a library, open a connection or reach the network are counted; those that do are the ones that the
// guard names, and so are those that crash.
TEST(Reach, EveryWayOutThatAConnectionOffersIsKnown)
{
    const struct {
        const char* kind;
        std::map<QString, QStringList> functions;
        std::map<QString, QStringList> modules;
        QStringList crashing;
    } kinds[] = {
        // readSQLite without SpatiaLite, the writers and the scripts' class: the graph's own SQL may load an
        // extension.
        {"sqlite", {{"load_extension", {"library"}}}, {}, {}},
        {"spatialite", spatialiteReaches, moduleReaches, crashingNames},
        // The GIS actions' database, with the plug-in's own function; it loads no extension.
        {"gis",
         [] {
             auto reaches = spatialiteReaches;
             reaches.erase("load_extension");
             return reaches;
         }(),
         moduleReaches, crashingNames},
    };
    const std::vector<Measured> all = measure({"sqlite", "spatialite", "gis"}, "own");
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& [kind, functions, modules, crashing] = kinds[i];
        const Measured& measured = all[i];
        SCOPED_TRACE(kind);
        std::printf("%s: %d functions, %d modules; %zu and %zu reach outside, %lld crash\n", kind,
                    measured.functions, measured.modules, measured.functionReaches.size(),
                    measured.moduleReaches.size(), static_cast<long long>(measured.crashed.size()));
        EXPECT_GT(measured.functions, 100);
        EXPECT_EQ(textOf(measured.functionReaches), textOf(functions));
        EXPECT_EQ(textOf(measured.moduleReaches), textOf(modules));
        EXPECT_EQ(crashedOutsideOf(measured, functions).join(' ').toStdString(),
                  crashing.join(' ').toStdString());
        // A call that never ends hides what it would reach after.
        EXPECT_EQ(measured.hung.join(' ').toStdString(), "");
    }
    EXPECT_EQ(reachingNames(ReachingKind::Function).join(' ').toStdString(),
              namesOf(spatialiteReaches).join(' ').toStdString());
    EXPECT_EQ(reachingNames(ReachingKind::Writing).join(' ').toStdString(),
              namesOf(spatialiteReaches, true).join(' ').toStdString());
    EXPECT_EQ(reachingNames(ReachingKind::Module).join(' ').toStdString(),
              namesOf(moduleReaches).join(' ').toStdString());
    // The guard's list holds what corrupts memory too.
    QStringList crashing = crashingNames + corruptingNames;
    crashing.sort();
    EXPECT_EQ(reachingNames(ReachingKind::Crashing).join(' ').toStdString(),
              crashing.join(' ').toStdString());
}

// The same calls where no SQL may reach outside: SQL from the input, and the plug-in's own statements. None
// reaches outside, and none crashes.
TEST(Reach, NoneLeavesAConnectionWhoseSqlMayNot)
{
    const char* const kinds[] = {"sqlite", "spatialite"};
    const std::vector<Measured> all = measure({std::begin(kinds), std::end(kinds)}, "nowhere");
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        EXPECT_GT(all[i].functions, 100);
        EXPECT_EQ(textOf(all[i].functionReaches), "");
        EXPECT_EQ(textOf(all[i].moduleReaches), "");
        EXPECT_EQ((all[i].crashed + all[i].hung).join(' ').toStdString(), "");
    }
}

} // namespace
