// Save, Delete and Add Row of the toolbar by tab, the history snapshot, the
// transaction-type items, the calendar date and the stop buttons of the
// holding and transaction panels.

#include "platform/dataset/dataset.h"
#include "store/rules.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"
#include "window/messagewin.h"
#include "window/widgets.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <utility>

using namespace FieldPos;

namespace {

bool isEditing(const DataSet &table)
{
    return table.state() == DataSet::State::Edit || table.state() == DataSet::State::Insert;
}

// Puts the current row into edit unless a row is already being edited; with
// no rows a new row is started instead.
void editOrAppend(DataSet &table)
{
    if (isEditing(table))
        return;
    if (table.recordCount() == 0)
        table.append();
    else
        table.edit();
}

// Deletes the current row; a row still being appended is dropped instead.
void deleteCurrent(DataSet &table)
{
    if (table.state() == DataSet::State::Insert) {
        table.cancel();
        return;
    }
    if (table.state() == DataSet::State::Edit)
        table.cancel();
    table.deleteRecord();
}

// "Symbol - Name" of the current row; empty when the row has no symbol or no
// name (or there is no row), so no question can be formed about it.
QString rowTitle(const DataSet &table, int symbolField, int nameField)
{
    if (!isEditing(table) && table.recordCount() == 0)
        return {};
    if (table.isNull(symbolField) || table.isNull(nameField))
        return {};
    return table.text(symbolField) + QStringLiteral(" - ") + table.text(nameField);
}

void reportUnnamedRow()
{
    askUser({ DialogRequest::Message, kProgramTitle,
        QStringLiteral("The selected row has no Symbol or no Name, so it cannot be deleted.") });
}

} // namespace

// The confirmation window: MESSAGEWIN_MSG in, CANCEL_FLG out. True after OK.
static bool confirm(TLedgerwind1 *window, const QString &text)
{
    window->MESSAGEWIN_MSG = text;
    if (MessageWin1) {
        MessageWin1->ShowModal();
    } else {
        window->CANCEL_FLG
            = !askUser({ DialogRequest::Confirmation, kProgramTitle, text }).accepted;
    }
    return !window->CANCEL_FLG;
}

bool TLedgerwind1::HoldingEntryPasses()
{
    if (ClientDataSet1->text(SumSymbol).isEmpty()) {
        confirm(this, QStringLiteral("You cannot Save a Stock Entry without a Valid Symbol."));
        return false;
    }
    return true;
}

bool TLedgerwind1::TransactionEntryPasses()
{
    const DataSet &purchases = *ClientDataSet2;
    const bool sale = purchases.text(PurTransaction) == QLatin1String("Sell");
    if (sale
        && purchases.value(PurQuantity).toDouble()
            > ClientDataSet1->value(SumQuantity).toDouble()) {
        confirm(this,
            QStringLiteral("The Sell Quantity cannot be Greater than Total Quantities Purchase."));
        return false;
    }
    if (sale && purchases.text(PurTransactionDate) < WKFRSTTRANDATE) {
        confirm(this, QStringLiteral("The Sell Date cannot be Earlier than the Purchase Date."));
        return false;
    }
    return true;
}

void TLedgerwind1::TSaveBtnClick()
{
    QWidget *tab = TabControl1->currentWidget();
    if (tab == TabItem1) {
        WKTRANSACTION = QStringLiteral("Chart");
        DataSet &summary = *ClientDataSet1;
        if (isEditing(summary)) {
            if (!HoldingEntryPasses())
                return; // the row stays pending
            summary.setValue(SumName, summary.value(SumSymbol));
            const QVariantList holding { summary.value(SumAccountNo), summary.value(SumSymbol) };
            summary.post();
            summary.saveToFile();
            summary.reopen();
            // Selected again, so the transactions follow the saved holding
            // (a purchase added next must land in a view that shows it).
            if (summary.locate(Tables::HoldingIndex, holding))
                StringGrid4Click();
            // The all-accounts view keeps its own copy: it must not hold
            // (and later write) the rows from before this save.
            if (ClientDataSet6->isActive())
                ViewSync::reload(*ClientDataSet6);
        }
    } else if (tab == TabItem2) {
        DataSet &purchases = *ClientDataSet2;
        if (!TransactionEntryPasses())
            return;
        if (isEditing(purchases)) {
            const QVariantList holding { purchases.value(PurAccountNo),
                purchases.value(PurSymbol) };
            if (!SaveTransaction())
                return; // no snapshot of figures that were not stored
            // The reload of the summary left both views on their first holding:
            // select the saved one again, so the transactions follow it too.
            if (ClientDataSet1->locate(Tables::HoldingIndex, holding))
                StringGrid4Click();
        }
    }

    if (RDHIST1->isChecked() || tab == TabItem2)
        AddStockToHistory();
    if (tab == TabItem5)
        SaveOptions();
    // The tree and the status totals show what was saved.
    if ((tab == TabItem1 || tab == TabItem2) && ClientDataSet1->state() == DataSet::State::Browse)
        ShowCurrentHoldings();
}

