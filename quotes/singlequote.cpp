// The quote of the one holding selected in the Quotes grid.

#include "platform/dataset/dataset.h"
#include "quotes/quotelock.h"
#include "window/ledgerwind.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <exception>

void TLedgerwind1::TSinglQtBtnClick()
{
    // While a quote or names run walks the summary view, its current row
    // belongs to that run.
    if (QuoteWorkBusy() || !StorePendingEntries())
        return;
    const QModelIndex selected = StringGrid1->selectionModel()
        ? StringGrid1->selectionModel()->currentIndex()
        : QModelIndex();
    if (!selected.isValid() || selected.row() < 0)
        return;

    {
        // The window is locked while the page loads, and the answer goes to
        // the selected holding wherever the view's current row is by then.
        QuoteLock lock(this);
        try {
            if (selected.row() < ClientDataSet1->recordCount()
                && QuoteHolding(HoldingAt(selected.row()))) {
                QCoreApplication::processEvents();
                PersistQuotedSummary();
            }
        } catch (const std::exception &) {
            // The holding is left as it was; the totals below still run.
        }
    }
    try {
        CalcTotals(CURRENT_ACCOUNT);
    } catch (const std::exception &) {
    }
}
