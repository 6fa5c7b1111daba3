/*
 * Loads every file of three resource folders as a pixmap and fails on one that cannot be read or
 * is wholly transparent.
 */
#include "support/Assertions.h"

#include <QDir>
#include <QPixmap>

namespace {

bool isDrawn(const QPixmap& icon)
{
    QPixmap blank(icon.size());
    blank.fill(Qt::transparent);
    // QImage's comparison takes the format into account, so it is matched first.
    return !icon.isNull() && icon.toImage().convertToFormat(blank.toImage().format()) != blank.toImage();
}

} // namespace

TEST(Icons, EveryResourceDrawsSomething)
{
    for (const char* folder : {":/QuorvelaDefaultDBConnectors", ":/images", ":/Quorvela"}) {
        const QFileInfoList files = QDir(folder).entryInfoList();
        EXPECT_FALSE(files.isEmpty()) << folder;
        for (const QFileInfo& file : files)
            EXPECT_TRUE(isDrawn(QPixmap(file.filePath()))) << file.filePath();
    }
}