void TLedgerwind1::TDelBtnClick()
{
    QWidget *tab = TabControl1->currentWidget();
    if (tab == TabItem1) {
        DataSet &summary = *ClientDataSet1;
        if (summary.recordCount() == 0 && !isEditing(summary)) {
            pmnuDeleteClick(); // no holdings: delete the account itself
            return;
        }
        const QString title = rowTitle(summary, SumSymbol, SumName);
        if (title.isEmpty()) {
            reportUnnamedRow();
            return;
        }
        if (confirm(this,
                QStringLiteral("Do You want to Delete: ") + title
                    + QStringLiteral(" from the Stock List ?"))) {
            deleteCurrent(summary);
            ShowCurrentHoldings();
        }
    } else if (tab == TabItem2) {
        DataSet &purchases = *ClientDataSet2;
        const QString title = rowTitle(purchases, PurSymbol, PurName);
        if (title.isEmpty()) {
            reportUnnamedRow();
            return;
        }
        if (confirm(this,
                QStringLiteral("Do You want to Delete: ") + title
                    + QStringLiteral(" from the Stock Purchase List ?"))) {
            deleteCurrent(purchases);
            CalcAveCost();
            ShowCurrentHoldings();
        }
    } else if (tab == TabItem4) {
        DataSet &history = *ClientDataSet3;
        const QString title
            = history.isActive() ? rowTitle(history, HisSymbol, HisName) : QString();
        const bool all = askUser(
            { DialogRequest::WarningYesNo, kProgramTitle,
                QStringLiteral("Do You want to Delete All History from the Stock History List ?") })
                             .accepted;
        if (!all) {
            if (!title.isEmpty()
                && confirm(this,
                    QStringLiteral("Do You want to Delete: ") + title
                        + QStringLiteral(" from the Stock History List ?"))
                && (history.recordCount() > 0 || isEditing(history)))
                deleteCurrent(history);
            return;
        }
        history.close();
        const QString path = ROOTPATH + FILE_DELIM + Tables::HistoryFile;
        if (!QFile::exists(path))
            return;
        QFile::remove(path);
        if (askUser({ DialogRequest::Message, kProgramTitle,
                        QStringLiteral("Program closing due to lack of demand.") })
                .accepted)
            close();
    }
}

void TLedgerwind1::TAddRowBtnClick()
{
    QWidget *tab = TabControl1->currentWidget();
    if (tab == TabItem1) {
        AddStockToAccount();
        Panel6->show();
        Panel6->Tag = 1;
        Edit8->setFocus();
    } else if (tab == TabItem2) {
        AddStockToPurchases();
        Panel5->show();
        Panel5->Tag = 1;
        Edit5->setFocus();
    }
}

void TLedgerwind1::AddStockToAccount()
{
    ClientDataSet1->append();
}

void TLedgerwind1::AddStockToPurchases()
{
    if (WKTRANSACTION == QLatin1String("Chart"))
        WKTRANSACTION = QStringLiteral("Purchase");
    ClientDataSet2->append();
}

void TLedgerwind1::AddStockToHistory()
{
    PostHistorySnapshot();
    ClientDataSet3->saveToFile();
    SetGrids();
}

void TLedgerwind1::PostHistorySnapshot()
{
    DataSet &history = *ClientDataSet3;
    history.append();
    static_assert(int(HisFrstAccountNo) == int(SumFrstAccountNo)
        && int(HisPercentDiff) == int(SumPercentDiff));
    for (int field = SumFrstAccountNo; field <= SumPercentDiff; ++field)
        history.setValue(field, ClientDataSet1->value(field));
    history.setValue(HisLastUpdated, StoreNow());
    history.setValue(HisTranType, WKTRANSACTION);
    history.post();
}

// The type of the current transaction and of the rows that follow.
static void setTransactionType(TLedgerwind1 *window, const QString &type)
{
    window->WKTRANSACTION = type;
    editOrAppend(*window->ClientDataSet2);
    window->ClientDataSet2->setValue(PurTransaction, type);
}

