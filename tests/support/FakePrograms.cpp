/*
 * Puts shell scripts in a temporary folder at the head of the PATH and reads back what each was
 * called with from a file that it leaves beside itself.
 */
#include "support/FakePrograms.h"

#include "support/Answers.h"

#include <QDesktopServices>
#include <QFile>

namespace {

constexpr const char* schemes[] = {"file", "http", "https"};

} // namespace

FakePrograms::FakePrograms()
{
    qputenv("PATH", directory.path().toUtf8() + ':' + originalPath);
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

FakePrograms::~FakePrograms()
{
    qputenv("PATH", originalPath);
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void FakePrograms::add(const QString& name, const QString& commands) const
{
    QFile script(directory.filePath(name));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The list of arguments is renamed into place only when complete, so `takeArguments` cannot
    // read half of it.
    script.write("#!/bin/sh\n"
                 "for word; do printf '%s\\n' \"$word\"; done >\"$0.part\"\n"
                 "mv \"$0.part\" \"$0.arguments\"\n" +
                 commands.toUtf8() + '\n');
    script.setPermissions(script.permissions() | QFile::ExeOwner);
}

QStringList FakePrograms::takeArguments(const QString& name) const
{
    QFile file(directory.filePath(name + ".arguments"));
    EXPECT_TRUE(eventually([&] { return file.isOpen() || file.open(QIODevice::ReadOnly); }))
        << name << " was not started";
    QStringList arguments = QString(file.readAll()).split('\n');
    // Each argument ends with a line end: "a\nb\n" splits into "a", "b" and an empty piece, which
    // goes. No arguments give an empty list.
    arguments.removeLast();
    file.remove();
    return arguments;
}
