#include "common/Settings.h"
#include "gis/panels/GisComponents.h"
#include "support/PanelDriver.h"
#include "support/WebServer.h"

#include <QLabel>

namespace {

const char* const library = "bin/libspatialite.so.7";
const char* const failure = "ERROR: Spatialite Components are no installed.";

struct ComponentsDownload : testing::Test {
    ComponentsDownload() { server.serve("/gis.zip", archive); }
    ~ComponentsDownload() override { pluginSettings().remove("GIS"); }

    /// Returns the message boxes.
    QString download(const QString& url, const QString& digest)
    {
        pluginSettings().setValue("GIS/componentsUrl", url);
        pluginSettings().setValue("GIS/componentsSha256", digest);
        Answers answers;
        downloadSpatialiteComponents(nullptr, bench.path("bin"));
        return answers.takeMessages();
    }

    const QByteArray archive =
        zipOf({{library, "code"}, {"spatialite_doc/SpatiaLite Cookbook_ENG.pdf", "book"}});
    WebServer server{WebServer::Https};
    Workbench bench;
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
    EXPECT_EQ(plain.requests() + server.requests(), QStringList());

    EXPECT_THAT(download(server.url("/gis.zip"), sha256Of("other")), Has(failure));
    EXPECT_THAT(download(server.url("/missing.zip"), sha256Of(archive)), Has(failure));
    server.distrust();
    EXPECT_THAT(download(server.url("/gis.zip"), sha256Of(archive)), Has(failure));
    EXPECT_FALSE(QFile::exists(bench.path(library)));
}

TEST_F(ComponentsDownload, AnIncompleteArchiveIsAFailureAndStays)
{
    const QByteArray incomplete = zipOf({{library, "code"}});
    server.serve("/part.zip", incomplete);
    EXPECT_THAT(download(server.url("/part.zip"), sha256Of(incomplete)), Has(failure));
    EXPECT_EQ(bench.readFile("spatialite_doc/spatialite.zip"), incomplete);
}

TEST_F(ComponentsDownload, StartsFromThePanelsLinks)
{
    for (const char* xml : {"<GeometryInfo/>", "<loadGeoPkg/>"}) {
        PanelDriver panel(bench, xml);
        emit panel.find<QLabel>("labelDownload").linkActivated("download");
        EXPECT_THAT(panel.answers.takeMessages(), Has(failure));
    }
}
