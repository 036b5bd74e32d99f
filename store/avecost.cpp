// Average cost of a holding (first in, first out), the Ave Cost batch, and
// the account totals shown in the status bar.

#include "platform/dataset/dataset.h"
#include "store/fifo.h"
#include "store/holdingcost.h"
#include "store/rules.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/ledgerwind.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace FieldPos;

namespace {

// Closes a table on every way out of a scope.
struct CloseOnExit
{
    DataSet *table;
    ~CloseOnExit()
    {
        try {
            table->close();
        } catch (...) {
        }
    }
};

} // namespace

void TLedgerwind1::CalcAveCost()
{
    // Only the holding's own transactions count. Callers filter the view to
    // the holding, but right after start-up, before any holding is chosen,
    // it still shows every account's transactions: a transaction saved then
    // must not pile all of them onto the current holding.
    const std::optional<AverageCost> result = HoldingAverageCost(*ClientDataSet2, *ClientDataSet1);
    if (!result)
        return; // no transactions: nothing written, nothing reloaded

    // Both summary views keep their own copy of Summary.cds. A change made
    // through the per-account view and not saved yet (a deleted holding, a
    // cell edited in the Quotes grid) goes to the file first, so the reload
    // below sees it and closing that view later cannot overwrite this result.
    // Within a batch the all-accounts view is reloaded once: after its first
    // change it already holds what the file would give back. Outside a batch
    // it holds no changes of its own worth keeping: any left by a batch that
    // could not write them are dropped by the reload, never written over
    // the newer rows.
    DataSet &all = *ClientDataSet6;
    if (!(SKIP_FLG && all.isModified())) {
        if (ClientDataSet1->isModified())
            ClientDataSet1->saveToFile();
        ViewSync::reload(all);
        SetGrid2();
    }
    if (all.recordCount() == 0)
        return;

    WriteAverageCost(
        all, { ClientDataSet1->value(SumAccountNo), ClientDataSet1->value(SumSymbol) }, *result);

    if (SKIP_FLG)
        return; // the batch writes and reloads once at its end
    ViewSync::writeOrDrop(all, [&all] { all.saveToFile(); });
    all.close();
    ClientDataSet1->close();
    OpenDataFile();
}

void TLedgerwind1::TClcAveCstClick()
{
    const QList<QWidget *> busy { this, StringGrid1, TClcAveCst };
    for (QWidget *w : busy)
        w->setCursor(Qt::WaitCursor);
    // An error ends the batch early; batch mode and the cursors end with it.
    struct Restore
    {
        TLedgerwind1 *window;
        QList<QWidget *> widgets;
        ~Restore()
        {
            window->SKIP_FLG = false;
            // A batch that could not write its results drops them: kept,
            // they would be written later over newer rows.
            ViewSync::dropUnsavedChanges(*window->ClientDataSet6);
            for (QWidget *w : widgets)
                w->unsetCursor();
        }
    } restore { this, busy };

    DataSet &summary = *ClientDataSet1;
    summary.setFilter(Tables::accountFilter(CURRENT_ACCOUNT));
    for (summary.first(); !summary.eof(); summary.next()) {
        ClientDataSet2->setFilter(
            Tables::holdingFilter(summary.text(SumAccountNo), summary.text(SumSymbol)));
        SKIP_FLG = true;
        ClientDataSet2->first();
        const double firstQuantity
            = ClientDataSet2->eof() ? 0 : ClientDataSet2->value(PurQuantity).toDouble();
        if (summary.value(SumQuantity).toDouble() != 0 && firstQuantity != 0)
            CalcAveCost();
    }
    ClientDataSet6->close(); // writes the last holding's change
    ClientDataSet1->close();
    OpenDataFile();
}

void TLedgerwind1::CalcTotals(const QString &accountNo)
{
    // An account without holdings has totals of 0: the labels must not go on
    // showing the account or the holdings shown before.
    DataSet &summary = *ClientDataSet1;
    OpenDataFile4();
    DataSet &accounts = *ClientDataSet4;
    CloseOnExit closeAccounts { &accounts };
    const bool found = accounts.locate(QStringLiteral("AccountNo"), { accountNo });
    if (found)
        accounts.edit();

    QList<HoldingAmount> holdings;
    for (summary.first(); !summary.eof(); summary.next())
        holdings.append({ summary.value(SumQuantity).toDouble(),
            summary.value(SumExtension).toDouble(), summary.value(SumAveCost).toDouble() });
    summary.last();
    const AccountSums sums = SumHoldings(holdings);

    Label5->setText(QStringLiteral("Total: ") + FormatSum(sums.total));
    Label10->setText(QStringLiteral("Cost Difference: ") + FormatSum(sums.difference));
    Label11->setText(QStringLiteral("Percent: ") + FormatSum(sums.percent));
    Label5->setVisible(true);
    Label10->setVisible(true);
    Label11->setVisible(true);

    if (found) {
        accounts.setValue(AccTotal, sums.total);
        accounts.setValue(AccNetAmt, sums.difference);
        accounts.post();
        // Closing writes the table: a save first would append the row to
        // Accounts.cds, and the close then write the file whole again.
        accounts.close();
    }
}

void TLedgerwind1::TTotalBtnClick()
{
    Label5->setVisible(true);
    Label10->setVisible(true);
    Label11->setVisible(true);
    double total = 0;
    double net = 0;
    OpenDataFile4();
    DataSet &accounts = *ClientDataSet4;
    CloseOnExit closeAccounts { &accounts };
    for (accounts.first(); !accounts.eof(); accounts.next()) {
        total += accounts.value(AccTotal).toDouble();
        net += accounts.value(AccNetAmt).toDouble();
    }
    Label5->setText(QStringLiteral("Total and Net Total:"));
    Label10->setText(QStringLiteral("Total: ") + FormatSum(total));
    Label11->setText(QStringLiteral("Difference: ") + FormatSum(net));
}
