/*
 * Finds Lantiro by following a chain of look-ups, from the saved home of the web server through
 * the server's configuration to Lantiro's own ini file. Each step answers with a path or with a
 * text that begins with "ERROR", which the next step hands on unchanged, so a caller tests only
 * the final answer. The rest builds on those paths: it rewrites the data directory in the ini
 * file, starts the server's manager and lists or deletes cached results.
 */
#include "sqlite/lantiro/Installation.h"

#include "common/Settings.h"
#include "system/FileNames.h"
#include "system/OutsidePrograms.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace {

const QByteArray dataDirKey = "datadir";

/// Empty when the file cannot be read.
QByteArray contentOf(const QString& path)
{
    QFile file(resolvePath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The position of the first line that begins with `key`, or -1.
int findLine(const QByteArray& text, const QByteArray& key)
{
    // The added line break lets a key on the very first line match, and it also makes up for the
    // one searched for: in "a\ndatadir" the answer is 2, where "datadir" begins in the original
    // text.
    return ('\n' + text).indexOf('\n' + key);
}

/// From `start` up to the next line break.
QByteArray restOfLine(const QByteArray& text, int start)
{
    int end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    return text.mid(start, end - start);
}

QByteArray withDataDir(QByteArray ini, const QString& dataDir)
{
    const QByteArray line = dataDirKey + "\t\t" + dataDir.toUtf8() + '\n';
    // A line in force is preferred to one commented out with '#', and only the first match is
    // replaced. Without either, the new line goes to the top.
    for (const QByteArray& key : {dataDirKey, QByteArray('#' + dataDirKey)})
        if (const int start = findLine(ini, key); start >= 0)
            return ini.left(start) + line + ini.mid(start + restOfLine(ini, start).size() + 1);
    return line + ini;
}

} // namespace

QString getWampHome()
{
    const QString home = settingText("WAMPHome");
    if (home.isEmpty() || !pathExists(wampManagerPath(home)))
        return "ERROR (1): WAMP home directory is not properly set.";
    return home;
}

QString getLantiroDirFromHttpdConf(const QString& wampHome)
{
    // The alias line holds a pattern, then in quotes the path of a page inside Lantiro's directory.
    constexpr int patternLength = 30;
    constexpr int pageLength = 28;

    const QString path = wampHome + "/bin/apache/conf/httpd.conf";
    if (!pathExists(path))
        return "ERROR (2): File '" + path + "' does not exists";
    const QByteArray text = contentOf(path);
    const int alias = text.indexOf("AliasMatch \"^/lantiro/");
    if (alias < 0)
        return "ERROR (3): Lantiro AliasMatch not found in file '" + path + "'";
    // The skip has to cover the pattern's closing quote. The pieces are then what precedes the
    // path, the path, and what follows it; a missing third piece means that its quote is never
    // closed.
    QByteArrayList pieces = restOfLine(text, alias + patternLength).split('"');
    if (pieces.size() < 2)
        return "ERROR (4): Lantiro path not found (1)";
    if (pieces.size() < 3)
        return "ERROR (5): Lantiro path not found (2)";
    // What is left must still end with '/', as callers append names such as "lantiro.ini"
    // directly.
    pieces[1].chop(pageLength);
    return QString::fromLatin1(pieces[1]).replace('\\', '/');
}

QString getLantiroDir()
{
    const QString home = getWampHome();
    return isLookupError(home) ? home : getLantiroDirFromHttpdConf(home);
}

QString getLantiroDataDirFromIni(const QString& iniPath)
{
    if (!pathExists(iniPath))
        return "ERROR (6): File '" + iniPath + "' does not exists";
    const QByteArray text = contentOf(iniPath);
    // The key and one separator are cut off and trimming removes further blanks:
    // "datadir\t\tD:\data" gives "D:/data".
    if (const int start = findLine(text, dataDirKey); start >= 0)
        return QString::fromUtf8(restOfLine(text, start).mid(dataDirKey.size() + 1))
            .trimmed()
            .replace('\\', '/');
    // The first ".." removes the file name and the second climbs one directory:
    // "C:/UwAmp/www/lantiro/lantiro.ini" leads to "C:/UwAmp/www/data".
    if (const QFileInfo byDefault(resolvePath(iniPath + "/../../data")); byDefault.exists())
        return byDefault.absoluteFilePath();
    return "ERROR (7): invalid 'datadir' parameter in File '" + iniPath + "'";
}

QString getLantiroDataDirFromWampHome(const QString& wampHome)
{
    const QString directory = getLantiroDirFromHttpdConf(wampHome);
    return isLookupError(directory) ? directory : getLantiroDataDirFromIni(directory + "lantiro.ini");
}

QString getLantiroDataDir()
{
    const QString home = getWampHome();
    return isLookupError(home) ? home : getLantiroDataDirFromWampHome(home);
}

bool setWampHome(const QString& wampHome)
{
    return setSetting("WAMPHome", wampHome);
}

QString setLantiroDataDirInIni(const QString& iniPath, const QString& dataDir)
{
    QFile old(resolvePath(iniPath));
    const QByteArray before = old.exists() && old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    // A missing file is no error and counts as empty, but one that cannot be read must stop here,
    // or its other settings would be replaced by the single new line.
    if (old.error() != QFile::NoError)
        return "cannot read '" + iniPath + "': " + old.errorString();
    // Windows does not let an open file be replaced, so this comes before the commit.
    old.close();

    const QByteArray after = withDataDir(before, dataDir);
    QSaveFile file(old.fileName());
    // `commit` would overlook a failure of its own flush.
    if (!file.open(QIODevice::WriteOnly) || file.write(after) != after.size() || !file.flush() ||
        !file.commit())
        return "cannot write '" + iniPath + "': " + file.errorString();
    return {};
}

void startWampManager(const QString& wampHome)
{
    startDetached(resolvePath(wampManagerPath(wampHome)));
}

QString lantiroServerUrl()
{
    const QString url = settingText("LantiroServerURL", "http://localhost/");
    return url.endsWith('/') ? url : url + '/';
}

// A null identifier selects the results of all datasets. One that is empty but not null does not,
// as it still adds the dash.
QStringList lantiroCacheFiles(const QString& lantiroDir, const QString& datasetId)
{
    // A dataset's results are "query_" + its identifier + "-" + a key. Nothing tells an identifier's dashes
    // from the key's, so clearing "a" clears "a-b" too: a cache may lose too much, never keep a stale result.
    const QString start = "query_" + datasetId + (datasetId.isNull() ? "" : "-");
    const QDir cache(resolvePath(lantiroDir + "tempdata/cache"));
    QStringList paths;
    // The identifier is compared literally afterwards and kept out of the filter, where characters
    // such as '[' or '*' would act as wildcards.
    for (const QString& name : cache.entryList({"query_*.json"}, QDir::Files, QDir::NoSort))
        if (name.startsWith(start))
            paths.append(cache.filePath(name));
    return paths;
}

void deleteLantiroCache(const QString& wampHome, bool all)
{
    const QString directory = getLantiroDirFromHttpdConf(wampHome);
    if (isLookupError(directory))
        return;
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const QString& path : lantiroCacheFiles(directory))
        if (all || QFileInfo(path).lastModified() < yesterday)
            QFile::remove(path);
}
