#include "platform/http/httpclient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStringDecoder>
#include <QTimer>

#include <limits>

namespace {

// The page's text in the charset its Content-Type header names; without a
// usable one, in the charset the page declares itself (a byte-order mark or
// a <meta> tag near its start); else UTF-8.
QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = contentType.mid(at + 8).trimmed();
        const qsizetype end = name.indexOf(';');
        if (end >= 0)
            name = name.left(end).trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder declared = QStringDecoder::decoderForHtml(body);
    if (declared.isValid())
        return declared.decode(body);
    return QString::fromUtf8(body);
}

// A time-out setting in seconds as milliseconds; fallback when unset or not
// a positive number.
int settingMs(const QSettings &settings, const char *key, int fallback)
{
    bool ok = false;
    const double seconds = settings.value(key).toDouble(&ok);
    if (!ok || !(seconds > 0))
        return fallback;
    return int(qMin(seconds * 1000.0, double(std::numeric_limits<int>::max())));
}

} // namespace

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setCookieJar(new QNetworkCookieJar(m_manager));
    // Follow redirects, but never from https to plain http.
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient()
{
    abort();
}

bool HttpClient::isBusy() const
{
    return !m_reply.isNull();
}

void HttpClient::abort()
{
    if (m_reply)
        m_reply->abort();
}

bool HttpClient::get(const QUrl &url, QString &page, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    m_lastStatus = 0;
    if (isBusy())
        return fail(QStringLiteral("another request is in progress"));
    if (!url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("invalid address"));

    QNetworkRequest request(url);
    request.setRawHeader("Accept", kAccept);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The TLS configuration is the application default, whose peer
    // verification is on: a certificate that does not check out fails.

    emit requestStarted(url);
    QPointer<HttpClient> self(this);
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    bool timedOut = false;
    if (!reply->isFinished()) {
        QEventLoop loop;
        m_loop = &loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

        // Qt sets no time-out of its own: a server that accepts and never
        // answers, never starts TLS, or trickles its page would hold the
        // caller for ever. The connect phase runs only when a new connection
        // is made (a reused one has none) and ends with the first sign that
        // the request went out or an answer is coming.
        const Timeouts limits = timeouts();
        QTimer whole;
        QTimer connecting;
        for (QTimer *timer : { &whole, &connecting }) {
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, &loop, [reply, &timedOut] {
                timedOut = true;
                reply->abort();
            });
        }
        for (auto signal : { &QNetworkReply::encrypted, &QNetworkReply::requestSent,
                 &QNetworkReply::metaDataChanged })
            connect(reply, signal, &connecting, &QTimer::stop);
        connect(reply, &QIODevice::readyRead, &connecting, &QTimer::stop);
        connect(reply, &QNetworkReply::socketStartedConnecting, &connecting,
            [&connecting, limits] { connecting.start(limits.connectMs); });
        whole.start(limits.totalMs);
        loop.exec();
    }
    if (!self) // the client went away while the page loaded
        return fail(QStringLiteral("client closed"));
    // The application quitting ends every event loop, this one included,
    // before the page has come: that request is over.
    if (!reply->isFinished())
        reply->abort();
    m_reply = nullptr;
    reply->deleteLater();

    m_lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut)
        return fail(QStringLiteral("no answer in time"));
    if (reply->error() != QNetworkReply::NoError)
        return fail(reply->errorString());
    if (m_lastStatus < 200 || m_lastStatus > 299)
        return fail(QStringLiteral("HTTP status %1").arg(m_lastStatus));

    page = decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));
    return true;
}

HttpClient::Timeouts HttpClient::configuredTimeouts()
{
    const QSettings settings;
    Timeouts t;
    t.totalMs = settingMs(settings, kTimeoutSetting, kDefaultTimeoutMs);
    t.connectMs
        = qMin(settingMs(settings, kConnectTimeoutSetting, kDefaultConnectTimeoutMs), t.totalMs);
    return t;
}

HttpClient::Timeouts HttpClient::timeouts() const
{
    if (!m_timeouts)
        return configuredTimeouts();
    Timeouts t = *m_timeouts;
    t.connectMs = qMin(t.connectMs, t.totalMs);
    return t;
}

QString HttpClient::quoteHost()
{
    const QString host = QSettings().value(kHostSetting).toString().trimmed();
    return host.isEmpty() ? QString::fromLatin1(kDefaultHost) : host;
}

void HttpClient::setQuoteHost(const QString &host)
{
    QSettings settings;
    if (host.trimmed().isEmpty())
        settings.remove(kHostSetting);
    else
        settings.setValue(kHostSetting, host.trimmed());
}

QUrl HttpClient::quoteUrl(const QString &host, const QString &symbol)
{
    // The host setting names a site, nothing more: no scheme of its own, user,
    // path, query or fragment.
    QUrl site(QStringLiteral("https://") + host.trimmed(), QUrl::StrictMode);
    if (!site.isValid() || site.host().isEmpty() || !site.userInfo().isEmpty()
        || !(site.path().isEmpty() || site.path() == QLatin1String("/")) || site.hasQuery()
        || site.hasFragment())
        return {};

    // "." and ".." would step out of the quote folder; no symbol is named so.
    if (symbol == QLatin1String(".") || symbol == QLatin1String(".."))
        return {};
    const QByteArray segment = QUrl::toPercentEncoding(symbol);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(site.host());
    url.setPort(site.port());
    url.setPath(QString::fromLatin1(kQuotePath) + QString::fromLatin1(segment), QUrl::TolerantMode);
    return url;
}