void TLedgerwind1::pmnuPurchaseClick()
{
    setTransactionType(this, QStringLiteral("Purchase"));
}

void TLedgerwind1::pmnuSellClick()
{
    setTransactionType(this, QStringLiteral("Sell"));
}

void TLedgerwind1::pmnuSplitClick()
{
    setTransactionType(this, QStringLiteral("Split"));
}

void TLedgerwind1::Calendar1DateSelected()
{
    CalOKBtnClick();
}

void TLedgerwind1::CalOKBtnClick()
{
    DataSet &purchases = *ClientDataSet2;
    editOrAppend(purchases);
    const QDateTime day(Calendar1->selectedDate(), QTime(0, 0));
    purchases.setValue(PurTransDateDsp, day);
    purchases.setValue(PurTransactionDate, FlopDate(day));
    Panel3->hide();
    Panel3->Tag = 0;
}

void TLedgerwind1::CanPurBtnClick()
{
    StorePendingTransaction();
}

bool TLedgerwind1::SaveTransaction()
{
    DataSet &purchases = *ClientDataSet2;
    const bool added = purchases.state() == DataSet::State::Insert;
    QVariantList typed;
    for (int field = 0; field < purchases.fieldCount(); ++field)
        typed << purchases.value(field);
    const QString symbol = purchases.text(PurSymbol);

    purchases.post(); // recomputes the holding's average cost and reloads the summary
    const QString failure = std::exchange(m_aveCostFailure, QString());
    if (failure.isEmpty() || !added) {
        purchases.saveToFile();
        purchases.reopen();
    }
    if (failure.isEmpty())
        return true;
    if (!added) {
        askUser({ DialogRequest::Message, kProgramTitle,
            QStringLiteral(
                "The change to the transaction was saved, but the new quantity and average cost of "
                "%1 could not be stored:\n\n%2\n\nSummary.cds is behind Purchases.cds for %1: "
                "press Ave Cost once the problem is fixed.")
                .arg(symbol, failure) });
        return false;
    }
    // Neither table is written: the transaction goes back to the entry panel,
    // as typed, to be saved again. It is the newest row (the average cost
    // moved the view to its first row).
    int newest = 0;
    for (int row = 0; row < purchases.recordCount(); ++row)
        newest = std::max(newest, purchases.valueAt(row, PurID).toInt());
    if (purchases.locate(QStringLiteral("ID"), { newest }))
        purchases.deleteRecord();
    purchases.append();
    for (int field = PurFrstAccountNo; field < typed.size(); ++field)
        purchases.setValue(field, typed[field]);
    Panel5->show();
    Panel5->Tag = 1;
    askUser({ DialogRequest::Message, kProgramTitle,
        QStringLiteral(
            "The transaction could not be saved: the new quantity and average cost of %1 could not "
            "be stored.\n\n%2\n\nNothing was stored: Purchases.cds and Summary.cds keep their "
            "earlier contents. The transaction waits in the entry panel; save it again once the "
            "problem is fixed.")
            .arg(symbol, failure) });
    return false;
}

void TLedgerwind1::QuoteInputExitBtnClick()
{
    StorePendingHolding();
}

bool TLedgerwind1::StorePendingTransaction()
{
    DataSet &purchases = *ClientDataSet2;
    if (isEditing(purchases) && !purchases.isRowModified())
        purchases.cancel(); // nothing typed: nothing to keep
    const bool pending = isEditing(purchases);
    if (pending && !TransactionEntryPasses())
        return false;
    Panel5->hide();
    Panel5->Tag = 0;
    return !pending || SaveTransaction(); // shows the panel again when the row could not be stored
}

bool TLedgerwind1::StorePendingHolding()
{
    DataSet &summary = *ClientDataSet1;
    if (isEditing(summary) && !summary.isRowModified())
        summary.cancel(); // nothing typed: nothing to keep
    if (isEditing(summary)) {
        if (!HoldingEntryPasses())
            return false;
        summary.post();
        summary.saveToFile();
        // Closing the all-accounts view must not write rows from before this save.
        ViewSync::dropUnsavedChanges(*ClientDataSet6);
        ClientDataSet6->close();
        OpenDataFile();
    }
    Panel6->hide();
    Panel6->Tag = 0;
    return true;
}

bool TLedgerwind1::StorePendingEntries()
{
    return StorePendingHolding() && StorePendingTransaction();
}

bool TLedgerwind1::EntryPending() const
{
    return isEditing(*ClientDataSet1) || isEditing(*ClientDataSet2);
}
