// The quote run's own overhead with the window shown: runs over one account
// of 100 holdings of the large benchmark folder (2,000 holdings in 20
// accounts, 500,000 history rows), the same with pages that take 2 ms each,
// and over one account of 2,000 holdings (the same totals), against the local
// HTTPS server, beside the time the same
// client takes to fetch the same pages bare. The ratio is what the run adds
// (extraction, posts, record rules, snapshots, grid updates, painting, the
// end steps). Each figure is the best of three rounds, in wall time and in
// processor time of the whole process; the most paints of the Quotes grid in
// a round are shown too.
//
//   ./bench/quote_bench                 (BENCH_HIDDEN=1: the same runs with the window never shown)

#include "bench/benchtable.h"
#include "bench/largedata.h"
#include "platform/http/httpclient.h"
#include "tests/storefixture.h"
#include "tests/support/httpsserver.h"
#include "window/appwindows.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int MostHoldings = 2000;
constexpr int Rounds = 3;

struct BenchCase
{
    QList<BenchAccount> folder;
    QString account;
    int holdings;
    QString beforePlain; // measured before the speed work
    QString beforeSnapshot;
    int pageDelayMs = 0; // how long the server takes over each page
};

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Processor time of the whole process (every thread, user and system), in
// ms: what a figure costs whatever else the machine is busy with.
double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall and processor time of f, each the best of the rounds so far.
struct Figure
{
    double wall = 1e12;
    double cpu = 1e12;

    template <typename F> void measure(F &&f)
    {
        const double cpuBefore = processCpuMs();
        wall = std::min(wall, timeMs(f));
        cpu = std::min(cpu, processCpuMs() - cpuBefore);
    }
};

void fetchBare(HttpClient &client, const QString &host, int holdings)
{
    QString page;
    for (int h = 0; h < holdings; ++h)
        if (!client.get(HttpClient::quoteUrl(host, benchSymbol(h).toLower()), page))
            std::printf("bare fetch of %s failed\n", qPrintable(benchSymbol(h)));
}

QString ratio(const Figure &run, const Figure &peer)
{
    return QStringLiteral("%1 (%2x), cpu %3 against %4 (%5x)")
        .arg(ms(peer.wall))
        .arg(run.wall / peer.wall, 0, 'f', 2)
        .arg(ms(run.cpu), ms(peer.cpu))
        .arg(run.cpu / peer.cpu, 0, 'f', 2);
}

bool runCase(const BenchCase &c, HttpsTestServer &server)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    writeBenchFolder(dir.path() + QStringLiteral("/DataFiles/"), c.folder);
    CreateProgramWindows();
    if (!Ledgerwind1 || Ledgerwind1->StartupFailed())
        return false;
    TLedgerwind1 *w = Ledgerwind1;
    w->resize(1400, 900);
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        w->show();
    QCoreApplication::processEvents();
    w->Timer1->stop();
    w->HTTP1->setHost(server.hostSetting());
    w->CURRENT_ACCOUNT = c.account;
    w->ClientDataSet1->setFilter(Tables::accountFilter(w->CURRENT_ACCOUNT));
    w->CHKAVCST->setChecked(false);
    w->CheckBox3->setChecked(false);
    PaintCounter counter;
    w->StringGrid1->viewport()->installEventFilter(&counter);

    // Warm the connection once, so neither side pays the first handshake.
    QString page;
    w->HTTP1->get(HttpClient::quoteUrl(server.hostSetting(), benchSymbol(0).toLower()), page);

    // Best of a few rounds each: the machine may be busy with other work.
    Figure bare;
    for (int round = 0; round < Rounds; ++round)
        bare.measure([&] { fetchBare(*w->HTTP1, server.hostSetting(), c.holdings); });
    Figure plain;
    for (bool history : { false, true }) {
        (history ? w->RDHIST2 : w->RDHIST1)->setChecked(true);
        Figure run;
        int paints = 0;
        for (int round = 0; round < Rounds; ++round) {
            server.clearRequests();
            counter.paints = 0;
            run.measure([w] {
                w->TQuoteBtnClick();
                settle(); // the window's paint after the run counts too
            });
            paints = std::max(paints, counter.paints);
            if (int(server.requests().size()) != c.holdings)
                std::printf(
                    "%d requests, expected %d\n", int(server.requests().size()), c.holdings);
        }
        const QString painted = QStringLiteral("; %1 grid paints").arg(paints);
        const QString pages
            = c.pageDelayMs ? QStringLiteral(", pages %1 ms").arg(c.pageDelayMs) : QString();
        if (history)
            printRow(QStringLiteral("quote run with snapshots, %1 holdings, 500k history")
                         .arg(c.holdings)
                    + pages,
                c.beforeSnapshot, QStringLiteral("<= 1.2x without"), run.wall,
                QStringLiteral("without snapshots ") + ratio(run, plain) + painted);
        else
            printRow(
                QStringLiteral("quote run without snapshots, %1 holdings").arg(c.holdings) + pages,
                c.beforePlain, QStringLiteral("<= 1.2x bare fetch"), run.wall,
                QStringLiteral("bare fetch ") + ratio(run, bare) + painted);
        if (!history)
            plain = run;
    }
    w->StringGrid1->viewport()->removeEventFilter(&counter);
    DestroyProgramWindows();
    QDir::setCurrent(QDir::tempPath());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScopedDialogHandler quiet([](const DialogRequest &) { return DialogAnswer {}; });

    QString error;
    HttpsTestServer server;
    if (!HttpsTestServer::trustTestAuthority(&error) || !server.start()) {
        std::printf("server: %s %s\n", qPrintable(error), qPrintable(server.errorString()));
        return 1;
    }
    const QList<BenchCase> cases = {
        { standardBenchFolder(), QStringLiteral("AC07"), 100, QStringLiteral("1.2 s"),
            QStringLiteral("12.4 s") },
        // The same where each page takes 2 ms, as on a near server: what
        // the run adds once (its end steps, one paint of the window) then
        // weighs less than beside pages that come at loopback speed.
        { standardBenchFolder(), QStringLiteral("AC07"), 100, QStringLiteral("-"),
            QStringLiteral("-"), 2 },
        { { { QStringLiteral("G2000"), 2000, 50, 250 } }, QStringLiteral("G2000"), 2000,
            QStringLiteral("19.4 s"), QStringLiteral("257 s") },
    };
    printHeader();
    for (const BenchCase &c : cases) {
        for (int h = 0; h < MostHoldings; ++h) {
            HttpsTestServer::Route page;
            page.body
                = "<html><td class=\"range-current\">$ USD: " + QByteArray::number(10 + h % 90)
                + ".25\"</td>" + QByteArray(20000, ' ') + "</html>";
            page.delayMs = c.pageDelayMs;
            server.setRoute("/quote/stock/" + benchSymbol(h).toLower().toLatin1(), page);
        }
        if (!runCase(c, server))
            return 1;
    }
    return 0;
}
