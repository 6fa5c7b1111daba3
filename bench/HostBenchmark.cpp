// The host's own work on large files: a graph loaded and saved, and a setting read, each against the bare
// library doing the same on the same file.

#include "Benchmark.h"

#include "common/Settings.h"
#include "host/GraphFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <pugixml.hpp>

#include <sstream>

namespace {

/// readSQLite, then writeSQLite after writeSQLite, each fed by the one before.
QString chain(int length)
{
    // A chain of 3 has a reader with id 1, writers with ids 2 and 3, and the wires 1 to 2 and 2 to
    // 3. A length of 1 gives the reader alone, without wires.
    QString actions = "<readSQLite id='1' fileName=':memory:'><sql>select 1</sql></readSQLite>\n";
    QString wires;
    for (int id = 2; id <= length; ++id) {
        actions += QString("<writeSQLite id='%1' fileName='out.db' table='t'/>\n").arg(id);
        wires += QString("<Wire from='%1' to='%2'/>\n").arg(id - 1).arg(id);
    }
    return "<Graph version='3.78'>\n<Actions>\n" + actions + "</Actions>\n" + wires + "</Graph>\n";
}

/// One action, with that many attributes that it does not have.
QString unknownAttributes(int count)
{
    // The number is part of each name, since an XML element may not have the same attribute twice.
    QString attributes;
    for (int i = 0; i < count; ++i)
        attributes += QString(" unknown%1='%1'").arg(i);
    return "<Graph version='3.78'>\n<Actions>\n<readSQLite id='1'" + attributes +
           "><sql>select 1</sql></readSQLite>\n</Actions>\n</Graph>\n";
}

void loadAndSave(const QString& path, bool hasWarnings)
{
    QString problem;
    const std::unique_ptr<Graph> graph = loadGraph(path, pluginPalette(), &problem);
    // Warnings must be there exactly when they are expected. The unknown attributes have to be
    // noticed, or the timed work would not be the work meant, and the chain has to load without
    // any.
    require(graph && graph->warnings.isEmpty() != hasWarnings, problem);
    require(saveGraph(*graph).endsWith("</Graph>\n"), "saved no graph");
}

void pugixmlLoadAndSave(const QString& path)
{
    pugi::xml_document document;
    require(bool(document.load_file(qPrintable(path))), "pugixml cannot read " + path);
    // Saved to memory, so that the disk takes no part in the time of saving.
    std::ostringstream out;
    document.save(out);
    require(!out.str().empty(), "pugixml saved nothing");
}

void saving(const Workbench& bench, const QString& name, const QString& graph, bool hasWarnings)
{
    bench.writeFile("graph.xml", graph.toUtf8());
    const QString path = bench.path("graph.xml");
    report({.name = name,
            .times = compare([&] { loadAndSave(path, hasWarnings); }, [&] { pugixmlLoadAndSave(path); },
                             {.count = 3, .clock = Clock::Wall})});
}

// Each kind of graph comes in two sizes, one twice the other, so that a time that grows faster
// than the file shows in the table.
const Benchmark save("host save", [] {
    const Workbench bench;
    saving(bench, "save, a chain of 10,000 actions, against pugixml", chain(10000), false);
    saving(bench, "save, a chain of 20,000 actions, against pugixml", chain(20000), false);
    saving(bench, "save, 100,000 unknown attributes, against pugixml", unknownAttributes(100000), true);
    saving(bench, "save, 200,000 unknown attributes, against pugixml", unknownAttributes(200000), true);
});

const Benchmark settings("host settings", [] {
    const QString path = pluginSettings().fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (const int lines : {150000, 300000}) {
        QByteArray content;
        for (int i = 0; i < lines; ++i)
            content += "; a comment, as a person may have written many\n";
        // The setting comes last, behind all the comments. Its comma matters: QSettings takes an
        // unquoted comma as the separator of a list, so the bare loop asks only for a valid value,
        // while settingText() must give the text whole.
        content += "LantiroAdminPassword=pa,ss\n";
        QFile file(path);
        require(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(),
                "cannot write " + path);
        // Closed before the first reading, so that the content has left the buffer.
        file.close();
        // The store reads a file again only when its time has changed.
        int round = 0;
        // Runs before each loop of both kinds, ten times for the five rounds. Adding a growing
        // number of seconds gives each run a later time than the one before, even when several
        // fall within the same second.
        const Work touch = [&] {
            QFile touched(path);
            // Append mode keeps the content, which opening for writing alone would cut off.
            touched.open(QIODevice::Append);
            touched.setFileTime(QDateTime::currentDateTime().addSecs(++round),
                                QFileDevice::FileModificationTime);
        };
        const QString name =
            QString("a setting after %1 lines, against QSettings").arg(QLocale::c().toString(lines));
        report({.name = name,
                .times = compare(
                    [] { require(settingText("LantiroAdminPassword") == "pa,ss", "wrong text"); },
                    [] { require(pluginSettings().value("LantiroAdminPassword").isValid(), "no value"); },
                    {.count = 5, .clock = Clock::Wall, .setUp = touch})});
    }
    QFile::remove(path);
});

} // namespace
