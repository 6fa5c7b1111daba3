#include "system/Downloads.h"

#include "system/OutsidePrograms.h"

#include <QCryptographicHash>
#include <QFileInfo>

Download downloadAndVerify(const QString& url, const QString& sha256, const QString& file)
{
    const QFileInfo target(file);
    const ProgramEnd end = runToEnd(OutsideProgram::Curl, {"-g", "-o", target.fileName(), url}, target.path(),
                                    {.millisecondsToFinish = 600000});
    if (!end.started)
        return Download::NotStarted;

    QFile content(file);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!end.succeeded() || !content.open(QIODevice::ReadOnly) || !digest.addData(&content))
        return Download::Failed;
    return digest.result().toHex() == sha256.trimmed().toLower() ? Download::Verified : Download::WrongDigest;
}

bool unpackArchive(const QString& archive, const QString& directory)
{
    constexpr int doneWithWarnings = 1;
    const ProgramEnd end =
        runToEnd(OutsideProgram::Unzip, {"-o", "-qq", archive}, directory, {.millisecondsToFinish = 60000});
    return end.succeeded() || end.exitCode == doneWithWarnings;
}
