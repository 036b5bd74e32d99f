/*
 * A loopback HTTPS server for tests that serves scripted routes with one of two certificates, made
 * once by running the openssl command line. Each accepted connection becomes a QSslSocket doing
 * server-side TLS. readRequests cuts its buffered bytes into requests at the blank line and
 * records each one. answer then picks the route, or 404 when none matches, or 503 while that
 * route's failuresFirst count lasts, and writeAnswer sends the head and then the body, either
 * whole or one byte at a time. start must succeed before hostSetting names a real port, and
 * trustTestAuthority puts the CA into the default SSL configuration so clients accept the trusted
 * certificate.
 */
#include "httpsserver.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

struct Material
{
    bool ok = false;
    QString error;
    QSslCertificate ca;
    QSslCertificate trustedCert;
    QSslKey trustedKey;
    QSslCertificate untrustedCert;
    QSslKey untrustedKey;
};

// Output and errors are merged so a failure message holds both. Any of a 60 second timeout, a
// crash or a non-zero exit fails, and error then holds the command line and everything openssl
// printed.
bool runOpenssl(const QString &dir, const QStringList &args, QString &error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("openssl %1: %2")
                    .arg(args.join(' '), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// Gives an empty array when the file cannot be opened, which the null checks in material turn into
// a failure.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Made once per process: a CA, a server certificate it signs for the
// loopback addresses, and a self-signed certificate no one trusts.
const Material &material()
{
    // A static local built by a lambda, so the certificates are made on the first call only. A
    // failure is cached too, and every later call reports the same error. The temporary folder is
    // static as well, so it lasts until the process ends.
    static const Material m = [] {
        Material r;
        static QTemporaryDir dir;
        const QString d = dir.path();
        QFile ext(d + "/server.ext");
        if (!ext.open(QIODevice::WriteOnly)) {
            r.error = QStringLiteral("cannot write %1").arg(ext.fileName());
            return r;
        }
        ext.write("basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n");
        ext.close();
        const QStringList ec { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes" };
        QString error;
        // The four commands are chained with &&, so the first failure skips the rest and leaves
        // its message in error. The order matters because the CA key and certificate must exist
        // before the request is signed.
        const bool ok
            = runOpenssl(d,
                  QStringList { "req", "-x509" } + ec
                      + QStringList { "-keyout", "ca.key", "-out", "ca.crt", "-days", "3", "-subj",
                          "/CN=Ledgerwind Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                          "-addext", "keyUsage=critical,keyCertSign,cRLSign" },
                  error)
            && runOpenssl(d,
                QStringList { "req" } + ec
                    + QStringList { "-keyout", "server.key", "-out", "server.csr", "-subj",
                        "/CN=127.0.0.1" },
                error)
            && runOpenssl(d,
                { "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.crt", "-days", "3", "-extfile",
                    "server.ext" },
                error)
            && runOpenssl(d,
                QStringList { "req", "-x509" } + ec
                    + QStringList { "-keyout", "self.key", "-out", "self.crt", "-days", "3",
                        "-subj", "/CN=127.0.0.1", "-addext",
                        "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost" },
                error);
        if (!ok) {
            r.error = error;
            return r;
        }
        r.ca = QSslCertificate(readFile(d + "/ca.crt"));
        r.trustedCert = QSslCertificate(readFile(d + "/server.crt"));
        r.trustedKey = QSslKey(readFile(d + "/server.key"), QSsl::Ec);
        r.untrustedCert = QSslCertificate(readFile(d + "/self.crt"));
        r.untrustedKey = QSslKey(readFile(d + "/self.key"), QSsl::Ec);
        // Usable only when all five items parsed back non-null.
        r.ok = !r.ca.isNull() && !r.trustedCert.isNull() && !r.trustedKey.isNull()
            && !r.untrustedCert.isNull() && !r.untrustedKey.isNull();
        if (!r.ok)
            r.error = QStringLiteral("the test certificates could not be read back");
        return r;
    }();
    return m;
}

// The reason phrase for the status line; codes not listed get the word "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

HttpsTestServer::HttpsTestServer(Trust trust, QObject *parent)
    : QTcpServer(parent)
    , m_trust(trust)
{
}

// Fails with the cached error when the certificates could not be made. The contains check keeps
// repeated calls from adding the CA twice to the default configuration.
bool HttpsTestServer::trustTestAuthority(QString *error)
{
    const Material &m = material();
    if (!m.ok) {
        if (error)
            *error = m.error;
        return false;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!config.caCertificates().contains(m.ca)) {
        config.addCaCertificate(m.ca);
        QSslConfiguration::setDefaultConfiguration(config);
    }
    return true;
}

// Chooses the certificate and key by the trust given at construction, then listens on port 0 so
// the system picks a free loopback port.
bool HttpsTestServer::start()
{
    const Material &m = material();
    if (!m.ok) {
        m_error = m.error;
        return false;
    }
    m_certificate = m_trust == Trust::Trusted ? m.trustedCert : m.untrustedCert;
    m_key = m_trust == Trust::Trusted ? m.trustedKey : m.untrustedKey;
    if (!listen(QHostAddress::LocalHost, 0)) {
        m_error = QTcpServer::errorString();
        return false;
    }
    return true;
}

QString HttpsTestServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

// Setting a route again restarts its count of forced failures.
void HttpsTestServer::setRoute(const QByteArray &path, const Route &route)
{
    m_routes.insert(path, route);
    m_failuresLeft.insert(path, route.failuresFirst);
}

void HttpsTestServer::setPage(const QByteArray &path, const QByteArray &body)
{
    Route route;
    route.body = body;
    setRoute(path, route);
}

void HttpsTestServer::clearRoutes()
{
    m_routes.clear();
    m_failuresLeft.clear();
}

// Compares the raw request target, so "/a?x=1" is not counted for "/a".
int HttpsTestServer::requestCount(const QByteArray &path) const
{
    int n = 0;
    for (const Request &r : m_requests)
        n += r.path == path ? 1 : 0;
    return n;
}

// In this mode the socket is parented to the server and never read, so a client waits in its TLS
// handshake until the server is destroyed.
void HttpsTestServer::incomingConnection(qintptr descriptor)
{
    if (m_neverStartsTls) {
        // Held open, never read from, closed with the server.
        auto *held = new QTcpSocket(this);
        if (!held->setSocketDescriptor(descriptor))
            delete held;
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone); // clients carry no certificate
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readRequests(socket); });
    // The socket deletes itself after a disconnect. Removing its buffer when it is destroyed keeps
    // m_buffers from holding a key for a freed socket.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->close(); });
    socket->startServerEncryption();
}

// Each socket's buffer keeps partial reads, and the loop serves every complete request already
// received. For example, "GET /a HTTP/1.1\r\nHost: x\r\n\r\n" gives method GET, path /a and header
// host = x. The trailing '\r' left by splitting on '\n' is trimmed away, and a line whose colon is
// first or missing is ignored.
void HttpsTestServer::readRequests(QSslSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4); // GET requests carry no body
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        m_requests.append(request);
        answer(socket, request);
    }
}

