// How long selecting a holding takes when the Quotes grid shows 2,000
// holdings and the purchases table holds 100,000 transactions: the
// selection refilters the transactions view (Quotes grid, and the
// Purchases tab's summary grid which follows the same view).
//
//   QT_QPA_PLATFORM=offscreen ./bench/grid_bench

#include "tests/gridfixture.h"
#include "window/appwindows.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// 2,000 holdings times 50 makes 100,000 transactions; each grid is timed over 200 random
// selections.
constexpr int Holdings = 2000;
constexpr int PerHolding = 50; // 100,000 transactions
constexpr int Selections = 200;

// Writes the tables into the current folder, which main sets to a temporary one first. Symbols are
// zero-padded (S0000 to S1999) so text order matches number order. Each holding gets 50 purchases
// 30 days apart, offset by h % 30. For h = 31 and t = 2 that is 61 days after 2000-01-01, which is
// 2000-03-02.
void writeData()
{
    StoreFixture::writeAccounts({ "1001" });
    auto summary = StoreFixture::emptyTable(Tables::summaryFields());
    auto purchases = StoreFixture::emptyTable(Tables::purchaseFields());
    for (int h = 0; h < Holdings; ++h) {
        const QString symbol = QStringLiteral("S%1").arg(h, 4, 10, QLatin1Char('0'));
        GridFixture::fillSummaryRow(
            *summary, { "1001", symbol, symbol + " Corp", 100, 10, 1000, 9, 100, {} });
        for (int t = 0; t < PerHolding; ++t) {
            const QDate date = QDate(2000, 1, 1).addDays(t * 30 + h % 30);
            purchases->append();
            purchases->setValue(FieldPos::PurFrstAccountNo, QStringLiteral("1001"));
            purchases->setValue(FieldPos::PurAccountNo, QStringLiteral("1001"));
            purchases->setValue(FieldPos::PurSymbol, symbol);
            purchases->setValue(FieldPos::PurName, symbol + " Corp");
            purchases->setValue(FieldPos::PurQuantity, 2.0);
            purchases->setValue(FieldPos::PurPrice, 10.0);
            purchases->setValue(FieldPos::PurExtension, 20.0);
            purchases->setValue(FieldPos::PurTransDateDsp, QDateTime(date, QTime(0, 0)));
            purchases->setValue(FieldPos::PurTransaction, QStringLiteral("Purchase"));
            purchases->setValue(FieldPos::PurTransactionDate, StoreFixture::dateKey(date));
            purchases->post();
        }
    }
    StoreFixture::save(*summary, Tables::SummaryFile);
    StoreFixture::save(*purchases, Tables::PurchasesFile);
}

struct Figures
{
    double median = 0, p95 = 0, worst = 0;
};

// Each timing covers the selection and the events it queued. After sorting 200 figures, the median
// is index 100, the 95th percentile index 190 and the worst the last.
Figures measure(QTableView *grid, QApplication &app)
{
    QList<double> ms;
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < Selections; ++i) {
        // The global generator can repeat rows, so some selections may land on the row already
        // current.
        const int row = int(rng->bounded(Holdings));
        QElapsedTimer timer;
        timer.start();
        grid->selectionModel()->setCurrentIndex(
            grid->model()->index(row, FieldPos::SumSymbol), QItemSelectionModel::ClearAndSelect);
        app.processEvents(); // the repaint the user waits for
        ms << timer.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms[int(ms.size() * 0.95)], ms.last() };
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The program's tables are read from and written to this folder, and are removed with it.
    QDir::setCurrent(dir.path());
    // Answers every dialog with an empty answer, so no dialog can block the run.
    ScopedDialogHandler quiet([](const DialogRequest &) { return DialogAnswer {}; });

    QElapsedTimer total;
    total.start();
    writeData();
    std::printf("data written: %d holdings, %d transactions (%.0f ms)\n", Holdings,
        Holdings * PerHolding, total.nsecsElapsed() / 1e6);

    total.restart();
    CreateProgramWindows();
    // Stops before measuring when the windows were not made or start-up failed.
    if (!Ledgerwind1 || Ledgerwind1->StartupFailed())
        return 1;
    std::printf("start-up: %.0f ms\n", total.nsecsElapsed() / 1e6);
    TLedgerwind1 *w = Ledgerwind1;
    // Limits the summary table to account "1001", the only account writeData creates.
    w->ClientDataSet1->setFilter(Tables::accountFilter(QStringLiteral("1001")));
    w->resize(1161, 649);
    w->StringGrid1->show();

    // Both grids are measured the same way, one after the other; the transactions view keeps the
    // filter of the last selection.
    for (QTableView *grid : { w->StringGrid1, w->StringGrid4 }) {
        const Figures f = measure(grid, app);
        std::printf("%s selection, %d holdings, %d transactions: median %.2f ms, "
                    "95th percentile %.2f ms, worst %.2f ms\n",
            qPrintable(grid->objectName()), grid->model()->rowCount(), Holdings * PerHolding,
            f.median, f.p95, f.worst);
    }
    // The selection did refilter: the transactions view shows one holding.
    std::printf("transactions view after the last selection: %s, %d rows\n",
        qPrintable(w->ClientDataSet2->filter()), w->ClientDataSet2->recordCount());
    DestroyProgramWindows();
    return 0;
}
