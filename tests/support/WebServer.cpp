#include "support/WebServer.h"

#include "support/Programs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>

namespace {

constexpr int patienceInMilliseconds = 60000;

void require(bool condition, const char* problem)
{
    if (!condition)
        throw std::runtime_error(problem);
}

QByteArray readLine(QTcpSocket& socket)
{
    // The wait also ends on a timeout or a disconnect. What has arrived is then returned as it is,
    // and an empty result looks like the blank line that ends the headers.
    while (!socket.canReadLine() && socket.waitForReadyRead(patienceInMilliseconds)) {
    }
    return socket.readLine().trimmed();
}

/// Skips the headers.
QByteArray readBody(QTcpSocket& socket)
{
    int length = 0;
    // Without a Content-Length the length stays 0, and the body is empty.
    for (QByteArray header; !(header = readLine(socket)).isEmpty();)
        if (header.toLower().startsWith("content-length:"))
            length = header.split(':').last().toInt();
    while (socket.bytesAvailable() < length && socket.waitForReadyRead(patienceInMilliseconds)) {
    }
    return socket.read(length);
}

} // namespace

/// Serves one connection at a time.
class WebServer::Listener : public QTcpServer {
public:
    explicit Listener(WebServer& server) : server(server) {}

private:
    void incomingConnection(qintptr descriptor) override
    {
        // The socket lives on the stack, so each early return closes the connection.
        QSslSocket socket;
        socket.setSocketDescriptor(descriptor);
        if (server.scheme == Https) {
            socket.setLocalCertificate(server.keys.filePath("certificate.pem"));
            socket.setPrivateKey(server.keys.filePath("key.pem"), QSsl::Ec);
            socket.setPeerVerifyMode(QSslSocket::VerifyNone);
            socket.startServerEncryption();
            if (!socket.waitForEncrypted(patienceInMilliseconds))
                return;
        }
        // A request line has three parts, as in "GET /a HTTP/1.1"; anything else is dropped
        // without an answer.
        const QByteArrayList request = readLine(socket).split(' ');
        if (request.size() != 3)
            return;
        socket.write(server.respond(request[0], request[1], readBody(socket)));
        // `write` may only have queued the answer, so the socket must outlive its sending.
        // "Connection: close" in the answer tells the client to hang up, which ends this wait.
        socket.waitForDisconnected(patienceInMilliseconds);
    }

    WebServer& server;
};

WebServer::WebServer(Scheme scheme) : scheme(scheme), listener(std::make_unique<Listener>(*this))
{
    // Keeps a proxy configured in the environment from receiving requests meant for the loopback
    // address.
    qputenv("no_proxy", "127.0.0.1");
    if (scheme == Https) {
        // The certificate names the IP address, because a client checks the host in the URL
        // against it.
        const ProgramResult made = runProgram(
            "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-subj", "/CN=test", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                        keys.filePath("key.pem"), "-out", keys.filePath("certificate.pem")});
        require(made.exitCode == 0, "openssl made no certificate");
        qputenv("CURL_CA_BUNDLE", keys.filePath("certificate.pem").toUtf8());
    }
    require(listener->listen(QHostAddress::LocalHost), "the web server cannot listen");
    // The port was picked by the system in `listen`. It is read before the thread starts, so `url`
    // works as soon as the constructor is done.
    port = listener->serverPort();
    // An object can only be pushed to another thread from the one it lives in, so this happens
    // here and not in `run`.
    listener->moveToThread(this);
    start();
}

WebServer::~WebServer()
{
    // The thread uses the listener, the pages and the mutex, so it must have ended before the
    // members are destroyed.
    quit();
    wait();
    distrust();
}

void WebServer::run()
{
    exec();
    // The listener belongs to this thread by now, and so it is destroyed here.
    listener.reset();
}

QString WebServer::url(const QString& path) const
{
    return (scheme == Https ? "https" : "http") + QString("://127.0.0.1:%1").arg(port) + path;
}

void WebServer::serve(const QString& path, const QByteArray& content)
{
    const QMutexLocker lock(&mutex);
    pages[path] = content;
}

void WebServer::distrust()
{
    if (scheme == Https)
        qunsetenv("CURL_CA_BUNDLE");
}

QStringList WebServer::requests() const
{
    const QMutexLocker lock(&mutex);
    return received;
}

QByteArray WebServer::respond(const QString& method, const QString& path, const QByteArray& body)
{
    const QMutexLocker lock(&mutex);
    // A POST of "x=1" to "/a" is recorded as "POST /a x=1"; requests answered with a 404 are
    // recorded too.
    received.append(method + ' ' + path + (body.isEmpty() ? "" : ' ' + body));
    const QByteArray content = pages.value(path, "Not found");
    return QByteArray(pages.contains(path) ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
           "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" +
           content;
}

QByteArray zipOf(const QMap<QString, QByteArray>& files)
{
    const QTemporaryDir directory;
    for (const QString& name : files.keys()) {
        // The file closes at the end of each pass, so its content is on disk before zip reads it.
        QFile file(directory.filePath(name));
        require(QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly),
                "cannot write a file");
        file.write(files[name]);
        if (files[name].startsWith("#!"))
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
    QProcess zip;
    // Running inside the directory makes the archive's paths relative to it.
    zip.setWorkingDirectory(directory.path());
    zip.start("zip", {"-qr", "-", "."});
    require(zip.waitForFinished(patienceInMilliseconds) && zip.exitCode() == 0, "zip made no archive");
    return zip.readAllStandardOutput();
}

QString sha256Of(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}
