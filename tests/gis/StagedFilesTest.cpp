#include "gis/files/StagedFiles.h"

#include "gis/files/Export.h"

#include "support/Assertions.h"
#include "support/Workbench.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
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
    bool replaced = true;
    GlobalParameters run;
    run.runningState = RunningState::Running;
    {
        // A target outside the folder cannot take its new form, so the other keeps its old one.
        const StagedFiles staged(shp);
        ASSERT_EQ(staged.problem(), "");
        const QString elsewhere = bench.path("missing/a.dbf");
        stage(staged, shp);
        stage(staged, elsewhere);
        EXPECT_EQ(staged.replace({shp, prj, elsewhere}, isOld, replaced, run), elsewhere);
        EXPECT_FALSE(isOld || replaced);
        EXPECT_EQ(staged.reason(), "No such file or directory");
        EXPECT_EQ(bench.readFile("a.shp") + bench.readFile("a.prj"), "old shpold prj");
    }
    {
        const StagedFiles staged(shp);
        stage(staged, shp);
        stage(staged, shx);
        // A stop leaves the old files.
        run.stop();
        EXPECT_EQ(staged.replace({shp, prj, shx}, isOld, replaced, run), "");
        EXPECT_FALSE(replaced);
        EXPECT_EQ(bench.readFile("a.shp") + bench.readFile("a.prj"), "old shpold prj");
        run.runningState = RunningState::Running;
        EXPECT_EQ(staged.replace({shp, prj, shx}, isOld, replaced, run), "");
        EXPECT_TRUE(replaced);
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
    bool replaced = false;
    EXPECT_EQ(staged.replace(targets, isOld, replaced, run), "");
    for (const QString& name : names)
        EXPECT_EQ(bench.readFile(name), "new") << name.toStdString();
}

TEST(StagedFiles, AFolderPutInThePlaceOfTheStagingFolderIsNeitherEmptiedNorMovedFrom)
{
    // Whoever may write beside the target can rename the folder while the run writes, and put there a link
    // to a folder of theirs, or to one of the user's: the old set stays, that folder keeps what it holds, and
    // the run says why.
    for (const bool isLink : {true, false}) {
        SCOPED_TRACE(isLink ? "a link" : "a folder");
        Workbench bench;
        bench.writeFile("a.shp", "old");
        QDir(bench.path("")).mkpath("victim/new/deeper");
        for (const char* name : {"victim/kept", "victim/new/a.shp", "victim/new/deeper/kept"})
            bench.writeFile(name, "theirs");
        const QString shp = bench.path("a.shp");
        GlobalParameters run;
        run.runningState = RunningState::Running;
        QString victim = "victim/";
        {
            const StagedFiles staged(shp);
            QFile file(staged.path(shp));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("new") == 3);
            file.close();
            const QString folder = QFileInfo(staged.path(shp)).absolutePath().chopped(4);
            EXPECT_EQ(staged.replacement(), "");
            ASSERT_EQ(::rename(QFile::encodeName(folder), QFile::encodeName(bench.path("moved"))), 0);
            ASSERT_TRUE(isLink ? QFile::link(bench.path("victim"), folder)
                               : QDir().rename(bench.path("victim"), folder));
            if (!isLink)
                victim = QFileInfo(folder).fileName() + '/';
            // A file that the run reads back by its name is that folder's: the run says why it is not its
            // own.
            EXPECT_THAT(staged.replacement(), Has("was replaced while the run wrote them"));
            bool isOld = false;
            bool replaced = false;
            EXPECT_EQ(staged.replace({shp}, isOld, replaced, run), shp);
            EXPECT_FALSE(replaced);
            EXPECT_THAT(staged.reason(), Has("was replaced while the run wrote them"));
        }
        EXPECT_EQ(bench.readFile("a.shp"), "old");
        for (const char* name : {"kept", "new/a.shp", "new/deeper/kept"}) {
            EXPECT_EQ(bench.readFile(victim + name), "theirs") << name;
        }
    }
}

