// The window at a large portfolio, shown on the offscreen platform: start-up,
// the Graphs tab, the chart menu, Save, Ave Cost, the Options tab and Quit
// (after Saves, which makes History.cds be written whole, beside the same
// write by plain calls; and right after the first Graphs visit).
// Every figure includes the painting the action causes.
//
//   ./bench/window_bench            (two folders are generated in a temporary directory)
//
// Run it where no other copy of the program can be found on the network
// (unshare -n with lo up, as the tests run): a copy that pairs with the
// benchmark's window puts its key exchange into the timings.

#include "bench/benchtable.h"
#include "bench/largedata.h"
#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/appwindows.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"
#include "window/valuechart.h"

#include <QApplication>
#include <QTableView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

namespace {

double startWindow()
{
    return timeMs([] {
        CreateProgramWindows();
        Ledgerwind1->resize(1400, 900);
        Ledgerwind1->show();
        settle();
    });
}

double quit()
{
    return timeMs([] {
        Ledgerwind1->close();
        DestroyProgramWindows();
    });
}

double rawRead(const QString &dataDir)
{
    return timeMs([&] {
        for (const QString &name : {Tables::AccountsFile, Tables::SummaryFile, Tables::PurchasesFile,
                                    Tables::HistoryFile}) {
            QFile f(dataDir + name);
            if (f.open(QIODevice::ReadOnly))
                f.readAll();
        }
    });
}

// The floor under writing History.cds whole as a close does: the same bytes
// written to a new file in the folder, synced, and renamed over a copy of
// the old file (the rename frees the old one's blocks).
double plainWholeWrite(const QString &dataDir)
{
    const QString path = dataDir + Tables::HistoryFile;
    const QString old = path + QStringLiteral(".peer");
    const QString fresh = old + QStringLiteral(".new");
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly) || !QFile::copy(path, old))
        return 0;
    const QByteArray bytes = source.readAll();
    const double took = timeMs([&] {
        const int fd = ::open(QFile::encodeName(fresh).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (qsizetype done = 0; fd >= 0 && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::fdatasync(fd);
        ::close(fd);
        ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(old).constData());
    });
    QFile::remove(old);
    return took;
}

// Selects an account in the tree as a click does.
void selectAccount(const QString &account)
{
    TLedgerwind1 *w = Ledgerwind1;
    for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i)
        if (w->TreeView1->topLevelItem(i)->text(0).startsWith(account)) {
            w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(i));
            w->TreeView1Click();
            break;
        }
    settle();
}

double showTab(int index)
{
    return timeMs([index] {
        Ledgerwind1->TabControl1->setCurrentIndex(index);
        settle();
    });
}

