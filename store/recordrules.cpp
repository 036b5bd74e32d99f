// The record rules bound to the summary, purchases and history views, and the
// date key. The rules' arithmetic lives in store/rules.cpp.

#include "platform/dataset/dataset.h"
#include "store/datekey.h"
#include "store/rules.h"
#include "window/ledgerwind.h"

void TLedgerwind1::ClientDataSet1NewRecord()
{
    SummaryNewRecordRule(*ClientDataSet1, FIRST_ACCOUNT, CURRENT_ACCOUNT);
    // Set even when filling the row failed: the next post adds the tree node.
    ADD_FLG = true;
}

void TLedgerwind1::ClientDataSet1BeforePost()
{
    SummaryBeforePostRule(*ClientDataSet1);
}

void TLedgerwind1::ClientDataSet1AfterPost()
{
    try {
        if (ADD_FLG)
            AddToTreeView();
    } catch (...) {
        // Rules never stop the post.
    }
    ADD_FLG = false;
}

void TLedgerwind1::ClientDataSet2NewRecord()
{
    PurchaseNewRecordRule(*ClientDataSet2, *ClientDataSet1, WKTRANSACTION);
}

void TLedgerwind1::ClientDataSet2BeforePost()
{
    PurchaseBeforePostRule(*ClientDataSet2);
}

void TLedgerwind1::ClientDataSet2AfterPost()
{
    if (SKIP_FLG)
        return; // the average-cost batch recomputes by itself
    m_aveCostFailure.clear();
    try {
        CalcAveCost();
    } catch (const DataSetError &error) {
        // A rule never stops the post, but figures not stored must not pass
        // for stored: the command that posted tells the user.
        m_aveCostFailure = error.message();
    } catch (...) {
    }
}

void TLedgerwind1::ClientDataSet3BeforePost()
{
    HistoryBeforePostRule(*ClientDataSet3);
}

QString TLedgerwind1::FlopDate(const QDateTime &moment) const
{
    return ::FlopDate(moment);
}
