#pragma once

#include <QMap>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

/// A web server on the loopback interface. It has its own thread, so the test may block while it serves.
/// With HTTPS, curl trusts its certificate as long as it lives, unless `distrust` is called.
class WebServer : private QThread {
public:
    enum Scheme { Http, Https };

    explicit WebServer(Scheme scheme = Http);
    ~WebServer() override;

    /// `path` begins with a '/'.
    QString url(const QString& path = "/") const;
    /// Any other path is answered with a 404.
    void serve(const QString& path, const QByteArray& content);
    void distrust();

    /// "METHOD path" for each request so far, followed by a blank and the body if it has one.
    QStringList requests() const;

private:
    class Listener;

    void run() override;
    QByteArray respond(const QString& method, const QString& path, const QByteArray& body);

    const Scheme scheme;
    QTemporaryDir keys;
    std::unique_ptr<Listener> listener;
    quint16 port = 0;

    mutable QMutex mutex;
    QMap<QString, QByteArray> pages;
    QStringList received;
};

/// A zip archive of these files, by their relative paths. A content that begins with "#!" is executable.
QByteArray zipOf(const QMap<QString, QByteArray>& files);
/// In hexadecimal.
QString sha256Of(const QByteArray& content);
