#include "host/Help.h"

#include "host/MainUI.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextBrowser>

namespace {

/// The first of these words that a page id holds names its page.
constexpr std::pair<const char*, const char*> pagesByWord[] = {
    {"lantiro", "lantiro.md"}, {"sqlite", "sqlite.md"}, {"oledb", "oledb.md"},
    {"_sas_", "oledb.md"},     {"odbc", "odbc.md"},     {"create_table", "odbc.md"},
    {"gis", "gis.md"},         {"shape", "gis.md"},     {"geometry", "gis.md"},
};

QString pageOf(const QString& pageId)
{
    for (const auto& [word, page] : pagesByWord)
        if (pageId.contains(word))
            return page;
    return "host.md";
}

/// Empty when the page is not installed.
QString helpFile(const QString& pageId)
{
    // Beside the program, beside its directory, or in the source tree that holds the build directory.
    for (const char* docs : {"/docs/", "/../docs/", "/../../docs/"})
        if (const QFileInfo file(QCoreApplication::applicationDirPath() + docs + pageOf(pageId));
            file.isFile())
            return file.canonicalFilePath();
    return {};
}

} // namespace

void openHelp(const QString& pageId, const QString& anchor)
{
    const QString file = helpFile(pageId);
    if (file.isEmpty()) {
        QMessageBox::warning(MainUI::window(), "Help", "The page docs/" + pageOf(pageId) + " was not found.");
        return;
    }
    auto* viewer = new QTextBrowser(MainUI::window());
    viewer->setObjectName("helpViewer");
    viewer->setWindowFlag(Qt::Window);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle("Help");
    viewer->setOpenExternalLinks(true);
    viewer->document()->setDocumentMargin(MainUI::pixelSize());
    viewer->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
    viewer->scrollToAnchor(anchor);
    viewer->resize(QSize(75, 55) * MainUI::pixelSize());
    viewer->show();
}
