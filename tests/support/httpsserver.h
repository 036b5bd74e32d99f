#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <functional>

class QSslSocket;

// A small HTTPS server on 127.0.0.1 for tests and benchmarks. Its
// certificate comes from a test certificate authority made with the openssl
// command when first needed (into a temporary folder that lives as long as the
// process); trustTestAuthority() makes this process trust that authority. An
// untrusted server carries a self-signed certificate no one trusts.
//
// Pages are served per path; an unknown path gives 404. Routes can redirect,
// set cookies, fail a number of times before they answer, answer late, trickle
// or never answer, and call a hook when they are requested (to act in the
// middle of a client's run). The whole server can also accept connections and
// never start TLS on them.
class HttpsTestServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray location; // Location header of a redirect
        QByteArray setCookie; // Set-Cookie header
        int failuresFirst = 0; // answer 503 this many times before the page
        // Silent: the request is read and never answered. Trickle: the head,
        // then the body one byte every trickleMs.
        enum class Answer { Whole, Silent, Trickle } answer = Answer::Whole;
        int delayMs = 0; // a slow page: the answer leaves this much later
        int trickleMs = 50;
        // Runs when the request arrives; for a whole answer without delay,
        // right after the answer was written.
        std::function<void()> onRequest;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    enum class Trust { Trusted, Untrusted };

    explicit HttpsTestServer(Trust trust = Trust::Trusted, QObject *parent = nullptr);

    // Listens on 127.0.0.1, an ephemeral port. False (with errorString())
    // when the certificates cannot be made or the port not bound.
    bool start();
    QString errorString() const { return m_error; }

    // "127.0.0.1:<port>", the form of the quote host setting.
    QString hostSetting() const;

    // Accepts connections and never starts TLS on them (nothing is read).
    void setNeverStartsTls(bool never) { m_neverStartsTls = never; }

    void setRoute(const QByteArray &path, const Route &route);
    void setPage(const QByteArray &path, const QByteArray &body);
    void clearRoutes();

    const QList<Request> &requests() const { return m_requests; }
    int requestCount(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

    // Adds the test authority to the default TLS configuration of this process.
    static bool trustTestAuthority(QString *error = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readRequests(QSslSocket *socket);
    void answer(QSslSocket *socket, const Request &request);
    void writeAnswer(QSslSocket *socket, const Route &route);
    static void trickle(QSslSocket *socket, const QByteArray &bytes, int intervalMs);

    Trust m_trust;
    bool m_neverStartsTls = false;
    QString m_error;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QByteArray, Route> m_routes;
    QHash<QByteArray, int> m_failuresLeft;
    QList<Request> m_requests;
    QHash<QSslSocket *, QByteArray> m_buffers; // bytes of a request not complete yet
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
quint16 closedLoopbackPort();
