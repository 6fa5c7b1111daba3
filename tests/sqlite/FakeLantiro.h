#pragma once

#include "SqliteTest.h"

#include "common/Settings.h"
#include "support/FakePrograms.h"

#include <QDir>

/// A made-up installation in the temporary directory "uwamp", which the settings name. Its manager is a
/// script, and fakes stand in for tasklist and taskkill: no real process is ever ended.
class FakeLantiro {
public:
    FakeLantiro()
    {
        for (const QString& directory : {home + "/bin/apache/conf", dir + "tempdata/cache", dataDir})
            QDir().mkpath(directory);
        for (const char* program : {"tasklist", "taskkill", manager})
            programs.add(program);
        write(conf, "Listen 80\r\n" + aliasLine(dir) + "\r\n");
        write(ini, "# Lantiro\n");
        pluginSettings().clear();
        pluginSettings().setValue("WAMPHome", home);
        // No request may reach a web server of this machine.
        pluginSettings().setValue("LantiroServerURL", "file:///nowhere/");
    }
    ~FakeLantiro() { pluginSettings().clear(); }

    static QByteArray aliasLine(const QString& directory)
    {
        return "AliasMatch \"^/lantiro/(.*)$\"   \"" + directory.toLatin1() +
               "interface/public/router.html\"";
    }
    static void write(const QString& path, const QByteArray& content = {})
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : "(no file)";
    }
    static void forgetHome() { pluginSettings().remove("WAMPHome"); }

    void addToCache(const QStringList& names) const
    {
        for (const QString& name : names)
            write(dir + "tempdata/cache/" + name);
    }
    QStringList cache() const { return QDir(dir + "tempdata/cache").entryList(QDir::Files, QDir::Name); }

    static constexpr char manager[] = "uwamp/UwAmp.exe"; ///< among `programs`
    FakePrograms programs;
    const QString home = programs.directory.filePath("uwamp");
    const QString conf = home + "/bin/apache/conf/httpd.conf";
    const QString dir = home + "/www/lantiro/";
    const QString ini = dir + "lantiro.ini";
    const QString dataDir = home + "/www/data";
    const QString catalogue = dir + "tempdata/lantiro.sqlite";
    const QString statistics = dir + "tempdata/lantiro_stats.sqlite";
};
