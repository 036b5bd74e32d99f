#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// The program's one HTTP client: a GET at a time, cookies kept between
// requests, redirects followed (never from https down to http), the Accept and
// User-Agent headers the quote site expects, and the server's TLS certificate
// verified against the system's trusted authorities. A request waits in a
// local event loop, so the window keeps painting and its Quit button works
// while a page loads; the wait is bounded (see timeouts()), so a server that
// stalls or trickles cannot hold a caller for ever.
class HttpClient : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kAccept
        = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
    static constexpr const char *kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

    // The quote site: setting "quotes/host" of the user's QSettings, "host" or
    // "host:port" (an IPv6 address in brackets). See README, "Quote site".
    static constexpr const char *kHostSetting = "quotes/host";
    static constexpr const char *kDefaultHost = "www.marketwatch.com";
    static constexpr const char *kQuotePath = "/quote/stock/";

    // Bounds on one request, settings "quotes/timeout" and
    // "quotes/connectTimeout" in seconds (decimals allowed): the whole request,
    // and its connect phase (name look-up, connection, TLS handshake, up to the
    // request being sent). A request that runs over either fails. See README,
    // "Quote site".
    static constexpr const char *kTimeoutSetting = "quotes/timeout";
    static constexpr const char *kConnectTimeoutSetting = "quotes/connectTimeout";
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    struct Timeouts
    {
        int totalMs = kDefaultTimeoutMs;
        int connectMs = kDefaultConnectTimeoutMs; // never more than totalMs
    };

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // GET url. True with the response body as text in page; false on any
    // failure (bad address, name look-up, connection, TLS, an HTTP status
    // outside 2xx, a redirect that cannot be followed, a time-out, abort), with a short
    // reason in error. page is left alone on failure. A call made while
    // another request is in flight fails at once.
    bool get(const QUrl &url, QString &page, QString *error = nullptr);

    // Ends the request in flight as a failure; nothing when idle.
    void abort();
    bool isBusy() const;

    // Status code of the last response (0 when none arrived).
    int lastStatus() const { return m_lastStatus; }

    QNetworkAccessManager *manager() const { return m_manager; }

    // The quote host setting, or kDefaultHost when unset or blank.
    static QString quoteHost();
    static void setQuoteHost(const QString &host);

    // The time-out settings; a missing, unreadable or non-positive value
    // gives its default.
    static Timeouts configuredTimeouts();
    // Bounds this client uses: those set on it, else the settings.
    Timeouts timeouts() const;
    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }

    // The host this client asks: one set on it, else the setting.
    QString host() const { return m_host.isEmpty() ? quoteHost() : m_host; }
    void setHost(const QString &host) { m_host = host.trimmed(); }

    // https://<host>/quote/stock/<symbol>. The symbol is one encoded path
    // segment, so no symbol can change the path, add a query or a fragment.
    // Invalid when host is not a plain "host" or "host:port".
    static QUrl quoteUrl(const QString &host, const QString &symbol);
    QUrl quoteUrl(const QString &symbol) const { return quoteUrl(host(), symbol); }

signals:
    // Emitted before each request leaves (tests and benchmarks count them).
    void requestStarted(const QUrl &url);

private:
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QPointer<QEventLoop> m_loop;
    int m_lastStatus = 0;
    QString m_host;
    std::optional<Timeouts> m_timeouts;
};
