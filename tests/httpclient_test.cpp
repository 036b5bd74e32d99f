/*
 * Tests HttpClient against a local HTTPS server, HttpsTestServer, whose routes set the status,
 * headers, body, location, cookie and answer pacing. The server records each request it receives,
 * so tests can check the headers and cookies the client sent. initTestCase trusts the test
 * authority and starts the shared server once; init() clears routes and recorded requests before
 * each test. The cases cover charset decoding, failures, redirects and cookies, certificate
 * checks, abort, bounded waits and the host and time-out settings. Every failing get() checked
 * here returns false and leaves the caller's page string as it was.
 */
#include "httpsserver.h"
#include "platform/http/httpclient.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>

class HttpClientTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pageAndHeaders();
    void failures_data();
    void failures();
    void redirectAndCookies();
    void untrustedCertificateFails();
    void abortEndsWait();
    void boundedWaits_data();
    void boundedWaits();
    void pageCharset_data();
    void pageCharset();
    void settings();

private:
    // Builds an https URL on the shared server from its host setting (host and port) and the given
    // path.
    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("https://%1%2").arg(m_server.hostSetting(), QString(path)));
    }
    HttpsTestServer m_server;
};

void HttpClientTest::initTestCase()
{
    QString error;
    // The test authority has to be trusted before any request, or every get() against the server
    // would fail its certificate check.
    QVERIFY2(HttpsTestServer::trustTestAuthority(&error), qPrintable(error));
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
}

void HttpClientTest::init()
{
    // Routes and recorded requests are shared state on the one server, so each test starts from
    // none of either.
    m_server.clearRoutes();
    m_server.clearRequests();
}

void HttpClientTest::pageAndHeaders()
{
    // The body is encoded as ISO-8859-1, as the header declares. get() must decode it to a QString
    // by that charset, and the result is compared with the same text spelled in UTF-8.
    HttpsTestServer::Route route;
    route.body = "caf\xe9\tbar";
    route.contentType = "text/html; charset=ISO-8859-1";
    m_server.setRoute("/quote/stock/ibm", route);
    HttpClient client;
    QString page;
    QString error;
    QVERIFY2(client.get(HttpClient::quoteUrl(m_server.hostSetting(), "ibm"), page, &error),
        qPrintable(error));
    QCOMPARE(page, QString::fromUtf8("caf\xc3\xa9\tbar"));
    QCOMPARE(client.lastStatus(), 200);
    // Header names in the recorded request are looked up in lower case. The client must send its
    // Accept and User-Agent constants.
    const auto &headers = m_server.requests().constLast().headers;
    QCOMPARE(headers.value("accept"), QByteArray(HttpClient::kAccept));
    QCOMPARE(headers.value("user-agent"), QByteArray(HttpClient::kUserAgent));
}

void HttpClientTest::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closedPort");
    // A 302 without a Location counts as a failure. In the closed-port row the status is never
    // used, because no request reaches the server.
    QTest::newRow("404") << 404 << false;
    QTest::newRow("503") << 503 << false;
    QTest::newRow("redirect without location") << 302 << false;
    QTest::newRow("closed port") << 0 << true;
}

