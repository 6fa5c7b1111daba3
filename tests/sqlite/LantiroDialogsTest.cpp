/*
 * Drives the configuration and download dialogs as a user would, and judges them by what they
 * leave behind: messages, stored settings, files and the calls that fake programs record.
 * WidgetDriver reaches a widget by its object name. Answers holds the reply to a further dialog,
 * so it is filled before the click that opens that dialog. The bundle tests forget the home of the
 * fake installation and offer an archive from a local HTTPS server. Dialogs and tests share the
 * plug-in's settings, which the tests read anew after a click.
 */
#include "FakeLantiro.h"

#include "host/Palette.h"
#include "host/QuorvelaPluginInterface.h"
#include "sqlite/lantiro/LantiroDownload.h"
#include "support/PanelDriver.h"
#include "support/WebServer.h"

#include <QDateTime>
#include <QScopeGuard>

#include <csignal>

#include <sys/resource.h>

namespace {

const QString confirmation = "UwAmp && Lantiro Setup: OK!";

class LantiroDialogs : public testing::Test, public FakeLantiro {
protected:
    WidgetDriver openConfiguration()
    {
        configuration.reset(pluginPalette().plugin.createConfigDialog(nullptr));
        return WidgetDriver(*configuration);
    }
    static QString storedHome() { return pluginSettings().value("WAMPHome").toString(); }

    std::unique_ptr<QDialog> configuration;
};

class LantiroConfiguration : public LantiroDialogs {
protected:
    Answers answers;
};

TEST_F(LantiroConfiguration, ShowsTheInstallationAndWorksItsServer)
{
    const WidgetDriver dialog = openConfiguration();
    dialog.screenshots("LantiroGlobalConfig");
    EXPECT_THAT(dialog.shown("labelStatus"), Has("OK</span> : The file \"" + home + "/UwAmp.exe\" exists."));
    EXPECT_EQ(dialog.shown("leDataDir"), dataDir);
    EXPECT_FALSE(dialog.isVisible("pbDownload"));
    EXPECT_FALSE(QFile::exists(programs.directory.filePath("tasklist.arguments"))) << "it was restarted";

    dialog.click("pbRunWAMPManager");
    EXPECT_EQ(programs.takeArguments(manager), QStringList());
    // One click ends two programs, so the script appends: a log that kept only the last call would
    // lose the first. The calls may still be running when click() returns, hence the wait.
    programs.add("taskkill", "echo \"$*\" >>\"$0.log\"");
    dialog.click("pbStopApache");
    EXPECT_TRUE(eventually([&] {
        const QByteArray log = read(programs.directory.filePath("taskkill.log"));
        return log.contains("/F /IM UwAmp.exe /T") && log.contains("/F /IM httpd.exe /T");
    }));
    pluginSettings().remove("LantiroServerURL");
    dialog.click("pbRunLantiro");
    EXPECT_EQ(programs.opened, QList{QUrl("http://localhost/lantiro/interface")});

    dialog.click("pkOk");
    EXPECT_EQ(answers.takeMessages(), confirmation);
    // The ini file holds no datadir line, yet leDataDir showed a directory. Confirming it
    // unchanged must not write one.
    EXPECT_EQ(read(ini), "# Lantiro\n");
}

TEST_F(LantiroConfiguration, ANewHomeRestartsTheManagerAndIsStoredAtOk)
{
    forgetHome();
    write(conf, "no alias");
    programs.add("tasklist", "echo '\"UwAmp.exe\",\"7\"'");
    const WidgetDriver dialog = openConfiguration();
    dialog.screenshots("LantiroGlobalConfig-empty");
    // The label takes rich text, so angle brackets in a typed path have to be escaped, or they
    // would be read as a tag.
    dialog.type("leWampHome", "/<b>");
    EXPECT_THAT(dialog.shown("labelStatus"), Has("The file \"/&lt;b&gt;/UwAmp.exe/\" does not exist."));
    EXPECT_FALSE(dialog.isEnabled("pbStopApache"));
    dialog.click("pkOk");
    EXPECT_THAT(answers.takeMessages(), Has("WAMP Home dir: Error: The Home directory"));

    answers.file(home + "/UwAmp.exe");
    dialog.click("pbBrowseWampHome");
    EXPECT_THAT(programs.takeArguments("taskkill"), testing::Contains("UwAmp.exe"));
    programs.takeArguments(manager);
    EXPECT_THAT(dialog.shown("leDataDir"), Has("ERROR (3)"));
    EXPECT_FALSE(dialog.isEnabled("gbDD") || dialog.isEnabled("gbCacheDir"));
    EXPECT_EQ(storedHome(), "");
    // As on a disk that fills up after four bytes: the settings keep what they held.
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    // Lowers only the soft limit: an ordinary process may raise that again up to the hard one, but
    // could not win back a lowered hard limit. With SIGXFSZ ignored, a write past byte four fails
    // with an error instead of ending the test program.
    const rlimit tiny{4, usual.rlim_max};
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tiny);
    dialog.click("pkOk");
    // Lifts the limit before the former handler comes back and before the checks, since it holds
    // for every file that the process writes.
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(answers.takeMessages(), "UwAmp && Lantiro Setup: Error: cannot store the Home directory in '" +
                                          pluginSettings().fileName() + "'.");
    EXPECT_TRUE(configuration->isVisible());
    EXPECT_EQ(storedHome(), "");
    dialog.click("pkOk");
    EXPECT_EQ(storedHome(), home);
    EXPECT_FALSE(configuration->isVisible());
}

