// The quote run's own overhead with the window shown: a run over one account
// of the large benchmark folder (100 holdings, 500,000 history rows) against
// the local HTTPS server, beside the time the same client takes to fetch the
// same pages bare. The ratio is what the run adds (extraction, posts, record
// rules, snapshots, grid updates, painting).
//
//   ./bench/quote_bench                 (BENCH_HIDDEN=1: the same runs with the window never shown)

#include "bench/benchtable.h"
#include "bench/largedata.h"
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

constexpr int Holdings = 100;
const QString Account = QStringLiteral("AC07");

QString symbolOf(int h)
{
    return benchSymbol(h);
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

    writeBenchFolder(dir.path() + QStringLiteral("/DataFiles/"), standardBenchFolder());
    CreateProgramWindows();
    if (!Ledgerwind1 || Ledgerwind1->StartupFailed())
        return 1;
    TLedgerwind1 *w = Ledgerwind1;
    w->resize(1400, 900);
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        w->show();
    QCoreApplication::processEvents();
    w->Timer1->stop();
    w->HTTP1->setHost(server.hostSetting());
    w->CURRENT_ACCOUNT = Account;
    w->ClientDataSet1->setFilter(Tables::accountFilter(w->CURRENT_ACCOUNT));
    w->CHKAVCST->setChecked(false);
    w->CheckBox3->setChecked(false);

    // Warm the connection once, so neither side pays the first handshake.
    QString page;
    w->HTTP1->get(HttpClient::quoteUrl(server.hostSetting(), symbolOf(0).toLower()), page);

    const double bare = fetchBare(*w->HTTP1, server.hostSetting());
    printHeader();
    double plain = 0;
    for (bool history : {false, true}) {
        (history ? w->RDHIST2 : w->RDHIST1)->setChecked(true);
        server.clearRequests();
        const double run = timeMs([w] {
            w->TQuoteBtnClick();
            QCoreApplication::processEvents();
        });
        if (int(server.requests().size()) != Holdings)
            std::printf("%d requests, expected %d\n", int(server.requests().size()), Holdings);
        if (history)
            printRow(QStringLiteral("quote run with snapshots, %1 holdings, 500k history").arg(Holdings),
                     QStringLiteral("12.4 s"), QStringLiteral("<= 1.2x without"), run,
                     QStringLiteral("without snapshots %1 (%2x)").arg(ms(plain)).arg(run / plain, 0, 'f', 2));
        else
            printRow(QStringLiteral("quote run without snapshots, %1 holdings").arg(Holdings),
                     QStringLiteral("1.2 s"), QStringLiteral("<= 1.2x bare fetch"), run,
                     QStringLiteral("bare fetch %1 (%2x)").arg(ms(bare)).arg(run / bare, 0, 'f', 2));
        plain = history ? plain : run;
    }
    DestroyProgramWindows();
    return 0;
}