void HttpClientTest::failures()
{
    QFETCH(int, status);
    QFETCH(bool, closedPort);
    HttpsTestServer::Route route;
    route.status = status;
    route.body = "<html>range-current</html>";
    m_server.setRoute("/p", route);
    const QUrl target = closedPort
        ? QUrl(QStringLiteral("https://127.0.0.1:%1/p").arg(closedLoopbackPort()))
        : url("/p");
    HttpClient client;
    // Seeding the page with "kept" proves that a failed get() does not overwrite it.
    QString page = "kept";
    QString error;
    QVERIFY(!client.get(target, page, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(page, QString("kept"));
}

void HttpClientTest::redirectAndCookies()
{
    // /from answers 302 to /to and sets a session cookie. The cookie must go with the redirected
    // request and with a later get() on the same client, so the client keeps cookies between
    // calls.
    HttpsTestServer::Route moved;
    moved.status = 302;
    moved.location = "/to";
    moved.setCookie = "session=abc; Path=/";
    m_server.setRoute("/from", moved);
    m_server.setPage("/to", "arrived");
    m_server.setPage("/later", "again");
    HttpClient client;
    QString page;
    QVERIFY(client.get(url("/from"), page));
    QCOMPARE(page, QString("arrived"));
    QVERIFY(client.get(url("/later"), page));
    // Qt's connection layer now and then sends the first request a second
    // time on a fresh connection; what matters is what each path carried.
    QList<QByteArray> seen;
    // Runs of identical "path cookie" entries collapse into one, so a resent request counts once.
    // /from carries no cookie header, so its entry ends in a bare space.
    for (const auto &r : m_server.requests())
        if (seen.isEmpty() || seen.constLast() != r.path + ' ' + r.headers.value("cookie"))
            seen << r.path + ' ' + r.headers.value("cookie");
    QCOMPARE(seen, QList<QByteArray>({ "/from ", "/to session=abc", "/later session=abc" }));

    // Never from https down to plain http.
    HttpsTestServer::Route down;
    down.status = 302;
    down.location = "http://127.0.0.1:" + QByteArray::number(closedLoopbackPort()) + "/x";
    m_server.setRoute("/down", down);
    QVERIFY(!client.get(url("/down"), page));
}

void HttpClientTest::untrustedCertificateFails()
{
    // With an untrusted certificate the TLS handshake fails. get() returns false and the server
    // records no request, because no HTTP is sent over that link.
    HttpsTestServer untrusted(HttpsTestServer::Trust::Untrusted);
    QVERIFY2(untrusted.start(), qPrintable(untrusted.errorString()));
    untrusted.setPage("/quote/stock/ibm",
        "range-current123456789"
        "1.5\"");
    HttpClient client;
    QString page = "kept";
    QString error;
    QVERIFY(!client.get(HttpClient::quoteUrl(untrusted.hostSetting(), "ibm"), page, &error));
    QCOMPARE(page, QString("kept"));
    QCOMPARE(untrusted.requests().size(), 0); // nothing was sent over the unverified link
}

void HttpClientTest::abortEndsWait()
{
    // A server that accepts and never answers: only abort() ends the wait.
    QTcpServer silent;
    // A plain TCP listener that never answers a TLS handshake, so get() can only end through
    // abort() or a time-out.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    HttpClient client;
    // get() waits inside an event loop, so this 50 ms timer fires during the outer call. There it
    // checks that the client is busy and refuses a second get(), then aborts, which makes the
    // outer get() return false.
    QTimer::singleShot(50, &client, [&client] {
        QVERIFY(client.isBusy());
        QString dummy;
        QVERIFY(!client.get(QUrl("https://127.0.0.1/"), dummy)); // one request at a time
        client.abort();
    });
    QString page;
    QVERIFY(
        !client.get(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(silent.serverPort())), page));
    QVERIFY(!client.isBusy());
}

// Registers the enum as a metatype so that it can be a QTest data column.
Q_DECLARE_METATYPE(HttpsTestServer::Route::Answer)

void HttpClientTest::boundedWaits_data()
{
    QTest::addColumn<bool>("neverTls");
    QTest::addColumn<HttpsTestServer::Route::Answer>("answer");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("totalMs");
    QTest::addColumn<int>("connectMs");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("atLeastMs"); // failures: the bound that ended the wait
    using A = HttpsTestServer::Route::Answer;
    // The connect phase ends once the request is out: a server that reads it
    // and stalls is bounded by the whole time-out, not the connect phase.
    QTest::newRow("silent after TLS") << false << A::Silent << 0 << 800 << 200 << false << 800;
    QTest::newRow("never starts TLS") << true << A::Whole << 0 << 20000 << 300 << false << 300;
    QTest::newRow("trickles") << false << A::Trickle << 0 << 800 << 200 << false << 800;
    QTest::newRow("slow within bounds") << false << A::Whole << 400 << 5000 << 200 << true << 0;
}

// A server that accepts and then stalls, never starts TLS or trickles its page
// a byte at a time ends the wait at the configured bound, never later.
void HttpClientTest::boundedWaits()
{
    QFETCH(bool, neverTls);
    QFETCH(HttpsTestServer::Route::Answer, answer);
    QFETCH(int, delayMs);
    QFETCH(int, totalMs);
    QFETCH(int, connectMs);
    QFETCH(bool, succeeds);
    QFETCH(int, atLeastMs);
    // Each row gets its own server, so setNeverStartsTls and the pacing of the route never reach
    // the shared server.
    HttpsTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setNeverStartsTls(neverTls);
    HttpsTestServer::Route route;
    // A 4000-byte body, so a success is recognised by the page length.
    route.body = QByteArray(4000, 'x');
    route.answer = answer;
    route.delayMs = delayMs;
    server.setRoute("/p", route);

    HttpClient client;
    client.setTimeouts({ totalMs, connectMs });
    QString page = "kept";
    QString error;
    QElapsedTimer clock;
    clock.start();
    const bool ok
        = client.get(QUrl(QStringLiteral("https://%1/p").arg(server.hostSetting())), page, &error);
    const qint64 took = clock.elapsed();
    QCOMPARE(ok, succeeds);
    QVERIFY(!client.isBusy());
    if (succeeds) {
        QCOMPARE(page.size(), 4000);
        return;
    }
    QCOMPARE(page, QString("kept"));
    QVERIFY(!error.isEmpty());
    // The wait must end no earlier than the bound minus 50 ms and no later than the bound plus
    // 5000 ms. For the silent row that means 750 ≤ took < 5800.
    QVERIFY2(took >= atLeastMs - 50, qPrintable(QString::number(took)));
    QVERIFY2(took < atLeastMs + 5000, qPrintable(QString::number(took)));
}

void HttpClientTest::pageCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QString name = QString::fromUtf8("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale");
    // The body declares its charset in a meta tag and the header names none, so the meta charset
    // decides the decoding.
    QTest::newRow("meta charset")
        << QByteArray("text/html")
        << QByteArray(
               "<html><head><meta charset=\"iso-8859-1\"></head>Soci\xe9t\xe9 G\xe9n\xe9rale")
        << "<html><head><meta charset=\"iso-8859-1\"></head>" + name;
    QTest::newRow("meta http-equiv windows-1252")
        << QByteArray("text/html")
        << QByteArray(
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
               "\x93Soci\xe9t\xe9\x94")
        << QString::fromUtf8(
               "<meta http-equiv=\"Content-Type\" content=\"text/html; "
               "charset=windows-1252\">\xe2\x80\x9cSoci\xc3\xa9t\xc3\xa9\xe2\x80\x9d");
    // The header says UTF-8 while the meta tag says ISO-8859-1. The body bytes are UTF-8, so the
    // expected text shows that the header is used.
    QTest::newRow("header charset wins")
        << QByteArray("text/html; charset=utf-8")
        << QByteArray("<meta charset=\"iso-8859-1\">Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale")
        << "<meta charset=\"iso-8859-1\">" + name;
    // With no charset anywhere, the bytes are read as UTF-8.
    QTest::newRow("no declaration is UTF-8")
        << QByteArray("text/html") << QByteArray("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale")
        << name;
}