TEST_F(LantiroConfiguration, TheIniFileIsReplacedWholeOrTheFailureIsReported)
{
    const WidgetDriver dialog = openConfiguration();
    // Takes the messages away, so that the next refusal is judged by its own alone, and hands them
    // back for the caller to match.
    const auto refusal = [&] {
        dialog.click("pkOk");
        EXPECT_TRUE(configuration->isVisible());
        const QString messages = answers.takeMessages();
        EXPECT_THAT(messages, testing::Not(Has("OK!")));
        return messages;
    };
    dialog.type("leDataDir", home + "/missing");
    EXPECT_EQ(refusal(), "Lantiro Data Dir: Error: The new Lantiro Data Dir does not exists.");

    answers.file(home);
    dialog.click("pbBrowseDataDir");
    // As on a disk that fills up after four bytes.
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    const rlimit tiny{4, usual.rlim_max};
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tiny);
    const QString full = refusal();
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, handler);
    EXPECT_THAT(full, Has("Error: cannot write '" + ini));
    EXPECT_EQ(read(ini), "# Lantiro\n");

    // A directory under the file's name cannot be read as a file, even by a user whose rights
    // override the permissions.
    ASSERT_TRUE(QFile::remove(ini) && QDir().mkdir(ini));
    EXPECT_THAT(refusal(), Has("Error: cannot read '" + ini));

    QDir().rmdir(ini);
    // The data directory chosen above is still in the dialog. It goes in as the first line, and
    // the line that was there follows unchanged.
    write(ini, "a 1\n");
    dialog.click("pkOk");
    EXPECT_EQ(answers.takeMessages(), confirmation);
    EXPECT_EQ(read(ini), "datadir\t\t" + home.toUtf8() + "\na 1\n");
}

