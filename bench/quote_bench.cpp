// The quote run's own overhead: a run over an account of 500 holdings
// against the local HTTPS server, beside the time the same client takes to
// fetch the same 500 pages bare. The ratio is what the run adds (extraction,
// posts, record rules, snapshots, grid updates, event processing).
//
//   QT_QPA_PLATFORM=offscreen ./bench/quote_bench

#include "tests/storefixture.h"
#include "tests/support/httpsserver.h"
#include "platform/http/httpclient.h"
#include "window/appwindows.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int Holdings = 500;

QString symbolOf(int h)
{
    return QStringLiteral("S%1").arg(h, 3, 10, QLatin1Char('0'));
}

void writeData()
{
    StoreFixture::writeAccounts({"1001"});
    QList<StoreFixture::Holding> holdings;
    for (int h = 0; h < Holdings; ++h)
        holdings.append({"1001", symbolOf(h), symbolOf(h) + " Corp", 100.0 + h, 10, 9});
    StoreFixture::writeSummary(holdings);
}

double fetchBare(HttpClient &client, const QString &host)
{
    QElapsedTimer timer;
    timer.start();
    QString page;
    for (int h = 0; h < Holdings; ++h)
        if (!client.get(HttpClient::quoteUrl(host, symbolOf(h).toLower()), page))
            std::printf("bare fetch of %s failed\n", qPrintable(symbolOf(h)));
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ScopedDialogHandler quiet([](const DialogRequest &) { return DialogAnswer{}; });

    QString error;
    HttpsTestServer server;
    if (!HttpsTestServer::trustTestAuthority(&error) || !server.start()) {
        std::printf("server: %s %s\n", qPrintable(error), qPrintable(server.errorString()));
        return 1;
    }
    for (int h = 0; h < Holdings; ++h)
        server.setPage("/quote/stock/" + symbolOf(h).toLower().toLatin1(),
                       "<html><td class=\"range-current\">$ USD: " + QByteArray::number(10 + h)
                           + ".25\"</td>" + QByteArray(20000, ' ') + "</html>");

    writeData();
    CreateProgramWindows();
    if (!Ledgerwind1 || Ledgerwind1->StartupFailed())
        return 1;
    TLedgerwind1 *w = Ledgerwind1;
    w->Timer1->stop();
    w->HTTP1->setHost(server.hostSetting());
    w->CURRENT_ACCOUNT = QStringLiteral("1001");
    w->ClientDataSet1->setFilter(Tables::accountFilter(w->CURRENT_ACCOUNT));
    w->CHKAVCST->setChecked(false);
    w->CheckBox3->setChecked(false);

    // Warm the connection once, so neither side pays the first handshake.
    QString page;
    w->HTTP1->get(HttpClient::quoteUrl(server.hostSetting(), symbolOf(0).toLower()), page);

    const double bare = fetchBare(*w->HTTP1, server.hostSetting());
    std::printf("bare fetch of %d pages:            %8.0f ms\n", Holdings, bare);

    for (bool history : {false, true}) {
        (history ? w->RDHIST2 : w->RDHIST1)->setChecked(true);
        server.clearRequests();
        QElapsedTimer timer;
        timer.start();
        w->TQuoteBtnClick();
        const double run = timer.nsecsElapsed() / 1e6;
        std::printf("quote run, %d holdings, %s: %8.0f ms (%d requests), ratio %.2f\n", Holdings,
                    history ? "with snapshots   " : "without snapshots", run,
                    int(server.requests().size()), run / bare);
    }
    DestroyProgramWindows();
    return 0;
}