// The route is copied, so the busy substitution never changes the stored route. With failuresFirst
// = 2, the first two requests get 503 "busy" with no Location or cookie, and the third gets the
// real answer.
void HttpsTestServer::answer(QSslSocket *socket, const Request &request)
{
    auto it = m_routes.constFind(request.path);
    Route route;
    if (it == m_routes.constEnd()) {
        route.status = 404;
        route.body = "<html>not found</html>";
    } else {
        route = *it;
        int &left = m_failuresLeft[request.path];
        if (left > 0) {
            --left;
            route.status = 503;
            route.body = "<html>busy</html>";
            route.location.clear();
            route.setCookie.clear();
        }
    }
    // A silent route never answers but still runs onRequest. A delayed route runs onRequest before
    // writing. Its timer is tied to the socket, so the write is dropped if the socket is gone. An
    // immediate route writes first and runs onRequest afterwards.
    if (route.answer == Route::Answer::Silent || route.delayMs > 0) {
        if (route.onRequest)
            route.onRequest();
        if (route.answer != Route::Answer::Silent)
            QTimer::singleShot(
                route.delayMs, socket, [this, socket, route] { writeAnswer(socket, route); });
        return;
    }
    writeAnswer(socket, route);
    if (route.onRequest)
        route.onRequest();
}

void HttpsTestServer::writeAnswer(QSslSocket *socket, const Route &route)
{
    // Content-Length counts the whole body even when it is trickled, so the client waits for every
    // byte.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status)
        + "\r\nContent-Type: " + route.contentType
        + "\r\nContent-Length: " + QByteArray::number(route.body.size());
    if (!route.location.isEmpty())
        head += "\r\nLocation: " + route.location;
    if (!route.setCookie.isEmpty())
        head += "\r\nSet-Cookie: " + route.setCookie;
    socket->write(head + "\r\n\r\n");
    if (route.answer == Route::Answer::Trickle)
        trickle(socket, route.body, route.trickleMs);
    else
        socket->write(route.body);
}

// Writes one byte, then schedules the rest after intervalMs. Tying the timer to the socket ends
// the chain when the socket is destroyed.
void HttpsTestServer::trickle(QSslSocket *socket, const QByteArray &bytes, int intervalMs)
{
    if (bytes.isEmpty())
        return;
    socket->write(bytes.left(1));
    QTimer::singleShot(intervalMs, socket,
        [socket, rest = bytes.mid(1), intervalMs] { trickle(socket, rest, intervalMs); });
}

// Binding port 0 and closing again yields a loopback port that is free at that moment but not
// reserved. It gives 1 when even the probe cannot listen.
quint16 closedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 1;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