// Decodes each row's page through get() and compares it with the expected QString.
void HttpClientTest::pageCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    HttpsTestServer::Route route;
    route.contentType = contentType;
    route.body = body;
    m_server.setRoute("/p", route);
    HttpClient client;
    QString page;
    QVERIFY(client.get(url("/p"), page));
    QCOMPARE(page, expected);
}

void HttpClientTest::settings()
{
    // A settings file of this process alone, removed afterwards.
    QCoreApplication::setOrganizationName(
        QStringLiteral("ledgerwind-test-%1").arg(QCoreApplication::applicationPid()));
    // The organization name carries the process id, so this QSettings file belongs to this run
    // alone; it is deleted at the end.
    const QString file = QSettings().fileName();
    HttpClient client;
    QCOMPARE(client.host(), QString(HttpClient::kDefaultHost));
    // Surrounding spaces are trimmed. A client with no host of its own follows the stored quote
    // host, even one created before the change.
    HttpClient::setQuoteHost(" 127.0.0.1:8443 ");
    QCOMPARE(HttpClient::quoteHost(), QString("127.0.0.1:8443"));
    QCOMPARE(client.quoteUrl("IBM").toString(), QString("https://127.0.0.1:8443/quote/stock/IBM"));
    // setHost overrides the stored host for this client only, and an IPv6 literal is kept in
    // brackets.
    client.setHost("[::1]:9");
    QCOMPARE(client.quoteUrl("x").toString(), QString("https://[::1]:9/quote/stock/x"));
    HttpClient::setQuoteHost({});
    QCOMPARE(HttpClient::quoteHost(), QString(HttpClient::kDefaultHost));

    // Time-outs: 30 s and 10 s unless set; seconds with decimals; the connect
    // phase never longer than the whole; nonsense gives the default.
    QCOMPARE(client.timeouts().totalMs, 30000);
    QCOMPARE(client.timeouts().connectMs, 10000);
    // Time-outs are re-read from the settings on each call. "2.5" s gives 2500 ms, and the 4 s
    // connect value is cut to the 2500 ms total.
    QSettings().setValue(HttpClient::kTimeoutSetting, "2.5");
    QSettings().setValue(HttpClient::kConnectTimeoutSetting, "4");
    QCOMPARE(client.timeouts().totalMs, 2500);
    QCOMPARE(client.timeouts().connectMs, 2500);
    // An unparsable total and a negative connect value both fall back to the defaults of 30000 and
    // 10000 ms.
    QSettings().setValue(HttpClient::kTimeoutSetting, "soon");
    QSettings().setValue(HttpClient::kConnectTimeoutSetting, "-1");
    QCOMPARE(client.timeouts().totalMs, 30000);
    QCOMPARE(client.timeouts().connectMs, 10000);
    // Removes the quotes group and syncs before the settings file itself is deleted.
    QSettings().remove(QStringLiteral("quotes"));
    QSettings().sync();
    QFile::remove(file);
}

LEDGER_TEST_MAIN(HttpClientTest)
#include "httpclient_test.moc"