TEST_F(LantiroConfiguration, DeletesOldOrAllCachedResults)
{
    // The ages lie on both sides of the limit: at 23 hours a result is kept by pbDeleteOldCache,
    // at 25 it goes. other.json is as old but lacks the query_ prefix, so neither button may take
    // it.
    for (const auto& [name, hours] :
         {std::pair{"other.json", 25}, {"query_23.json", 23}, {"query_25.json", 25}}) {
        QFile file(dir + "tempdata/cache/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * hours), QFile::FileModificationTime);
    }
    const WidgetDriver dialog = openConfiguration();
    dialog.click("pbDeleteOldCache");
    EXPECT_EQ(cache(), QStringList({"other.json", "query_23.json"}));
    dialog.click("pbDeleteAllCache");
    EXPECT_EQ(cache(), QStringList{"other.json"});
}

class LantiroBundle : public LantiroDialogs {
protected:
    // The members below are initialised before this body runs, so page, bundle and server can be
    // used here. Without a stored home the dialogs offer the download.
    LantiroBundle()
    {
        forgetHome();
        pluginSettings().setValue("LantiroBundleURL", server.url(page));
        offer(bundle, sha256Of(bundle));
    }
    // Archive and digest are separate, so that a test can announce a digest that does not fit what
    // is served.
    void offer(const QByteArray& archive, const QString& digest)
    {
        server.serve(page, archive);
        pluginSettings().setValue("LantiroBundleSHA256", digest);
    }
    void install(const WidgetDriver& dialog) const
    {
        dialog.type("leInstallDir", target);
        dialog.click("pbStart");
    }
    QStringList unpacked() const { return QDir(target).entryList(QDir::Files); }

    const QString page = "/Lantiro/Lantiro_UwAmp.zip";
    const QString target = programs.directory.filePath("new/uwamp");
    // The manager is a shell script that creates UwAmp.exe.started beside itself, which is how a
    // test sees that it ran.
    const QByteArray bundle = zipOf({{"UwAmp.exe", "#!/bin/sh\n: >\"$0.started\"\n"}});
    WebServer server{WebServer::Https};
};

TEST_F(LantiroBundle, IsInstalledFromTheConfiguration)
{
    Answers answers;
    const WidgetDriver dialog = openConfiguration();
    // A relative directory is stored whole: the home must not depend on where the next program starts.
    const QString before = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    QDir::setCurrent(programs.directory.path());
    answers.next([&](const WidgetDriver& download) {
        download.screenshots("LantiroDownload");
        download.type("leInstallDir", "new/uwamp");
        download.click("pbStart");
    });
    dialog.click("pbDownload");
    EXPECT_THAT(answers.takeMessages(), Has("SUCCESS: (Lantiro + UwAmp) are now installed..."));
    EXPECT_EQ(storedHome(), target);
    EXPECT_EQ(dialog.shown("leWampHome"), target);
    EXPECT_TRUE(eventually([&] { return unpacked() == QStringList{"UwAmp.exe", "UwAmp.exe.started"}; }));
}

TEST_F(LantiroBundle, IsInstalledFromThePanel)
{
    Workbench bench;
    PanelDriver panel(bench, "<ExportToLantiro/>");
    panel.answers.next([](const WidgetDriver& download) { download.click("pbCancel"); });
    panel.click("pbDownload");
    panel.answers.next([&](const WidgetDriver& download) { install(download); });
    panel.click("pbDownload");
    EXPECT_FALSE(panel.isVisible("pbDownload"));
}

TEST_F(LantiroBundle, IsNeitherUnpackedNorStartedUnlessItIsTheExpectedOne)
{
    Answers answers;
    LantiroDownload download(nullptr);
    const WidgetDriver dialog(download);
    const auto failure = [&] {
        install(dialog);
        EXPECT_TRUE(download.isVisible() && !download.installed && storedHome().isEmpty());
        const QString messages = answers.takeMessages();
        EXPECT_THAT(messages, Has("ERROR: (Lantiro + UwAmp) are not installed."));
        return messages;
    };
    dialog.type("leInstallDir", target + " 2");
    dialog.click("pbStart");
    EXPECT_THAT(answers.takeMessages(), Has("containing spaces"));
    EXPECT_EQ(server.requests(), QStringList());
    // The directory is there for the manual installation that the message suggests.
    pluginSettings().remove("LantiroBundleURL");
    failure();
    EXPECT_TRUE(QDir(target).exists());
    pluginSettings().setValue("LantiroBundleURL", server.url(page));

    // A wrong digest and a missing one are treated alike: the installation fails and nothing is
    // unpacked.
    for (const QString& digest : {sha256Of("another"), QString()}) {
        offer(bundle, digest);
        EXPECT_THAT(failure(), testing::AllOf(Has(server.url(page)), testing::Not(Has("SUCCESS"))));
        EXPECT_EQ(unpacked(), QStringList());
    }

    // Its digest fits, so that check passes and the failure comes later: the archive holds no
    // UwAmp.exe.
    const QByteArray incomplete = zipOf({{"readme", ""}});
    offer(incomplete, sha256Of(incomplete));
    EXPECT_THAT(failure(), Has("ERROR: Unzip failed."));
    // The manager of an earlier installation is no proof of this one.
    write(target + "/UwAmp.exe");
    offer("damaged", sha256Of("damaged"));
    EXPECT_THAT(failure(), Has("ERROR: Unzip failed."));

    // The file exists and may be executed, but its interpreter does not exist, so curl cannot even
    // start. The permissions come after the writing, as they take away the right to write.
    write(programs.directory.filePath("curl"), "#!/no/such/interpreter\n");
    QFile::setPermissions(programs.directory.filePath("curl"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THAT(failure(), Has("ERROR: cannot download (Lantiro + UwAmp) using curl."));
}

} // namespace