TEST(StagedFiles, ATargetSpeltThroughTheParentOfALinkIsStagedWhereTheSystemFindsIt)
{
    // 'lnk/../a.shp' is in the parent of where the link leads; its new form is written there, so that it can
    // be renamed into its place on any file system, and no folder is left in the folder of the link.
    Workbench bench;
    QDir(bench.path("")).mkpath("files");
    QDir(bench.path("")).mkpath("elsewhere/sub");
    ASSERT_TRUE(QFile::link(bench.path("elsewhere/sub"), bench.path("files/lnk")));
    const QString target = bench.path("files/lnk/../a.shp");
    GlobalParameters run;
    run.runningState = RunningState::Running;
    {
        const StagedFiles staged(target);
        ASSERT_EQ(staged.problem(), "");
        EXPECT_EQ(staged.path(target).section('/', 0, -4),
                  QFileInfo(bench.path("elsewhere")).canonicalFilePath());
        QFile file(staged.path(target));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("new") == 3);
        file.close();
        bool isOld = false;
        bool replaced = false;
        EXPECT_EQ(staged.replace({target}, isOld, replaced, run), "");
        EXPECT_TRUE(replaced);
    }
    EXPECT_EQ(bench.readFile("elsewhere/a.shp"), "new");
    EXPECT_EQ(QDir(bench.path("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.shp", "sub"}));
    EXPECT_EQ(QDir(bench.path("files")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"lnk"});
}

TEST(StagedFiles, AFolderThatAnotherProcessHoldsLockedIsWaitedForTenSecondsOrUntilAStop)
{
    Workbench bench;
    bench.writeFile("a.shp", "old");
    const QString shp = bench.path("a.shp");
    const int folder = open(QFile::encodeName(bench.path("")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    GlobalParameters run;
    for (const bool isStopped : {true, false}) {
        run.runningState = RunningState::Running;
        const StagedFiles staged(shp);
        QFile file(staged.path(shp));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("new") == 3);
        file.close();
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (isStopped)
                run.stop();
        });
        QElapsedTimer clock;
        clock.start();
        bool isOld = true;
        bool replaced = true;
        EXPECT_EQ(staged.replace({shp}, isOld, replaced, run), isStopped ? "" : shp);
        const qint64 waited = clock.elapsed();
        stopper.join();
        EXPECT_FALSE(isOld || replaced);
        EXPECT_EQ(bench.readFile("a.shp"), "old");
        if (isStopped) {
            EXPECT_LT(waited, 1000);
        } else {
            EXPECT_EQ(staged.reason(), "another process holds the folder locked");
            EXPECT_GE(waited, 10000);
            EXPECT_LT(waited, 11000);
        }
    }
    close(folder);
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

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/file.h>
#include <sys/inotify.h>

