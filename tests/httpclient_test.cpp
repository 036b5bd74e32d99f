#include "testsupport.h"

#include "httpsserver.h"
#include "platform/http/httpclient.h"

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
    void hostSetting();

private:
    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("https://%1%2").arg(m_server.hostSetting(), QString(path)));
    }
    HttpsTestServer m_server;
};

void HttpClientTest::initTestCase()
{
    QString error;
    QVERIFY2(HttpsTestServer::trustTestAuthority(&error), qPrintable(error));
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
}

void HttpClientTest::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void HttpClientTest::pageAndHeaders()
{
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
    const auto &headers = m_server.requests().constLast().headers;
    QCOMPARE(headers.value("accept"), QByteArray(HttpClient::kAccept));
    QCOMPARE(headers.value("user-agent"), QByteArray(HttpClient::kUserAgent));
}

void HttpClientTest::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closedPort");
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
    QString page = "kept";
    QString error;
    QVERIFY(!client.get(target, page, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(page, QString("kept"));
}

void HttpClientTest::redirectAndCookies()
{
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
    QCOMPARE(m_server.requests().size(), 3);
    QCOMPARE(m_server.requests().at(1).headers.value("cookie"), QByteArray("session=abc"));
    QCOMPARE(m_server.requests().at(2).headers.value("cookie"), QByteArray("session=abc"));

    // Never from https down to plain http.
    HttpsTestServer::Route down;
    down.status = 302;
    down.location = "http://127.0.0.1:" + QByteArray::number(closedLoopbackPort()) + "/x";
    m_server.setRoute("/down", down);
    QVERIFY(!client.get(url("/down"), page));
}

void HttpClientTest::untrustedCertificateFails()
{
    HttpsTestServer untrusted(HttpsTestServer::Trust::Untrusted);
    QVERIFY2(untrusted.start(), qPrintable(untrusted.errorString()));
    untrusted.setPage("/quote/stock/ibm", "range-current123456789" "1.5\"");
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
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    HttpClient client;
    QTimer::singleShot(50, &client, [&client] {
        QVERIFY(client.isBusy());
        QString dummy;
        QVERIFY(!client.get(QUrl("https://127.0.0.1/"), dummy)); // one request at a time
        client.abort();
    });
    QString page;
    QVERIFY(!client.get(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(silent.serverPort())),
                        page));
    QVERIFY(!client.isBusy());
}

void HttpClientTest::hostSetting()
{
    // A settings file of this process alone, removed afterwards.
    QCoreApplication::setOrganizationName(
        QStringLiteral("ledgerwind-test-%1").arg(QCoreApplication::applicationPid()));
    const QString file = QSettings().fileName();
    HttpClient client;
    QCOMPARE(client.host(), QString(HttpClient::kDefaultHost));
    HttpClient::setQuoteHost(" 127.0.0.1:8443 ");
    QCOMPARE(HttpClient::quoteHost(), QString("127.0.0.1:8443"));
    QCOMPARE(client.quoteUrl("IBM").toString(), QString("https://127.0.0.1:8443/quote/stock/IBM"));
    client.setHost("[::1]:9");
    QCOMPARE(client.quoteUrl("x").toString(), QString("https://[::1]:9/quote/stock/x"));
    HttpClient::setQuoteHost({});
    QCOMPARE(HttpClient::quoteHost(), QString(HttpClient::kDefaultHost));
    QSettings().sync();
    QFile::remove(file);
}

LEDGER_TEST_MAIN(HttpClientTest)
#include "httpclient_test.moc"
