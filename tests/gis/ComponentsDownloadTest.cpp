/*
 * Checks the download of the SpatiaLite components against a local web server and a temporary
 * workbench. The fixture writes the URL and the expected digest to the settings, starts the
 * download and collects the text of the message boxes that open. The tests then compare this text,
 * the requests that the server saw and the files left on disk, for one success and several kinds
 * of failure.
 */
#include "common/Settings.h"
#include "gis/panels/GisComponents.h"
#include "support/FakePrograms.h"
#include "support/PanelDriver.h"
#include "support/WebServer.h"

#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {

const char* const library = "bin/libspatialite.so.7";
const char* const failure = "ERROR: Spatialite Components are no installed.";

/// Takes a picture of each message box that opens while it lives, before `Answers` closes it. They are
/// numbered from `shown` on.
class MessageBoxPictures : private QObject {
public:
    explicit MessageBoxPictures(int& shown) : shown(shown) { qApp->installEventFilter(this); }

private:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The picture waits for the next turn of the event loop, when the box has been shown. With
        // the box as the timer's context, the call is dropped if the box is destroyed first.
        if (auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(object) : nullptr)
            QTimer::singleShot(0, box, [this, box] {
                const QString test = testing::UnitTest::GetInstance()->current_test_info()->name();
                WidgetDriver(*box).screenshots("ComponentsDownload-" + test + '-' + QString::number(++shown));
            });
        // False lets the event go on to the box, which would otherwise not be shown as usual.
        return false;
    }

    int& shown;
};

struct ComponentsDownload : testing::Test {
    ComponentsDownload() { server.serve("/gis.zip", archive); }
    // The settings outlive the fixture, so without this a URL or digest would reach the next test.
    ~ComponentsDownload() override { pluginSettings().remove("GIS"); }

    /// Returns the message boxes.
    QString download(const QString& url, const QString& digest)
    {
        pluginSettings().setValue("GIS/componentsUrl", url);
        pluginSettings().setValue("GIS/componentsSha256", digest);
        Answers answers;
        const MessageBoxPictures pictures(boxes);
        downloadSpatialiteComponents(nullptr, bench.path("bin"));
        return answers.takeMessages();
    }

    const QByteArray archive =
        zipOf({{library, "code"}, {"spatialite_doc/SpatiaLite Cookbook_ENG.pdf", "book"}});
    WebServer server{WebServer::Https};
    Workbench bench;
    // Kept in the fixture because `download` makes a new `MessageBoxPictures` on each call: the
    // numbering goes on, and a later download in the same test does not reuse a picture's name.
    int boxes = 0;
};

} // namespace

TEST_F(ComponentsDownload, InstallsAnArchiveWithTheRightDigest)
{
    EXPECT_THAT(
        download(server.url("/gis.zip"), sha256Of(archive)),
        testing::AllOf(Has("now downloaded"), Has("now installed"), Has(bench.path("spatialite_doc"))));
    EXPECT_EQ(bench.readFile(library), "code");
    EXPECT_FALSE(QFile::exists(bench.path("spatialite_doc/spatialite.zip")));
}

TEST_F(ComponentsDownload, UnpacksNothingElse)
{
    WebServer plain;
    plain.serve("/gis.zip", archive);
    EXPECT_THAT(download(plain.url("/gis.zip"), sha256Of(archive)), Has(failure));
    EXPECT_THAT(download(server.url("/gis.zip"), ""), Has(failure));
    // Covers the two refusals above, an address without HTTPS and an empty digest: both are
    // decided before a request is sent.
    EXPECT_EQ(plain.requests() + server.requests(), QStringList());

    EXPECT_THAT(download(server.url("/gis.zip"), sha256Of("other")), Has(failure));
    EXPECT_THAT(download(server.url("/missing.zip"), sha256Of(archive)), Has(failure));
    // The URL and the digest are those of the successful test, so this refusal comes from the
    // distrusted server alone.
    server.distrust();
    EXPECT_THAT(download(server.url("/gis.zip"), sha256Of(archive)), Has(failure));
    EXPECT_FALSE(QFile::exists(bench.path(library)));
}

TEST_F(ComponentsDownload, WithoutTheDownloaderNothingIsFetched)
{
    const FakePrograms programs;
    qputenv("PATH", programs.directory.path().toUtf8()); // without the system's curl
    EXPECT_EQ(download(server.url("/gis.zip"), sha256Of(archive)),
              "Download Spatialite Components: ERROR: cannot download Spatialite Components using curl.\n");
    EXPECT_EQ(server.requests(), QStringList());
}

TEST_F(ComponentsDownload, AnIncompleteArchiveIsAFailureAndStays)
{
    // The digest matches and the archive can be unpacked, but the book is not in it. The archive
    // stays on disk here, while a successful installation removes it.
    const QByteArray incomplete = zipOf({{library, "code"}});
    server.serve("/part.zip", incomplete);
    EXPECT_THAT(download(server.url("/part.zip"), sha256Of(incomplete)), Has(failure));
    EXPECT_EQ(bench.readFile("spatialite_doc/spatialite.zip"), incomplete);
}

// The files of an earlier installation are no sign that this archive was unpacked.
TEST_F(ComponentsDownload, AnArchiveThatCannotBeUnpackedIsAFailureOverAnOldInstallation)
{
    bench.writeFile(library, "old");
    bench.writeFile("spatialite_doc/SpatiaLite Cookbook_ENG.pdf", "old book");
    // A zip file has its directory at the end, so the first half cannot be unpacked. The digest is
    // taken from the damaged bytes, so that the failure comes from unpacking and not from the
    // digest check.
    const QByteArray damaged = archive.left(archive.size() / 2);
    server.serve("/damaged.zip", damaged);
    EXPECT_THAT(download(server.url("/damaged.zip"), sha256Of(damaged)),
                testing::AllOf(Has(failure), testing::Not(Has("now installed"))));
    EXPECT_EQ(bench.readFile("spatialite_doc/spatialite.zip"), damaged);
}

TEST_F(ComponentsDownload, StartsFromThePanelsLinks)
{
    // No URL or digest is written here; the failure text is what shows that the link reached the
    // download.
    for (const char* xml : {"<GeometryInfo/>", "<loadGeoPkg/>"}) {
        PanelDriver panel(bench, xml);
        emit panel.find<QLabel>("labelDownload").linkActivated("download");
        EXPECT_THAT(panel.answers.takeMessages(), Has(failure));
    }
}
