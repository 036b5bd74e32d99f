#include "platform/dataset/dataset.h"
#include "store/mergeacc.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/dialogkeys.h"
#include "window/ledgerwind.h"

#include <QDateTime>

using namespace FieldPos;

// The copy of one account's rows into another account (the "Merge Accounts"
// dialog's OK). Rows are appended under the target's numbers; nothing of the
// source or of the target's existing rows changes.

namespace {

// Summary, purchase and history rows alike: the positions used below are the
// same in all three tables.
static_assert(int(PurSymbol) == int(SumSymbol) && int(HisSymbol) == int(SumSymbol));
static_assert(int(PurLastUpdated) == int(SumLastUpdated) && int(HisLastUpdated) == int(SumLastUpdated));

// Appends to `to` a copy of the current row of `from`: the target's account
// numbers, every field from Symbol to the last by position, and LastUpdated
// set to now.
void appendCopy(DataSet *from, DataSet *to, const QString &frstAccount, const QString &account)
{
    to->append();
    to->setValue(SumFrstAccountNo, frstAccount);
    to->setValue(SumAccountNo, account);
    for (int f = SumSymbol; f < from->fieldCount() && f < to->fieldCount(); ++f)
        to->setValue(f, from->value(f));
    to->setValue(SumLastUpdated, QDateTime::currentDateTime());
    to->post();
}

} // namespace

void TLedgerwind1::TMergeBtnClick()
{
    if (!MERGE_FLG)
        MergeAcc1 = new TMergeAcc1;
    DialogKeys::present(MergeAcc1);
}

bool TMergeAcc1::CopyAccounts(const QString &source, const QString &target)
{
    TLedgerwind1 *w = Ledgerwind1;
    DataSet *holdings = w->ClientDataSet1;
    holdings->setFilter(Tables::accountFilter(source));
    if (holdings->recordCount() == 0)
        return true;
    holdings->first();

    DataSet *accounts = w->ClientDataSet4;
    accounts->open();
    const bool found = accounts->locate(QStringLiteral("AccountNo"), {target});
    if (found) {
        WKFRST_ACCOUNT = accounts->text(AccFrstAccountNo);
        WKACCOUNTNO = accounts->text(AccAccountNo);
    }
    accounts->close();
    if (!found)
        return true;

    // Holdings: through the all-accounts view. Both summary views hold their
    // own copy of Summary.cds, so the per-account view's unsaved changes (a
    // deleted or edited holding) go to the file first, the all-accounts view
    // is loaded afresh with them, and the copies are written at once; then
    // the per-account view is loaded again. Neither can write back rows the
    // other has changed.
    if (holdings->isModified())
        holdings->saveToFile();
    DataSet *all = w->ClientDataSet6;
    ViewSync::reload(*all);
    for (holdings->first(); !holdings->eof(); holdings->next())
        appendCopy(holdings, all, WKFRST_ACCOUNT, WKACCOUNTNO);
    ViewSync::writeOrDrop(*all, [all] { all->saveToFile(); });
    ViewSync::reload(*holdings);

    // Transactions: read through the main view, written through the dialog's table.
    DataSet *purchases = w->ClientDataSet2;
    purchases->close();
    purchases->setFilter(Tables::accountFilter(source));
    purchases->open();
    OpenDataFile();
    for (purchases->first(); !purchases->eof(); purchases->next())
        appendCopy(purchases, ClientDataSet1, WKFRST_ACCOUNT, WKACCOUNTNO);
    ViewSync::writeOrDrop(*ClientDataSet1, [this] { ClientDataSet1->close(); });
    ViewSync::reload(*purchases); // the main view must hold the copies it did not make

    DataSet *history = w->ClientDataSet3;
    history->close();
    history->setFilter(Tables::accountFilter(source));
    history->open();
    OpenDataFile2();
    for (history->first(); !history->eof(); history->next())
        appendCopy(history, ClientDataSet2, WKFRST_ACCOUNT, WKACCOUNTNO);
    ViewSync::writeOrDrop(*ClientDataSet2, [this] { ClientDataSet2->close(); });
    ViewSync::reload(*history);
    return true;
}
