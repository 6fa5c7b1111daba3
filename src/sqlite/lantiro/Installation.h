#pragma once

// Where Lantiro lives. The settings name the home of UwAmp, whose web server's configuration names Lantiro's
// directory, whose "lantiro.ini" names the data directory. Nothing is remembered between two calls.

#include <QString>

// A look-up answers with a directory, or with a text such as "ERROR (1): ...".
inline bool isLookupError(const QString& answer)
{
    return answer.startsWith("ERROR");
}
/// What follows the word "ERROR".
inline QString lookupDetails(const QString& error)
{
    return error.mid(6);
}

QString getWampHome();
// Lantiro's directory ends with a '/'.
QString getLantiroDirFromHttpdConf(const QString& wampHome);
QString getLantiroDir();
QString getLantiroDataDirFromIni(const QString& iniPath);
QString getLantiroDataDirFromWampHome(const QString& wampHome);
QString getLantiroDataDir();

bool setWampHome(const QString& wampHome);
/// Replaces the file in one step. Returns why it could not, and has then changed nothing.
[[nodiscard]] QString setLantiroDataDirInIni(const QString& iniPath, const QString& dataDir);

inline constexpr char wampManagerName[] = "UwAmp.exe";
inline QString wampManagerPath(const QString& wampHome)
{
    return wampHome + '/' + wampManagerName;
}
void startWampManager(const QString& wampHome);

/// The root address of the local web server, ending with a '/'.
QString lantiroServerUrl();

/// The paths of the cached query results: all of them, or those of one dataset.
QStringList lantiroCacheFiles(const QString& lantiroDir, const QString& datasetId = {});
/// Deletes all cached query results, or those older than a day.
void deleteLantiroCache(const QString& wampHome, bool all);

/// What to tell a user whose installation is not found.
inline constexpr char lantiroSetupAdvice[] =
    "setup the location of your (WAMP+Lantiro) server (go to the drop-down menu \"Addons\" and click on "
    "\"Configure Lantiro & WAMP\")";
