#include "platform/dataset/dataset.h"
#include "store/copyrows.h"
#include "store/mergeacc.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/dialogkeys.h"
#include "window/ledgerwind.h"

// The copy of one account's rows into another account (the "Merge Accounts"
// dialog's OK); the table work is in copyrows.cpp.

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

    const std::optional<AccountNumberPair> numbers = FindAccountNumbers(*w->ClientDataSet4, target);
    if (!numbers)
        return true;
    WKFRST_ACCOUNT = numbers->frstAccountNo;
    WKACCOUNTNO = numbers->accountNo;

    CopyHoldings(*holdings, *w->ClientDataSet6, *numbers);

    // Transactions: read through the main view, written through the dialog's table.
    DataSet *purchases = w->ClientDataSet2;
    purchases->close();
    purchases->setFilter(Tables::accountFilter(source));
    purchases->open();
    OpenDataFile();
    AppendAccountCopies(*purchases, *ClientDataSet1, *numbers);
    ViewSync::writeOrDrop(*ClientDataSet1, [this] { ClientDataSet1->close(); });
    ViewSync::reload(*purchases); // the main view must hold the copies it did not make

    DataSet *history = w->ClientDataSet3;
    history->close();
    history->setFilter(Tables::accountFilter(source));
    history->open();
    OpenDataFile2();
    AppendAccountCopies(*history, *ClientDataSet2, *numbers);
    ViewSync::writeOrDrop(*ClientDataSet2, [this] { ClientDataSet2->close(); });
    ViewSync::reload(*history);
    return true;
}
