#include "host/Locale.h"
#include "support/Isolation.h"

#include <QApplication>

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    const Isolation isolation;

    testing::InitGoogleMock(&argc, argv);
    // CTest lists the tests without the suppressions that Qt's own leaks need.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    const QApplication application(argc, argv);
    fixLocale();
    return RUN_ALL_TESTS();
}
