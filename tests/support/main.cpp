#include "host/Locale.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <csignal>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // The tests, and the programs that they start, never see the user's settings or screen.
    const QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");

    testing::InitGoogleMock(&argc, argv);
    // CTest lists the tests without the suppressions that Qt's own leaks need.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    const QApplication application(argc, argv);
    fixLocale();
    return RUN_ALL_TESTS();
}
