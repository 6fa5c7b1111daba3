#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

/// While it lives, its programs come first on the PATH, and what is handed to the desktop is only noted.
class FakePrograms : public QObject {
    Q_OBJECT

public:
    FakePrograms();
    ~FakePrograms() override;

    /// A program that notes its arguments, then runs these shell commands.
    void add(const QString& name, const QString& commands = {}) const;
    /// Waits until the program has been started, and forgets that it was.
    QStringList takeArguments(const QString& name) const;

    QList<QUrl> opened;
    QTemporaryDir directory;

private slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    QByteArray originalPath = qgetenv("PATH");
};
