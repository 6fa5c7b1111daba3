#include "host/StandardErrorToLog.h"
#include "host/MainUI.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdio>

#include <unistd.h>

namespace {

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
        EXPECT_NE(standardErrorHandle(), STDERR_FILENO);
    }
    EXPECT_EQ(recorder.lines,
              (QStringList{"2:load DBF error: cannot open 'a.dbf'\n\tcause: No such file", "2:" + large}));
    // Standard error is the process's own again.
    recorder.lines.clear();
    std::fprintf(stderr, "after\n");
    {
        const StandardErrorToLog capture;
    }
    EXPECT_EQ(recorder.lines, QStringList());
}

} // namespace
