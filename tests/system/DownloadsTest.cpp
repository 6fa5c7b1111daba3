#include "system/Downloads.h"
#include "support/WebServer.h"
#include "support/Workbench.h"

namespace {

TEST(Downloads, OnlyTheExpectedBytesFromATrustedServerAreVerified)
{
    const Workbench bench;
    const QString file = bench.path("a.zip");
    const QByteArray archive = zipOf({{"doc/a.txt", "new"}});
    const QString digest = sha256Of(archive);
    WebServer server(WebServer::Https);
    server.serve("/[1-2].zip", archive);
    const QString url = server.url("/[1-2].zip");

    EXPECT_EQ(downloadAndVerify(server.url("/missing.zip"), digest, file), Download::WrongDigest);
    EXPECT_FALSE(unpackArchive("a.zip", bench.directory.path()));
    EXPECT_EQ(downloadAndVerify(url, "", file), Download::WrongDigest);
    EXPECT_EQ(downloadAndVerify(url, digest, bench.path("missing/a.zip")), Download::NotStarted);

    EXPECT_EQ(downloadAndVerify(url, digest.toUpper(), file), Download::Verified);
    EXPECT_TRUE(unpackArchive("a.zip", bench.directory.path()));
    EXPECT_EQ(bench.readFile("doc/a.txt"), "new");

    server.distrust();
    EXPECT_EQ(downloadAndVerify(url, digest, file), Download::Failed);
}

} // namespace
