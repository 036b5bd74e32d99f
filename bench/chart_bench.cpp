// Charts over 100,000 history rows: how long the Graphs tab keeps the window
// busy. Builds a History.cds of 20 accounts x 10 holdings x 500 snapshots in
// a temporary folder, starts the main window offscreen and times each drawing
// (ChartSetup and the paint of the Graphs tab) separately.
//
//   ./chart_bench [rows] [image.png]   (the image: the Graphs tab with every line)
#include "bench/benchtable.h"
#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/appwindows.h"
#include "window/ledgerwind.h"
#include "window/valuechart.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int Accounts = 20;
constexpr int HoldingsPerAccount = 10;

void writeTables(const QString &dir, int rows)
{
    const int snapshots = std::max(1, rows / (Accounts * HoldingsPerAccount));
    DataSet accounts, summary, history;
    accounts.setFieldDefs(Tables::accountFields());
    accounts.createDataSet();
    summary.setFieldDefs(Tables::summaryFields());
    summary.createDataSet();
    history.setFieldDefs(Tables::historyFields());
    history.createDataSet();
    for (int a = 0; a < Accounts; ++a) {
        const QString account = QStringLiteral("AC%1").arg(a, 2, 10, QChar('0'));
        accounts.append();
        accounts.setValue(1, account);
        accounts.setValue(2, account);
        accounts.setValue(3, QStringLiteral("Account ") + account);
        accounts.post();
        for (int h = 0; h < HoldingsPerAccount; ++h) {
            const QString symbol = QStringLiteral("SY%1").arg(h);
            summary.append();
            summary.setValue(1, account);
            summary.setValue(2, account);
            summary.setValue(3, symbol);
            summary.setValue(5, 100.0);
            summary.setValue(6, 10.0 + h);
            summary.setValue(7, 100.0 * (10.0 + h));
            summary.post();
            QDate day(2010, 1, 1);
            for (int s = 0; s < snapshots; ++s, day = day.addDays(1)) {
                history.append();
                history.setValue(1, account);
                history.setValue(2, account);
                history.setValue(3, symbol);
                history.setValue(7, 1000.0 + h * 50 + (s % 37) * 3.5);
                history.setValue(12, QStringLiteral("Chart"));
                history.setValue(13, day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000"));
                history.post();
            }
        }
    }
    QDir().mkpath(dir);
    accounts.saveToFile(dir + Tables::AccountsFile);
    summary.saveToFile(dir + Tables::SummaryFile);
    history.saveToFile(dir + Tables::HistoryFile);
}


} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    const double build = timeMs([&] { writeTables(work.path() + "/DataFiles/", rows); });

    double start = timeMs([] { CreateProgramWindows(); });
    TLedgerwind1 *w = Ledgerwind1;
    w->resize(1161, 649);
    w->show();
    QCoreApplication::processEvents();

    QTextStream out(stdout);
    out << "history rows: " << w->ClientDataSet3->recordCount() << " (fixture " << build
        << " ms, window start " << start << " ms)\n";
    auto paint = [w] { w->TabControl1->currentWidget()->grab(); };

    // The Graphs tab right after start: the unfiltered view, one line per holding.
    // The first drawing creates the lines; the tab switch then draws again.
    double draw = timeMs([w] { w->ChartSetup(); });
    out << "first drawing of all rows (creates the lines): " << draw << " ms\n";
    draw = timeMs([w] { w->TabControl1->setCurrentIndex(2); });
    double render = timeMs(paint);
    out << "Graphs tab, all " << w->ClientDataSet3->recordCount() << " rows, "
        << w->m_valueChart->count() << " lines: draw " << draw << " ms, paint " << render
        << " ms\n";

    if (argc > 2)
        w->grab().save(QString::fromLocal8Bit(argv[2]));

    w->GRPHACCNT = QStringLiteral("AC07");
    w->GRPHSYMBL = QStringLiteral("SY3");
    draw = timeMs([w] { w->pmnuAllClick(); });
    render = timeMs(paint);
    out << "Show All in Account (" << w->ClientDataSet3->recordCount() << " rows): draw " << draw
        << " ms, paint " << render << " ms\n";

    w->GRPHACCNT = QStringLiteral("AC07");
    w->GRPHSYMBL = QStringLiteral("SY3");
    draw = timeMs([w] { w->pmnuCurrentClick(); });
    render = timeMs(paint);
    out << "Show Current Stock (" << w->ClientDataSet3->recordCount() << " rows): draw " << draw
        << " ms, paint " << render << " ms\n";

    // Drawing the whole history again, as a second visit of the tab does.
    w->ClientDataSet3->setFilter({});
    w->GRPHALL_FLG = true;
    draw = timeMs([w] { w->ChartSetup(); });
    render = timeMs(paint);
    out << "Redraw of all rows: draw " << draw << " ms, paint " << render << " ms\n";
    out.flush();

    DestroyProgramWindows();
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