void standardFolder(const QString &root)
{
    const QString data = root + QStringLiteral("/DataFiles/");
    writeBenchFolder(data, standardBenchFolder());
    QDir::setCurrent(root);
    const double peer = rawRead(data);
    const double start = startWindow();
    TLedgerwind1 *w = Ledgerwind1;
    printRow(QStringLiteral("start-up to a shown, idle window"), QStringLiteral("527 ms"),
             QStringLiteral("<= 350 ms"), start, QStringLiteral("raw read of the files ") + ms(peer));

    const double graphs = showTab(2);
    const int lines = w->m_valueChart->count();
    printRow(QStringLiteral("first Graphs visit, %1 history lines").arg(lines), QStringLiteral("2.7 s"),
             QStringLiteral("<= 300 ms"), graphs);

    w->GRPHACCNT = QStringLiteral("AC07");
    w->GRPHSYMBL = benchSymbol(3);
    double command = 0;
    const double all = timeMs([w, &command] {
        command = timeMs([w] { w->pmnuAllClick(); });
        settle();
    });
    printRow(QStringLiteral("Show All in Account (100 holdings)"), QStringLiteral("1.4 s"),
             QStringLiteral("<= 50 ms"), all, QStringLiteral("of it the command ") + ms(command));
    const double current = timeMs([w, &command] {
        command = timeMs([w] { w->pmnuCurrentClick(); });
        settle();
    });
    printRow(QStringLiteral("Show Current Stock"), QStringLiteral("1.4 s"), QStringLiteral("<= 50 ms"), current,
             QStringLiteral("of it the command ") + ms(command));

    showTab(0);
    const double options = showTab(4);
    printRow(QStringLiteral("Options tab"), QStringLiteral("84-135 ms"), QStringLiteral("<= 50 ms"), options);

    selectAccount(QStringLiteral("AC07"));
    showTab(0);
    w->RDHIST1->setChecked(true);
    w->StringGrid1->setFocus();
    const double saveQuotes = timeMs([w] {
        w->ClientDataSet1->edit();
        w->ClientDataSet1->setValue(6, 42.5);
        w->TSaveBtnClick();
        settle();
    });
    printRow(QStringLiteral("Save on Quotes, snapshots on"), QStringLiteral("112-121 ms"),
             QStringLiteral("<= 50 ms"), saveQuotes);

    showTab(1);
    const double savePurchases = timeMs([w] {
        w->ClientDataSet2->edit();
        w->ClientDataSet2->setValue(6, 12.5);
        w->TSaveBtnClick();
        settle();
    });
    printRow(QStringLiteral("Save on Purchases"), QStringLiteral("181 ms"), QStringLiteral("<= 50 ms"),
             savePurchases);

    // The snapshot appended a block to History.cds: closing writes it whole.
    showTab(2);
    const double closing = quit();
    printRow(QStringLiteral("Quit after the Graphs tab and the Saves above"), QStringLiteral("-"),
             QStringLiteral("-"), closing,
             QStringLiteral("History.cds written whole by plain calls ") + ms(plainWholeWrite(data)));

    // The files as this program stores them (History.cds was written whole
    // on Quit, in its sort order).
    const double again = startWindow();
    printRow(QStringLiteral("start-up again, files stored by this version"), QStringLiteral("527 ms"),
             QStringLiteral("<= 350 ms"), again, QStringLiteral("raw read of the files ") + ms(rawRead(data)));
    showTab(2);
    const double graphsQuit = quit();
    printRow(QStringLiteral("Quit after the first Graphs visit"), QStringLiteral("1.2-1.4 s"),
             QStringLiteral("<= 100 ms"), graphsQuit);
}

void accountSizesFolder(const QString &root)
{
    const QString data = root + QStringLiteral("/DataFiles/");
    writeBenchFolder(data, {{QStringLiteral("G0100"), 100, 5, 10},
                            {QStringLiteral("G0500"), 500, 5, 10},
                            {QStringLiteral("G1000"), 1000, 5, 10},
                            {QStringLiteral("G2000"), 2000, 50, 250}});
    QDir::setCurrent(root);
    startWindow();
    TLedgerwind1 *w = Ledgerwind1;
    const QStringList before{QStringLiteral("1.2 s"), QStringLiteral("33 s"), QStringLiteral("196 s")};
    const int sizes[] = {100, 500, 1000};
    double at100 = 0;
    for (int i = 0; i < 3; ++i) {
        const QString account = QStringLiteral("G%1").arg(sizes[i], 4, 10, QLatin1Char('0'));
        selectAccount(account);
        showTab(0);
        const double graphs = showTab(2);
        if (i == 0)
            at100 = graphs;
        printRow(QStringLiteral("Graphs tab, one account of %1 holdings").arg(sizes[i]), before[i],
                 i == 0 ? QStringLiteral("<= 50 ms") : QStringLiteral("<= %1 (linear)").arg(ms(at100 * sizes[i] / 100)),
                 graphs);
    }

    selectAccount(QStringLiteral("G2000"));
    showTab(0);
    const double aveCost = timeMs([w] {
        w->TClcAveCstClick();
        settle();
    });
    printRow(QStringLiteral("Ave Cost, 2,000 holdings / 100k purchases"), QStringLiteral("11.0 s"),
             QStringLiteral("<= 1 s"), aveCost);
    // The pie and bars still hold the 1,000-holding account.
    printRow(QStringLiteral("Quit after the Graphs tab of 1,000 holdings"), QStringLiteral("-"),
             QStringLiteral("<= 100 ms"), quit());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScopedDialogHandler quiet([](const DialogRequest &) { return DialogAnswer{}; });
    QTemporaryDir work;
    printHeader();
    const bool skipSizes = argc > 1 && QString::fromLatin1(argv[1]) == QLatin1String("--no-sizes");
    QDir().mkpath(work.path() + QStringLiteral("/a"));
    standardFolder(work.path() + QStringLiteral("/a"));
    if (!skipSizes) {
        QDir().mkpath(work.path() + QStringLiteral("/b"));
        accountSizesFolder(work.path() + QStringLiteral("/b"));
    }
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