namespace {

/// A run that nobody stops.
const GlobalParameters& running()
{
    static GlobalParameters run;
    run.runningState = RunningState::Running;
    return run;
}

/// The folder that a replacement of a.shp, a.dbf and a.shx (old) by a.shp, a.dbf and a.prj (new) leaves when
/// its process ends after `renames` of its renames, then after `undone` of those of an undo.
struct HalfReplaced {
    struct Move {
        const char* target;
        const char* old;
        const char* fresh;
    };
    static constexpr Move moves[] = {{"a.shp", "old-0", "new/a.shp"},
                                     {"a.dbf", "old-1", "new/a.dbf"},
                                     {"a.shx", "old-2", ""},
                                     {"a.prj", "", "new/a.prj"}};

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
        QDir(bench.path("")).mkpath(QString(folder) + "/new");
        bench.writeFile(QString(folder) + "/owner", "");
        QJsonArray journal;
        for (const Move& m : moves) {
            if (*m.old)
                bench.writeFile(m.target, "old");
            if (*m.fresh)
                bench.writeFile(QString(folder) + '/' + m.fresh, "new");
            journal.append(QJsonObject{
                {"target", bench.path(m.target)},
                {"old", m.old},
                {"new", m.fresh},
                {"oldFile", *m.old ? fileIdentity(bench.path(m.target)) : ""},
                {"newFile", *m.fresh ? fileIdentity(bench.path(folder + QString('/') + m.fresh)) : ""}});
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
            EXPECT_EQ(StagedFiles::recover(shapefileTargets(bench.path("a.shp")), running()), QStringList());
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
    StagedFiles::recover(shapefileTargets(bench.path("a.shp")), running());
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
    StagedFiles::recover(shapefileTargets(bench.path("a.shp")), running());
    for (const char* folder : {".staged-ended", ".staged-making", ".staged-removing"})
        EXPECT_FALSE(QFileInfo::exists(bench.path(folder))) << folder;
    EXPECT_EQ(bench.readFile(".staged-other/old-0"), "kept");
    QDir(bench.path(".staged-other")).removeRecursively();
    EXPECT_EQ(half.set(), "old");
}

TEST(StagedFiles, ASetIsMadeWholeBesideTheFileThatALinkNames)
{
    // A page is written where its link leads, and so is its folder, which may be the link's own.
    for (const char* link : {"links/page.html", "real/link.html"}) {
        SCOPED_TRACE(link);
        Workbench bench;
        QDir(bench.path("")).mkpath("real/.staged-abcdef/new");
        QDir(bench.path("")).mkpath("links");
        ASSERT_TRUE(QFile::link(bench.path("real/page.html"), bench.path(link)));
        bench.writeFile("real/.staged-abcdef/owner", "");
        bench.writeFile("real/.staged-abcdef/old-0", "old");
        bench.writeFile("real/.staged-abcdef/new/page.html", "new");
        const QJsonObject move{{"target", bench.path("real/page.html")},
                               {"old", "old-0"},
                               {"new", "new/page.html"},
                               {"oldFile", fileIdentity(bench.path("real/.staged-abcdef/old-0"))},
                               {"newFile", fileIdentity(bench.path("real/.staged-abcdef/new/page.html"))}};
        bench.writeFile("real/.staged-abcdef/journal", QJsonDocument(QJsonArray{move}).toJson());
        EXPECT_EQ(StagedFiles::recover({bench.path(link)}, running()), QStringList());
        EXPECT_EQ(bench.readFile(link), "old");
        EXPECT_FALSE(QFileInfo::exists(bench.path("real/.staged-abcdef")));
    }
}

TEST(StagedFiles, AnOldFileWithAnotherNameIsBroughtBackWithIt)
{
    // The ended run moved it, as the journal proves: it comes back as it was, still one file of two names.
    Workbench bench;
    Workbench elsewhere;
    const HalfReplaced half(bench, 2, 0);
    ASSERT_EQ(::link(QFile::encodeName(bench.path(".staged-abcdef/old-1")),
                     QFile::encodeName(elsewhere.path("a.dbf"))),
              0);
    EXPECT_EQ(StagedFiles::recover(shapefileTargets(bench.path("a.shp")), running()), QStringList());
    EXPECT_EQ(half.set(), "old");
    EXPECT_EQ(fileIdentity(bench.path("a.dbf")), fileIdentity(elsewhere.path("a.dbf")));
}

TEST(StagedFiles, AStopEndsTheWaitOfARecoveryForTheFolderAndLeavesTheSetToTheNextRun)
{
    Workbench bench;
    const HalfReplaced half(bench, 2, 0);
    const int folder = open(QFile::encodeName(bench.path("")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    GlobalParameters run;
    run.runningState = RunningState::Running;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.stop();
    });
    QElapsedTimer clock;
    clock.start();
    const QStringList warnings = StagedFiles::recover(shapefileTargets(bench.path("a.shp")), run);
    EXPECT_LT(clock.elapsed(), 2000);
    stopper.join();
    close(folder);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_THAT(warnings[0], Has("the run was stopped before it put its files back in their places"));
    EXPECT_EQ(StagedFiles::recover(shapefileTargets(bench.path("a.shp")), running()), QStringList());
    EXPECT_EQ(half.set(), "old");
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
        bool replaced = false;
        ASSERT_EQ(staged.replace(targets, isOld, replaced, run), "");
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

/// Everything under the folder, hidden entries too, as "name=content", "name->link", "name/" or "name|".
QStringList treeOf(const QString& root)
{
    QStringList tree;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString name = entry.filePath().mid(root.size());
        QFile file(entry.filePath());
        tree << (entry.isSymLink() ? name + "->" + entry.symLinkTarget().mid(root.size())
                 : entry.isDir()   ? name + '/'
                 : !entry.isFile() ? name + '|' // a pipe, which a reading would wait on
                                   : name + '=' + (file.open(QIODevice::ReadOnly) ? file.readAll() : "?"));
    }
    tree.sort();
    return tree;
}

TEST(StagedFiles, APlantedFolderMovesNothingAndIsNamedInAWarning)
{
    // Such a folder can come inside an archive that a user unpacks beside the target. Its plants are
    // "name=text" for a file, "name->path" for a link, "name=>path" for a second name of a file, paths
    // from the bench, "name~pipe" for a pipe, and "name^mode" for a mode, "." the folder's.
    struct Move {
        const char *target, *old, *fresh;
        /// The file, from the bench, whose identity the journal gives the move's files, as one can read it.
        const char* identityOf = nullptr;
    };
    const struct {
        const char* set; ///< the target whose run recovers: its shapefile set, or the page alone
        std::vector<Move> journal;
        QStringList plants;
        bool isWarned = true;
        /// The journal gives its files the identities of another, as one made for a copy of the set would.
        bool hasIdentities = false;
    } cases[] = {
        {"a.shp", {{"important.txt", "o1", ""}}, {}},
        {"page.html", {{"page.html", "old-0", "new/page.html"}}, {"old-0->elsewhere/x", "new/page.html=new"}},
        {"a.shp", {{"a.shp", "old-0", "new/a.shp"}}, {"old-0=planted", "new/a.shp->elsewhere/a.shp"}},
        {"a.shp", {{"a.shp", "", "new/a.shp"}}, {"new->elsewhere"}},
        {"a.shp", {{"a.shp", "../../elsewhere/x", ""}}, {}},
        {"a.shp", {{"a.shp", "journal", ""}}, {}},
        {"a.shp", {{"b.shp", "old-0", ""}}, {}},
        {"a.shp", {{"a.shp", "old-0", "new/a.shp"}}, {"old-0=>elsewhere/x", "new/a.shp=planted"}},
        {"a.shp", {{"files/.staged-abcdef", "old-0", ""}}, {}},
        {"a.shp", {{"a.prj", "old-0", ""}}, {}},
        {"a.shp", {{"a.shp", "old-0", ""}, {"a.dbf", "old-0", ""}}, {}},
        {"a.shp", {}, {"notes.txt=mine"}},
        {"a.shp", {}, {"journal=[{\"target\":"}},
        {"a.shp", {}, {"journal~pipe"}},
        {"a.shp", {}, {"owner->elsewhere/x", "old-0=planted"}, false},
        // A journal as a run on the set itself would write it, but for other files, removes or replaces none.
        {"a.shp", {{"a.dbf", "old-0", ""}}, {}},
        {"a.shp", {{"a.dbf", "old-0", ""}}, {}, true, true},
        {"a.shp",
         {{"a.shp", "", "new/a.shp"}, {"a.dbf", "old-0", "new/a.dbf"}},
         {"old-0=planted", "new/a.shp=x"}},
        {"a.shp",
         {{"a.shp", "", "new/a.shp"}, {"a.dbf", "old-0", "new/a.dbf"}},
         {"old-0=planted", "new/a.shp=x"},
         true,
         true},
        // A journal that would be carried out, in a folder or a 'new' in which others may write.
        {"a.shp", {{"a.shx", "", "new/a.shx", "files/.staged-abcdef/new/a.shx"}}, {"new/a.shx=x", ".^777"}},
        {"a.shp", {{"a.shx", "", "new/a.shx", "files/.staged-abcdef/new/a.shx"}}, {"new/a.shx=x", "new^770"}},
        // A target spelt through the parent of a link, which the system takes from where the link leads:
        // 'lnk/../a.shp' is 'elsewhere/a.shp', not 'files/a.shp'.
        {"a.shp",
         {{"lnk/../a.shp", "", "new/a.shp", "elsewhere/a.shp"},
          {"a.shx", "", "new/a.shx", "files/.staged-abcdef/new/a.shx"}},
         {"../lnk->elsewhere/sub", "new/a.shx=x"}},
    };
    for (const auto& [set, journal, plants, isWarned, hasIdentities] : cases) {
        SCOPED_TRACE((set + (' ' + plants.join(' '))).toStdString());
        Workbench bench;
        const QString folder = "files/.staged-abcdef/";
        QDir(bench.path("")).mkpath(folder + "new");
        QDir(bench.path("")).mkpath("elsewhere/sub");
        for (const char* name : {"files/a.shp", "files/a.dbf", "files/b.shp", "files/important.txt",
                                 "files/page.html", "elsewhere/x", "elsewhere/a.shp"})
            bench.writeFile(name, QByteArray("theirs: ") + name);
        ASSERT_TRUE(QFile::link(bench.path("elsewhere/x"), bench.path("files/a.prj")));
        if (plants.filter(QRegularExpression("^owner")).isEmpty())
            bench.writeFile(folder + "owner", "");
        for (const QString& plant : plants) {
            if (const int link = plant.indexOf("->"); link > 0) {
                QFile::remove(bench.path(folder + plant.left(link)));
                QDir(bench.path(folder + plant.left(link))).removeRecursively();
                ASSERT_TRUE(
                    QFile::link(bench.path(plant.mid(link + 2)), bench.path(folder + plant.left(link))));
            } else if (const int mode = plant.indexOf('^'); mode > 0) {
                ASSERT_EQ(chmod(QFile::encodeName(bench.path(folder + plant.left(mode))).constData(),
                                plant.mid(mode + 1).toUInt(nullptr, 8)),
                          0);
            } else if (const int kind = plant.indexOf('~'); kind > 0) {
                ASSERT_EQ(mkfifo(QFile::encodeName(bench.path(folder + plant.left(kind))).constData(), 0600),
                          0);
            } else if (const int name = plant.indexOf("=>"); name > 0) {
                ASSERT_EQ(::link(QFile::encodeName(bench.path(plant.mid(name + 2))),
                                 QFile::encodeName(bench.path(folder + plant.left(name)))),
                          0);
            } else {
                bench.writeFile(folder + plant.section('=', 0, 0), plant.section('=', 1).toUtf8());
            }
        }
        if (!journal.empty()) {
            QJsonArray moves;
            for (const auto& [target, old, fresh, identityOf] : journal) {
                const bool isGiven = hasIdentities || identityOf;
                const QString identity = fileIdentity(bench.path(identityOf ? identityOf : "elsewhere/x"));
                moves.append(QJsonObject{
                    {"target",
                     bench.path(QString(target).startsWith("files/") ? target : QString("files/") + target)},
                    {"old", old},
                    {"new", fresh},
                    {"oldFile", isGiven && *old ? identity : ""},
                    {"newFile", isGiven && *fresh ? identity : ""}});
            }
            bench.writeFile(folder + "journal", QJsonDocument(moves).toJson());
        }
        const QStringList before = treeOf(bench.path(""));
        const QString target = bench.path(QString("files/") + set);
        const QStringList warnings = StagedFiles::recover(
            QString(set) == "a.shp" ? shapefileTargets(target) : QStringList{target}, running());
        EXPECT_EQ(treeOf(bench.path("")), before);
        ASSERT_EQ(warnings.size(), isWarned ? 1 : 0) << warnings.join('\n').toStdString();
        if (isWarned) {
            EXPECT_THAT(warnings[0], Has("the folder '" + bench.path("files/.staged-abcdef") +
                                         "', which a run that ended left, is left as it is: "));
        }
    }
}

} // namespace
