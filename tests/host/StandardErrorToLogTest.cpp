/*
 * Captures standard error in a scope, writes to it as a C library would, and checks what reaches
 * the log when the scope ends. The captured text is cut into entries, a line that begins with a
 * tab staying with the line before it, and each entry is logged at level 2. Captures nest, and the
 * end of the outermost one does the logging. A Recorder has to exist at that moment to collect the
 * entries.
 */
#include "host/StandardErrorToLog.h"
#include "host/MainUI.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// Keeps an entry as its level, a colon and its text. No test hands it over to anything:
// constructing it is enough to receive the log.
struct Recorder : Frontend {
    void log(int level, const QString& text) override { lines << QString::number(level) + ':' + text; }
    QStringList lines;
};

TEST(StandardErrorToLog, LogsWhatALibraryWritesWhenTheOutermostCaptureEnds)
{
    Recorder recorder;
    const QByteArray large(100000, 'x');
    {
        const StandardErrorToLog outer;
        std::fprintf(stderr, "load DBF error: cannot open 'a.dbf'\n\tcause: No such file\n");
        {
            // More than a pipe would hold, straight to the handle.
            const StandardErrorToLog inner;
            ASSERT_EQ(write(STDERR_FILENO, large.constData(), large.size()), large.size());
            ASSERT_EQ(write(STDERR_FILENO, "\n", 1), 1);
        }
        EXPECT_EQ(recorder.lines, QStringList());
        // During a capture, handle 2 leads into the capture, so the host needs another one to
        // reach the real standard error.
        EXPECT_NE(standardErrorHandle(), STDERR_FILENO);
    }
    EXPECT_EQ(recorder.lines,
              (QStringList{"2:load DBF error: cannot open 'a.dbf'\n\tcause: No such file", "2:" + large}));
    // Standard error is the process's own again.
    recorder.lines.clear();
    // Written between two captures, so the next one must not find it.
    std::fprintf(stderr, "after\n");
    {
        const StandardErrorToLog capture;
    }
    EXPECT_EQ(recorder.lines, QStringList());
}

TEST(StandardErrorToLog, LogsAFewOfTheLinesOfALibraryThatWritesALot)
{
    Recorder recorder;
    {
        const StandardErrorToLog capture;
        for (int i = 0; i < 1000; ++i)
            std::fprintf(stderr, "warning %d\n\tdetail\n", i);
    }
    // Each message is two lines but one entry: 1000 entries give 50 that are shown and one that
    // counts the other 1000 - 50 = 950.
    ASSERT_EQ(recorder.lines.size(), 51);
    EXPECT_EQ(recorder.lines[0], "2:warning 0\n\tdetail");
    EXPECT_EQ(recorder.lines[49], "2:warning 49\n\tdetail");
    EXPECT_EQ(recorder.lines[50], "2:950 more lines that a library wrote to standard error are not shown.");
}

TEST(StandardErrorToLog, TheHostsOwnLinesOnAnotherThreadAreNotTakenForALibrarys)
{
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are read and set under the mutex, and the waits test them, so a notification sent
    // before the other thread waits is not missed.
    bool captures = false, mayEnd = false;
    std::thread library([&] {
        const StandardErrorToLog capture;
        std::unique_lock lock(mutex);
        captures = true;
        changed.notify_all();
        changed.wait(lock, [&] { return mayEnd; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return captures; });
    }
    // Without a window or a terminal, the host writes its log to standard error itself.
    MainUI::addLog(LogError, "the host's own line");
    // Made only after the host's line was logged, since that line must go to standard error and
    // not to a frontend. It has to exist before the capture may end, or an entry taken by mistake
    // would go unseen.
    Recorder recorder;
    {
        const std::lock_guard lock(mutex);
        mayEnd = true;
        changed.notify_all();
    }
    // The capture ends as the thread's function returns, after the lock is released, so its log is
    // complete only once the thread has been joined.
    library.join();
    EXPECT_EQ(recorder.lines, QStringList());
}

} // namespace
