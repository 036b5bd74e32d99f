// The window at a large portfolio, shown on the offscreen platform: start-up,
// the Graphs tab, the chart menu, Save, Ave Cost, the Options tab and Quit
// (after Saves, which makes History.cds be written whole, beside the same
// write by plain calls; and right after the first Graphs visit).
// Every figure includes the painting the action causes.
//
//   ./bench/window_bench            (two folders are generated in a temporary directory)
//   ./bench/window_bench --ten-times [runs] [cache folder]
//       start-up at ten times the portfolio, each run a process of its own:
//       on the files as the generator writes them and on files stored by
//       this version, the time until the history is in (it is read while the
//       window already answers) and the peak memory up to then. The generated
//       folder is kept in the cache folder (default: the temporary folder)
//       for later runs; it takes about a minute to write.
//   ./bench/window_bench --goal-starts [runs] [cache folder]
//       the same start-ups at the goal size (2,000 holdings). With
//       WINDOW_BENCH_CHILD set to another build's window_bench, that build
//       makes the start-ups (it must take the same --start-child arguments):
//       two builds compared on the same files.
//   ./bench/window_bench --ten-times-clicks [cache folder]
//       the first Graphs visit and every other click at ten times the
//       portfolio, on a copy of the cached folder (run it a few times).
//   ./bench/window_bench --store-as-this-version <DataFiles folder/>
//       rewrites the folder's tables as this version stores them (each in
//       the order of the index the window gives it), for profiling a
//       start-up on stored files.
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
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

