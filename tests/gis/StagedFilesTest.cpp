#include "gis/files/StagedFiles.h"

#include "support/Workbench.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(StagedFiles, PutsAllInPlaceOrNone)
{
    Workbench bench;
    bench.writeFile("a.shp", "old shp");
    bench.writeFile("a.prj", "old prj");
    const QString shp = bench.path("a.shp");
    const QString prj = bench.path("a.prj");
    const QString shx = bench.path("a.shx");
    const auto stage = [&](const StagedFiles& staged, const QString& target) {
        QFile file(staged.path(target));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("new") == 3);
    };
    bool isOld = true;
    GlobalParameters run;
    run.runningState = RunningState::Running;
    {
        // A target outside the folder cannot take its new form, so the other keeps its old one.
        const StagedFiles staged(shp);
        ASSERT_EQ(staged.problem(), "");
        const QString elsewhere = bench.path("missing/a.dbf");
        stage(staged, shp);
        stage(staged, elsewhere);
        EXPECT_EQ(staged.replace({shp, prj, elsewhere}, isOld, run), elsewhere);
        EXPECT_FALSE(isOld);
        EXPECT_EQ(staged.reason(), "No such file or directory");
        EXPECT_EQ(bench.readFile("a.shp") + bench.readFile("a.prj"), "old shpold prj");
    }
    {
        const StagedFiles staged(shp);
        stage(staged, shp);
        stage(staged, shx);
        // A stop leaves the old files.
        run.stop();
        EXPECT_EQ(staged.replace({shp, prj, shx}, isOld, run), "");
        EXPECT_EQ(bench.readFile("a.shp") + bench.readFile("a.prj"), "old shpold prj");
        run.runningState = RunningState::Running;
        EXPECT_EQ(staged.replace({shp, prj, shx}, isOld, run), "");
    }
    EXPECT_EQ(QDir(bench.path("")).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.shp", "a.shx"}));
    EXPECT_EQ(bench.readFile("a.shp") + bench.readFile("a.shx"), "newnew");
}

TEST(StagedFiles, TargetsMayHaveTheNamesOfTheFoldersOwnFiles)
{
    Workbench bench;
    const QStringList names{"journal", "owner", "old-0", "new"};
    QStringList targets;
    for (const QString& name : names) {
        bench.writeFile(name, "old");
        targets << bench.path(name);
    }
    GlobalParameters run;
    run.runningState = RunningState::Running;
    const StagedFiles staged(targets[0]);
    for (const QString& target : targets) {
        QFile file(staged.path(target));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("new") == 3);
    }
    bool isOld = false;
    EXPECT_EQ(staged.replace(targets, isOld, run), "");
    for (const QString& name : names)
        EXPECT_EQ(bench.readFile(name), "new") << name.toStdString();
}

TEST(StagedFiles, TheRoomOfAFileIsTriedOnlyInAFile)
{
    Workbench bench;
    bench.writeFile("a.shp", "old");
    EXPECT_EQ(whyFileCannotGrow(bench.path("a.shp")), "");
    EXPECT_EQ(bench.readFile("a.shp"), "old");

    // What reads a pipe would take the trial's bytes for the page.
    const QByteArray pipe = bench.path("page.html").toLocal8Bit();
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    const int reader = open(pipe.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(whyFileCannotGrow(bench.path("page.html")), "");
    char byte = 0;
    EXPECT_EQ(read(reader, &byte, 1), 0);
    close(reader);
}

} // namespace

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/file.h>
#include <sys/inotify.h>

namespace {

/// The folder that a replacement of a.shp, a.dbf and a.shx (old) by a.shp, a.dbf and a.prj (new) leaves when
/// its process ends after `renames` of its renames, then after `undone` of those of an undo.
struct HalfReplaced {
    struct Move {
        const char* target;
        const char* old;
        const char* fresh;
    };
    static constexpr Move moves[] = {{"a.shp", "old-0", "a.shp"},
                                     {"a.dbf", "old-1", "a.dbf"},
                                     {"a.shx", "old-2", ""},
                                     {"a.prj", "", "a.prj"}};

    /// Each rename in turn, as (from, to), paths from the bench's folder.
    static std::vector<std::pair<QString, QString>> forward()
    {
        std::vector<std::pair<QString, QString>> renames;
        for (const Move& m : moves)
            if (*m.old)
                renames.emplace_back(m.target, QString(folder) + '/' + m.old);
        for (const Move& m : moves)
            if (*m.fresh)
                renames.emplace_back(QString(folder) + '/' + m.fresh, m.target);
        return renames;
    }

