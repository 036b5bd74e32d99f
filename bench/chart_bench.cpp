// The first visit of the Graphs tab with every history line, at the goal
// size (2,000 holdings, 500k history rows) or at ten times that (20,000
// holdings, 5M rows): the window started offscreen on a generated folder,
// then the tab shown and painted. Beside it its parts (the drawing, then the
// paint of the tab) on a second visit with the same rows, and after the rows
// changed.
//
//   ./chart_bench [goal|ten] [cache folder] [image.png]
//
// The folder is generated into the cache folder when not there yet and kept
// for later runs (a temporary folder without it). Run it a few times, each
// run a process of its own: the first visit is the first of the process.
// The image shows the Graphs tab after the first visit.
#include "bench/benchtable.h"
#include "bench/largedata.h"
#include "platform/dataset/dataset.h"
#include "window/appwindows.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"
#include "window/valuechart.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// CPU time of the process's threads and the pages it entered so far: beside
// the wall clock, figures that other programs running at the same time
// move less.
struct Usage
{
    double cpuMs = 0;
    long faults = 0;

    static Usage now()
    {
        rusage u {};
        getrusage(RUSAGE_SELF, &u);
        const auto msOf = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        return Usage { msOf(u.ru_utime) + msOf(u.ru_stime), u.ru_minflt + u.ru_majflt };
    }
    QString since(const Usage &before) const
    {
        return QStringLiteral("CPU %1, %2 page faults")
            .arg(ms(cpuMs - before.cpuMs))
            .arg(faults - before.faults);
    }
};

double showTab(TLedgerwind1 *w, int index)
{
    return timeMs([w, index] {
        w->TabControl1->setCurrentIndex(index);
        settle();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScopedDialogHandler quiet([](const DialogRequest &) { return DialogAnswer {}; });
    const bool ten = argc > 1 && QString::fromLatin1(argv[1]) == QLatin1String("ten");
    QTemporaryDir temporary;
    const QString root = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath()
                                  : temporary.path();
    cachedBenchFolder(root, ten ? 10 : 1);
    QDir::setCurrent(root);

    printHeader();
    const double start = timeMs([] {
        CreateProgramWindows();
        Ledgerwind1->resize(1400, 900);
        Ledgerwind1->show();
        settle();
    });
    TLedgerwind1 *w = Ledgerwind1;
    printRow(QStringLiteral("start-up (%1 history rows)").arg(w->ClientDataSet3->recordCount()),
        QStringLiteral("-"), QStringLiteral("-"), start);

    const Usage beforeVisit = Usage::now();
    const double visit = showTab(w, 2);
    printRow(QStringLiteral("first Graphs visit, %1 history lines").arg(w->m_valueChart->count()),
        ten ? QStringLiteral("1,061 ms") : QStringLiteral("187 ms"),
        ten ? QStringLiteral("<= 100 ms") : QStringLiteral("<= 50 ms"), visit,
        Usage::now().since(beforeVisit));
    if (argc > 3)
        w->grab().save(QString::fromLocal8Bit(argv[3]));

    showTab(w, 0);
    printRow(QStringLiteral("second Graphs visit, the same rows"), QStringLiteral("-"),
        QStringLiteral("-"), showTab(w, 2));

    // Other rows in view: the drawing alone, then the paint of the tab it
    // causes.
    w->ClientDataSet3->setFilter(QStringLiteral("[AccountNo] >= 'AC01'"));
    const double draw = timeMs([w] { w->ChartSetup(); });
    const double paint = timeMs([w] { w->TabControl1->currentWidget()->grab(); });
    printRow(QStringLiteral("drawing after the rows changed (%1 rows)")
                 .arg(w->ClientDataSet3->recordCount()),
        QStringLiteral("-"), QStringLiteral("-"), draw + paint,
        QStringLiteral("drawing %1, paint %2").arg(ms(draw), ms(paint)));

    DestroyProgramWindows();
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