// The history is read while the window already answers: the time until
// the window has taken it over from its event loop.
double waitForHistory()
{
    return timeMs([] {
        while (Ledgerwind1->ClientDataSet3->isOpening())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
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
        for (const QString &name : { Tables::AccountsFile, Tables::SummaryFile,
                 Tables::PurchasesFile, Tables::HistoryFile }) {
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
        const int fd
            = ::open(QFile::encodeName(fresh).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    printRow(QStringLiteral("the history in, from the start"), QStringLiteral("-"),
        QStringLiteral("-"), start + waitForHistory());

    const double graphs = showTab(2);
    const int lines = w->m_valueChart->count();
    printRow(QStringLiteral("first Graphs visit, %1 history lines").arg(lines),
        QStringLiteral("2.7 s"), QStringLiteral("<= 300 ms"), graphs);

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
    printRow(QStringLiteral("Show Current Stock"), QStringLiteral("1.4 s"),
        QStringLiteral("<= 50 ms"), current, QStringLiteral("of it the command ") + ms(command));

    showTab(0);
    const double options = showTab(4);
    printRow(QStringLiteral("Options tab"), QStringLiteral("84-135 ms"), QStringLiteral("<= 50 ms"),
        options);

    selectAccount(QStringLiteral("AC07"));
    showTab(0);
    w->RDHIST1->setChecked(true);
    w->StringGrid1->setFocus();
    const double saveQuotes = timeMs([w] {
        w->ClientDataSet1->edit();
        w->ClientDataSet1->setValue(FieldPos::SumPrice, 42.5);
        w->TSaveBtnClick();
        settle();
    });
    printRow(QStringLiteral("Save on Quotes, snapshots on"), QStringLiteral("112-121 ms"),
        QStringLiteral("<= 50 ms"), saveQuotes);

    showTab(1);
    const double savePurchases = timeMs([w] {
        w->ClientDataSet2->edit();
        w->ClientDataSet2->setValue(FieldPos::PurPrice, 12.5);
        w->TSaveBtnClick();
        settle();
    });
    printRow(QStringLiteral("Save on Purchases"), QStringLiteral("181 ms"),
        QStringLiteral("<= 50 ms"), savePurchases);

    // The snapshot appended a block to History.cds: closing writes it whole.
    showTab(2);
    const double closing = quit();
    printRow(QStringLiteral("Quit after the Graphs tab and the Saves above"), QStringLiteral("-"),
        QStringLiteral("-"), closing,
        QStringLiteral("History.cds written whole by plain calls ") + ms(plainWholeWrite(data)));

    // The files as this program stores them (History.cds was written whole
    // on Quit, in its sort order).
    const double again = startWindow();
    printRow(QStringLiteral("start-up again, files stored by this version"),
        QStringLiteral("527 ms"), QStringLiteral("<= 350 ms"), again,
        QStringLiteral("raw read of the files ") + ms(rawRead(data)));
    showTab(2);
    const double graphsQuit = quit();
    printRow(QStringLiteral("Quit after the first Graphs visit"), QStringLiteral("1.2-1.4 s"),
        QStringLiteral("<= 100 ms"), graphsQuit);
}

void accountSizesFolder(const QString &root)
{
    const QString data = root + QStringLiteral("/DataFiles/");
    writeBenchFolder(data,
        { { QStringLiteral("G0100"), 100, 5, 10 }, { QStringLiteral("G0500"), 500, 5, 10 },
            { QStringLiteral("G1000"), 1000, 5, 10 }, { QStringLiteral("G2000"), 2000, 50, 250 } });
    QDir::setCurrent(root);
    startWindow();
    waitForHistory();
    TLedgerwind1 *w = Ledgerwind1;
    const QStringList before { QStringLiteral("1.2 s"), QStringLiteral("33 s"),
        QStringLiteral("196 s") };
    const int sizes[] = { 100, 500, 1000 };
    double at100 = 0;
    for (int i = 0; i < 3; ++i) {
        const QString account = QStringLiteral("G%1").arg(sizes[i], 4, 10, QLatin1Char('0'));
        selectAccount(account);
        showTab(0);
        const double graphs = showTab(2);
        if (i == 0)
            at100 = graphs;
        printRow(QStringLiteral("Graphs tab, one account of %1 holdings").arg(sizes[i]), before[i],
            i == 0 ? QStringLiteral("<= 50 ms")
                   : QStringLiteral("<= %1 (linear)").arg(ms(at100 * sizes[i] / 100)),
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

// --- Ten times the portfolio: each start-up a process of its own -----------

qint64 monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One start-up as a user has it: the process made, the window shown and
// idle, the history taken over, then quit. Prints the window's own start-up,
// the time from the parent's spawn to the idle window, the time from the
// start until the history is in, and the peak memory at that point.
int startChild(int argc, char *argv[], const QString &root, qint64 spawnedNs)
{
    QApplication app(argc, argv);
    ScopedDialogHandler quiet([](const DialogRequest &) { return DialogAnswer {}; });
    QDir::setCurrent(root);
    const double start = startWindow();
    const double whole = double(monotonicNs() - spawnedNs) / 1e6;
    const double historyIn = start + waitForHistory();
    // The high-water mark of this process's own memory: its rusage would
    // also count the spawning bench's, shared until the exec.
    long peakKb = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &peakKb) == 1)
                break;
        std::fclose(status);
    }
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    std::printf("%f %f %f %ld %ld\n", start, whole, historyIn, peakKb,
        resident * sysconf(_SC_PAGESIZE) / 1024);
    std::fflush(stdout);
    quit();
    return 0;
}

struct ChildRun
{
    double start = 0, whole = 0, historyIn = 0, peakMiB = 0, residentMiB = 0;
};

ChildRun runChild(const QString &root)
{
    ChildRun out;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const QByteArray other = qgetenv("WINDOW_BENCH_CHILD");
    const QByteArray self
        = other.isEmpty() ? QFile::encodeName(QCoreApplication::applicationFilePath()) : other;
    const QByteArray folder = QFile::encodeName(root);
    const QByteArray spawned = QByteArray::number(monotonicNs());
    char *args[] = { const_cast<char *>(self.constData()), const_cast<char *>("--start-child"),
        const_cast<char *>(folder.constData()), const_cast<char *>(spawned.constData()), nullptr };
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, self.constData(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    QByteArray text;
    char buf[256];
    for (ssize_t n; !failed && (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        text.append(buf, n);
    ::close(pipeFds[0]);
    int status = 0;
    if (!failed)
        ::waitpid(pid, &status, 0);
    const QList<QByteArray> parts = text.trimmed().split(' ');
    // A build from before the history was read in the background prints
    // no time of its own for it: it was in at the idle window.
    if (parts.size() == 5 || parts.size() == 4) {
        const bool historyOfItsOwn = parts.size() == 5;
        out.start = parts[0].toDouble();
        out.whole = parts[1].toDouble();
        out.historyIn = historyOfItsOwn ? parts[2].toDouble() : out.start;
        out.peakMiB = parts[historyOfItsOwn ? 3 : 2].toDouble() / 1024;
        out.residentMiB = parts[historyOfItsOwn ? 4 : 3].toDouble() / 1024;
    }
    return out;
}

QString spread(QList<double> values, bool asMiB = false)
{
    std::sort(values.begin(), values.end());
    const auto one = [asMiB](double v) {
        return asMiB ? QStringLiteral("%1 MB").arg(v * 1.048576, 0, 'f', 0) : ms(v);
    };
    return values.isEmpty()
        ? QStringLiteral("-")
        : one(values.first()) + u'-' + one(values[values.size() / 2]) + u'-' + one(values.last());
}

const QStringList dataFiles { Tables::AccountsFile, Tables::SummaryFile, Tables::PurchasesFile,
    Tables::HistoryFile };

void copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &name : dataFiles)
        QFile::copy(from + name, to + name);
}

// Every table opened with the index the window gives it and saved: the
// files as this program writes them.
void storeAsThisVersion(const QString &data)
{
    const QList<QPair<QString, QString>> tables { { Tables::AccountsFile,
                                                      QStringLiteral("AccountNo") },
        { Tables::SummaryFile, QStringLiteral("AccountNo;Symbol") },
        { Tables::PurchasesFile, QStringLiteral("AccountNo;Symbol;TransactionDate") },
        { Tables::HistoryFile, QStringLiteral("AccountNo;Symbol") } };
    for (const auto &[name, index] : tables) {
        DataSet table;
        table.setFileName(data + name);
        table.open();
        table.setIndexFieldNames(index);
        table.saveToFile(data + name + QStringLiteral(".new"));
        table.close();
        QFile::remove(data + name);
        QFile::rename(data + name + QStringLiteral(".new"), data + name);
    }
}

void startUps(const QString &work, const QString &cache, int runs, int scale)
{
    QElapsedTimer made;
    made.start();
    const QString pristine = cachedBenchFolder(cache, scale);
    qint64 bytes = 0;
    for (const QString &name : dataFiles)
        bytes += QFileInfo(pristine + name).size();
    const bool ten = scale == 10;
    std::printf("%s the portfolio: %d holdings in %d accounts, %dk purchases, %dk history rows; "
                "%.0f MB of tables (folder ready in %.1f s)\n",
        ten ? "ten times" : "goal size", 2000 * scale, 20 * scale, 100 * scale, 500 * scale,
        double(bytes) / 1e6, double(made.elapsed()) / 1000);

    const QString generated = work + QStringLiteral("/generated");
    const QString stored = work + QStringLiteral("/stored");
    copyFolder(pristine, stored + QStringLiteral("/DataFiles/"));
    storeAsThisVersion(stored + QStringLiteral("/DataFiles/"));

    QList<double> genStart, genWhole, genHistory, genPeak, genFloor, storedStart, storedWhole,
        storedHistory, storedPeak, storedFloor, resident;
    for (int i = 0; i < runs; ++i) {
        copyFolder(pristine, generated + QStringLiteral("/DataFiles/"));
        genFloor << rawRead(generated + QStringLiteral("/DataFiles/"));
        const ChildRun g = runChild(generated);
        genStart << g.start;
        genWhole << g.whole;
        genHistory << g.historyIn;
        genPeak << g.peakMiB;
        storedFloor << rawRead(stored + QStringLiteral("/DataFiles/"));
        const ChildRun s = runChild(stored);
        storedStart << s.start;
        storedWhole << s.whole;
        storedHistory << s.historyIn;
        storedPeak << s.peakMiB;
        resident << s.residentMiB;
    }
    std::printf("%d runs each, min-median-max\n", runs);
    const auto row = [](const QString &what, const QString &before, const QString &goal,
                         const QString &now, const QString &peer) {
        std::printf("%-58s %-18s %-22s %-24s %s\n", qPrintable(what), qPrintable(before),
            qPrintable(goal), qPrintable(now), qPrintable(peer));
        std::fflush(stdout);
    };
    const QString tag = ten ? QStringLiteral("x10 ") : QStringLiteral("goal ");
    row(tag + QStringLiteral("start-up, files stored by this version"),
        ten ? QStringLiteral("1.65-2.1 s") : QStringLiteral("135-139 ms"),
        ten ? QStringLiteral("<= 600 ms") : QStringLiteral("kept"), spread(storedStart),
        QStringLiteral("process to idle window ") + spread(storedWhole)
            + QStringLiteral("; raw read ") + spread(storedFloor));
    row(tag + QStringLiteral("start-up, generator files (first start)"),
        ten ? QStringLiteral("2.7-4.5 s") : QStringLiteral("250-256 ms"),
        ten ? QStringLiteral("<= 1.2 s") : QStringLiteral("kept"), spread(genStart),
        QStringLiteral("process to idle window ") + spread(genWhole) + QStringLiteral("; raw read ")
            + spread(genFloor));
    row(tag + QStringLiteral("the history in, files stored by this version"), QStringLiteral("-"),
        QStringLiteral("-"), spread(storedHistory), QStringLiteral("from the start"));
    row(tag + QStringLiteral("the history in, generator files"), QStringLiteral("-"),
        QStringLiteral("-"), spread(genHistory), QStringLiteral("from the start"));
    const double bound = 1.3 * double(bytes) / 1048576 + 100 / 1.048576;
    row(tag + QStringLiteral("peak resident memory, stored files"),
        ten ? QStringLiteral("1.84-1.95 GB") : QStringLiteral("-"),
        QStringLiteral("<= %1 MB").arg(bound * 1.048576, 0, 'f', 0), spread(storedPeak, true),
        QStringLiteral("tables %1 MB; resident with the history in ")
                .arg(double(bytes) / 1e6, 0, 'f', 0)
            + spread(resident, true));
    row(tag + QStringLiteral("peak resident memory, generator files"),
        ten ? QStringLiteral("1.84-1.95 GB") : QStringLiteral("-"),
        QStringLiteral("<= %1 MB").arg(bound * 1.048576, 0, 'f', 0), spread(genPeak, true),
        QString());
    QDir(generated).removeRecursively();
    QDir(stored).removeRecursively();
}

// The first Graphs visit and the other clicks at ten times the portfolio,
// on a copy of the cached folder (Save writes to it).
void tenTimesClicks(const QString &work, const QString &cache)
{
    const QString root = work + QStringLiteral("/clicks");
    copyFolder(cachedBenchFolder(cache, 10), root + QStringLiteral("/DataFiles/"));
    QDir::setCurrent(root);
    startWindow();
    waitForHistory();
    TLedgerwind1 *w = Ledgerwind1;
    const auto row = [](const QString &what, double now, const QString &peer = {}) {
        printRow(QStringLiteral("x10 ") + what, QStringLiteral("0.5-36 ms"),
            QStringLiteral("<= 50 ms"), now, peer);
    };

    const double graphs = showTab(2);
    printRow(
        QStringLiteral("x10 first Graphs visit, %1 history lines").arg(w->m_valueChart->count()),
        QStringLiteral("1,061 ms"), QStringLiteral("<= 100 ms"), graphs);
    w->GRPHACCNT = QStringLiteral("AC107");
    w->GRPHSYMBL = benchSymbol(3);
    row(QStringLiteral("Show All in Account (100 holdings)"), timeMs([w] {
        w->pmnuAllClick();
        settle();
    }));
    row(QStringLiteral("Graphs tab again, same rows"), (showTab(0), showTab(2)));

    showTab(0);
    row(QStringLiteral("tree: an account of 100 holdings"),
        timeMs([] { selectAccount(QStringLiteral("AC107")); }));
    row(QStringLiteral("Purchases tab"), showTab(1));
    row(QStringLiteral("History tab"), showTab(3));
    row(QStringLiteral("Options tab"), showTab(4));
    row(QStringLiteral("Quotes tab"), showTab(0));
    row(QStringLiteral("Graphs tab, the account"), showTab(2));
    showTab(0);

    w->RDHIST1->setChecked(true);
    w->StringGrid1->setFocus();
    row(QStringLiteral("Save on Quotes, snapshots on"), timeMs([w] {
        w->ClientDataSet1->edit();
        w->ClientDataSet1->setValue(FieldPos::SumPrice, 42.5);
        w->TSaveBtnClick();
        settle();
    }));
    row(QStringLiteral("Sort"), timeMs([w] {
        w->TSortBtnClick();
        settle();
    }));
    row(QStringLiteral("Total"), timeMs([w] {
        w->TTotalBtnClick();
        settle();
    }));
    row(QStringLiteral("Ave Cost, an account of 100 holdings"), timeMs([w] {
        w->TClcAveCstClick();
        settle();
    }));
    w->ClientDataSet1->edit();
    w->ClientDataSet1->setValue(FieldPos::SumPrice, 43.5);
    w->ClientDataSet1->post();
    printRow(QStringLiteral("x10 Quit after the changes above and one unsaved price"),
        QStringLiteral("1.94 s"), QStringLiteral("only what is not on disk"), quit(),
        QStringLiteral("History.cds written whole by plain calls ")
            + ms(plainWholeWrite(root + QStringLiteral("/DataFiles/"))));
    QDir::setCurrent(QDir::tempPath());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("--start-child") && argc > 3)
        return startChild(argc, argv, QFile::decodeName(argv[2]), QByteArray(argv[3]).toLongLong());
    QApplication app(argc, argv);
    if (mode == QLatin1String("--store-as-this-version") && argc > 2) {
        storeAsThisVersion(QFile::decodeName(argv[2]));
        return 0;
    }
    if (mode == QLatin1String("--ten-times") || mode == QLatin1String("--goal-starts")) {
        const bool ten = mode == QLatin1String("--ten-times");
        QTemporaryDir work;
        printHeader();
        startUps(work.path(),
            argc > 3 ? QFile::decodeName(argv[3])
                     : QDir::tempPath()
                    + (ten ? QStringLiteral("/ledgerwind-x10") : QStringLiteral("/ledgerwind-x1")),
            argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, ten ? 10 : 1);
        return 0;
    }
    ScopedDialogHandler quiet([](const DialogRequest &) { return DialogAnswer {}; });
    QTemporaryDir work;
    printHeader();
    if (mode == QLatin1String("--ten-times-clicks")) {
        tenTimesClicks(work.path(),
            argc > 2 ? QFile::decodeName(argv[2])
                     : QDir::tempPath() + QStringLiteral("/ledgerwind-x10"));
        return 0;
    }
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