    static constexpr char folder[] = ".staged-abcdef";

    HalfReplaced(Workbench& bench, int renames, int undone) : bench(bench)
    {
        QDir(bench.path("")).mkpath(folder);
        bench.writeFile(QString(folder) + "/owner", "");
        QJsonArray journal;
        for (const Move& m : moves) {
            journal.append(QJsonObject{{"target", bench.path(m.target)}, {"old", m.old}, {"new", m.fresh}});
            if (*m.old)
                bench.writeFile(m.target, "old");
            if (*m.fresh)
                bench.writeFile(QString(folder) + '/' + m.fresh, "new");
        }
        bench.writeFile(QString(folder) + "/journal", QJsonDocument(journal).toJson());
        const auto done = forward();
        for (int i = 0; i < renames; ++i)
            rename(done[i]);
        // An undo takes the placed new files back first, then brings the old ones back, last moves first.
        std::vector<std::pair<QString, QString>> back;
        for (int i = renames - 1; i >= 0; --i)
            if (done[i].first.startsWith(folder))
                back.emplace_back(done[i].second, done[i].first);
        for (int i = renames - 1; i >= 0; --i)
            if (!done[i].first.startsWith(folder))
                back.emplace_back(done[i].second, done[i].first);
        for (int i = 0; i < undone && i < int(back.size()); ++i)
            rename(back[i]);
    }

    void rename(const std::pair<QString, QString>& move) const
    {
        ASSERT_TRUE(QFile::rename(bench.path(move.first), bench.path(move.second)))
            << move.first.toStdString();
    }

    /// "old", "new", or what the bench's folder holds when it is neither set whole.
    QString set() const
    {
        const QStringList names =
            QDir(bench.path("")).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList contents;
        for (const QString& name : names)
            contents << name + '=' + (QFileInfo(bench.path(name)).isDir() ? "folder" : bench.readFile(name));
        const QString found = contents.join(' ');
        return found == "a.dbf=old a.shp=old a.shx=old"   ? "old"
               : found == "a.dbf=new a.prj=new a.shp=new" ? "new"
                                                          : found;
    }

    Workbench& bench;
};

TEST(StagedFiles, ASetThatAnEndedProcessLeftHalfReplacedIsMadeWhole)
{
    const int renames = int(HalfReplaced::forward().size());
    for (int done = 0; done <= renames; ++done) {
        for (int undone = 0; undone <= (done < renames ? done : 0); ++undone) {
            Workbench bench;
            const HalfReplaced half(bench, done, undone);
            StagedFiles::recover(bench.path("a.shp"));
            EXPECT_EQ(half.set(), done == renames ? "new" : "old")
                << done << " renames, " << undone << " undone";
        }
    }
}

TEST(StagedFiles, OnlyTheFoldersOfEndedProcessesAreTouched)
{
    Workbench bench;
    const HalfReplaced half(bench, 2, 0);
    // Its owner lives: it holds the lock.
    const int owner = open(bench.path(".staged-abcdef/owner").toLocal8Bit(), O_RDWR);
    ASSERT_EQ(flock(owner, LOCK_EX), 0);
    StagedFiles::recover(bench.path("a.shp"));
    EXPECT_NE(half.set(), "old");
    close(owner);
    // A folder without an owner's file is none of ours; one without a journal has nothing to make whole.
    QDir(bench.path("")).mkpath(".staged-other");
    bench.writeFile(".staged-other/old-0", "kept");
    QDir(bench.path("")).mkpath(".staged-ended");
    bench.writeFile(".staged-ended/owner", "");
    bench.writeFile(".staged-ended/old-0", "gone");
    // A run that ended while it made its folder, or while it removed it, left its owner's file.
    QDir(bench.path("")).mkpath(".staged-making");
    bench.writeFile(".staged-making/owner.part", "");
    QDir(bench.path("")).mkpath(".staged-removing");
    bench.writeFile(".staged-removing/owner", "");
    StagedFiles::recover(bench.path("a.shp"));
    for (const char* folder : {".staged-ended", ".staged-making", ".staged-removing"})
        EXPECT_FALSE(QFileInfo::exists(bench.path(folder))) << folder;
    EXPECT_EQ(bench.readFile(".staged-other/old-0"), "kept");
    QDir(bench.path(".staged-other")).removeRecursively();
    EXPECT_EQ(half.set(), "old");
}

TEST(StagedFiles, ASetIsMadeWholeBesideTheFileThatALinkNames)
{
    // A page is written where its link leads, and so is its folder.
    Workbench bench;
    QDir(bench.path("")).mkpath("real/.staged-abcdef/new");
    QDir(bench.path("")).mkpath("links");
    ASSERT_TRUE(QFile::link(bench.path("real/page.html"), bench.path("links/page.html")));
    bench.writeFile("real/.staged-abcdef/owner", "");
    bench.writeFile("real/.staged-abcdef/old-0", "old");
    bench.writeFile("real/.staged-abcdef/new/page.html", "new");
    const QJsonObject move{
        {"target", bench.path("real/page.html")}, {"old", "old-0"}, {"new", "new/page.html"}};
    bench.writeFile("real/.staged-abcdef/journal", QJsonDocument(QJsonArray{move}).toJson());
    StagedFiles::recover(bench.path("links/page.html"));
    EXPECT_EQ(bench.readFile("links/page.html"), "old");
    EXPECT_FALSE(QFileInfo::exists(bench.path("real/.staged-abcdef")));
}

TEST(StagedFiles, TheOwnersFileGoesLastSoThatAFolderLeftHalfRemovedIsStillKnownAsOurs)
{
    Workbench bench;
    for (const char* name : {"a.shp", "a.dbf", "a.shx", "a.prj"})
        bench.writeFile(name, "old");
    GlobalParameters run;
    run.runningState = RunningState::Running;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QStringList removed;
    {
        const StagedFiles staged(bench.path("a.shp"));
        const QString folder = QFileInfo(staged.path(bench.path("a.shp"))).absolutePath() + "/..";
        inotify_add_watch(watch, QFile::encodeName(QDir::cleanPath(folder)).constData(), IN_DELETE);
        QStringList targets;
        for (const char* name : {"a.shp", "a.dbf", "a.shx", "a.prj"}) {
            targets << bench.path(name);
            QFile file(staged.path(bench.path(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("new") == 3);
        }
        bool isOld = false;
        ASSERT_EQ(staged.replace(targets, isOld, run), "");
    }
    alignas(inotify_event) char events[4096];
    for (ssize_t size = read(watch, events, sizeof events), at = 0; size > 0 && at < size;
         at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(events + at)->len)
        if (const auto* event = reinterpret_cast<inotify_event*>(events + at); event->len > 0)
            removed << event->name;
    close(watch);
    ASSERT_FALSE(removed.isEmpty());
    EXPECT_EQ(removed.last(), "owner") << removed.join(' ').toStdString();
}

TEST(StagedFiles, AnEndedFolderMovesNoFileButThoseBesideIt)
{
    // Anyone who may write in the folder of the target may leave such a folder there: its journal must not
    // have a later run move, replace or remove files elsewhere.
    const struct {
        const char *target, *old, *fresh;
    } cases[] = {
        {"elsewhere/a.shp", "old-1", ""},          // removed with the folder
        {"elsewhere/a.dbf", "old-0", "new/a.dbf"}, // overwritten by the undo
        {"files/a.shp", "../../elsewhere/a.dbf", "new/a.dbf"},
    };
    for (const auto& [target, old, fresh] : cases) {
        SCOPED_TRACE(std::string(target) + " " + old + " " + fresh);
        Workbench bench;
        QDir(bench.path("")).mkpath("files/.staged-abcdef/new");
        QDir(bench.path("")).mkpath("elsewhere");
        for (const char* name : {"elsewhere/a.shp", "elsewhere/a.dbf", "files/a.shp"})
            bench.writeFile(name, "theirs");
        bench.writeFile("files/.staged-abcdef/owner", "");
        bench.writeFile("files/.staged-abcdef/old-0", "planted");
        bench.writeFile("files/.staged-abcdef/new/a.dbf", "planted");
        const QJsonObject move{{"target", bench.path(target)}, {"old", old}, {"new", fresh}};
        bench.writeFile("files/.staged-abcdef/journal", QJsonDocument(QJsonArray{move}).toJson());
        StagedFiles::recover(bench.path("files/a.shp"));
        EXPECT_EQ(QDir(bench.path("elsewhere")).entryList(QDir::Files), (QStringList{"a.dbf", "a.shp"}));
        for (const char* name : {"elsewhere/a.shp", "elsewhere/a.dbf", "files/a.shp"}) {
            QFile file(bench.path(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.readAll() == "theirs") << name;
        }
    }
}

} // namespace
