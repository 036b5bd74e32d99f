// The quote run over every holding of the current account, and the pieces of
// one holding's quote that the single quote shares.

#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"
#include "platform/http/httpclient.h"
#include "quotes/extract.h"
#include "quotes/heldcontrols.h"
#include "quotes/pacedrepaint.h"
#include "quotes/quotelock.h"
#include "quotes/quoterunsteps.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTreeWidget>

#include <exception>

using namespace FieldPos;

namespace {

// Runs one end step; a failing step must not keep the window locked.
template <typename Step> void guarded(Step step)
{
    try {
        step();
    } catch (const std::exception &) {
    }
}

} // namespace

void TLedgerwind1::CreateQuoteComponents()
{
    HTTP1 = new HttpClient(this);
    HTTP1->setObjectName(QStringLiteral("HTTP1"));
}

int TLedgerwind1::InStr(int start, const QString &text, const QString &sought) const
{
    return Quotes::InStr(start, text, sought);
}

QString TLedgerwind1::RemoveCommas(const QString &text) const
{
    return Quotes::RemoveCommas(text);
}

Quotes::QuoteMarkers TLedgerwind1::QuoteMarkerTexts() const
{
    return { SRCHSTCK1, SRCHSTCK2, SRCHMUTFD1, SRCHMUTFD2 };
}

bool TLedgerwind1::FetchQuotePage(const QString &symbol)
{
    // The IP-version choice is the transfer's: the request uses whatever
    // address family reaches the quote host (see README, "Quote site").
    QString page;
    if (!HTTP1 || !HTTP1->get(HTTP1->quoteUrl(symbol), page))
        return false;
    if (Memo1.isEmpty())
        Memo1.append(QString());
    Memo1[0] = Quotes::expandTabs(page);
    return true;
}

TLedgerwind1::HoldingKey TLedgerwind1::HoldingAt(int viewRow) const
{
    return Quotes::HoldingAt(*ClientDataSet1, viewRow);
}

QList<TLedgerwind1::HoldingKey> TLedgerwind1::HoldingsInView() const
{
    return Quotes::HoldingsInView(*ClientDataSet1);
}

bool TLedgerwind1::LocateHolding(const HoldingKey &holding)
{
    return Quotes::LocateHolding(*ClientDataSet1, holding);
}

bool TLedgerwind1::QuoteHolding(const HoldingKey &holding)
{
    if (!PostQuote(holding))
        return false;
    if (RDHIST2->isChecked())
        AddStockToHistory();
    ShowQuotedHolding(ClientDataSet1->recNo());
    return true;
}

bool TLedgerwind1::PostQuote(const HoldingKey &holding)
{
    // The request takes the symbol in lower case; the stored Symbol stays as
    // it was typed.
    if (!FetchQuotePage(holding.symbol.toLower()))
        return false;
    // A price text that is not a number ("N/A") leaves the last price alone.
    const std::optional<double> price = Quotes::extractPrice(Memo1.value(0), QuoteMarkerTexts());
    if (!price)
        return false;
    // Events were handled while the page loaded: the holding is found again.
    return Quotes::PostPrice(*ClientDataSet1, holding, *price);
}

void TLedgerwind1::ShowQuotedHolding(int viewRow)
{
    DataGridLink *grid = LinkGridToDataSource1;
    auto text = [grid, viewRow](int column) { return grid->cellText(viewRow, column); };
    const QString aveCost = Quotes::cutCell(text(SumAveCost));
    const QString difference = Quotes::cutCell(text(SumDifference));
    Label5->setText(text(SumSymbol) + " - " + text(SumName));
    Label10->setText(text(SumQuantity) + " x " + text(SumPrice) + " = " + text(SumExtension));
    Label11->setText(
        text(SumExtension) + " - " + text(SumQuantity) + " x " + aveCost + " = " + difference);
}

void TLedgerwind1::PersistQuotedSummary()
{
    if (!ClientDataSet1->isActive() || !ClientDataSet1->isModified())
        return;
    ClientDataSet1->saveToFile();
    if (ClientDataSet6->isActive() && !ClientDataSet6->isModified()) {
        ClientDataSet6->close();
        ClientDataSet6->open();
        SetGrid5();
    }
}

void TLedgerwind1::SaveQuoteRun()
{
    PersistQuotedSummary();
    if (ClientDataSet3->isActive() && ClientDataSet3->isModified())
        ClientDataSet3->saveToFile();
}

void TLedgerwind1::ReopenSummaryViews()
{
    // Reading Summary.cds again brings in what the average costs wrote
    // through the all-accounts view. When both views still hold what the
    // file holds, it would give back the same rows: they only go back to
    // their first rows, as a fresh open leaves them.
    if (ClientDataSet6->matchesFile() && ClientDataSet1->matchesFile()) {
        ClientDataSet6->first();
        ClientDataSet1->first();
    } else {
        ClientDataSet6->close();
        ClientDataSet1->close();
    }
    OpenDataFile();
}

void TLedgerwind1::TQuoteBtnClick()
{
    // A run already walking the summary (button, timer, a single quote or a
    // names run) is never entered a second time.
    if (QuoteWorkBusy() || !StorePendingEntries())
        return;

    const QString account = CURRENT_ACCOUNT;
    WKTRANSACTION = QStringLiteral("Chart");

    QuoteLock lock(this);
    CANCEL_FLG = false;

    // The window shows the run at a bounded rate, not after every holding:
    // the views it writes hold their grids and edits back, and at each pace
    // these and the status labels are brought up to date and the window is
    // painted whole. Its first paint shows the lock.
    HeldControls held({ ClientDataSet1, ClientDataSet3 });
    int lastQuotedRow = -1;
    PacedRepaint pacing(this, [&] {
        held.refresh();
        if (lastQuotedRow >= 0)
            guarded([&] { ShowQuotedHolding(lastQuotedRow); });
    });
    QCoreApplication::processEvents();

    try {
        ClientDataSet1->setFilter(Tables::accountFilter(CURRENT_ACCOUNT));
        ClientDataSet1->first();
        if (CHKAVCST->isChecked())
            QuoteRunAverageCosts();
        QuoteRunPrepareViews();
        QuoteRunRequests(lastQuotedRow);
    } catch (const std::exception &) {
        // A failed reopen or average-cost step ends the walk; the end steps
        // below still unlock the window. Average costs that could not be
        // written are dropped: kept, they would be written later over rows
        // the per-account view writes meanwhile.
        ViewSync::dropUnsavedChanges(*ClientDataSet6);
    }

    QuoteRunEndSteps(account, lock, held);
    if (CheckBox3->isChecked())
        PlayAudioFile();

    lock.release();
}

void TLedgerwind1::QuoteRunAverageCosts()
{
    // Batch mode for the walk only, however it ends.
    const QScopedValueRollback<bool> batch(SKIP_FLG);
    Quotes::WalkHoldingsForAverageCost(*ClientDataSet1, *ClientDataSet2, [this](bool due) {
        SKIP_FLG = true;
        if (due)
            CalcAveCost();
    });
}

void TLedgerwind1::QuoteRunPrepareViews()
{
    ReopenSummaryViews();
    SetGrids();
    ClientDataSet1->first();
    Label5->setVisible(true);
    Label10->setVisible(true);
    Label11->setVisible(true);
}

void TLedgerwind1::QuoteRunRequests(int &lastQuotedRow)
{
    // The holdings are taken once, in grid order; each answer goes to its
    // own row whatever the view does meanwhile. What the run has posted
    // reaches the files every few seconds and at its end.
    QElapsedTimer sinceSaved;
    sinceSaved.start();
    for (const HoldingKey &holding : HoldingsInView()) {
        try {
            if (PostQuote(holding)) {
                lastQuotedRow = ClientDataSet1->recNo();
                if (RDHIST2->isChecked())
                    PostHistorySnapshot();
            }
        } catch (const std::exception &) {
            // A row that cannot be written is left as it was; the run goes
            // on with the next holding.
        }
        QCoreApplication::processEvents();
        if (CANCEL_FLG)
            break;
        if (sinceSaved.elapsed() >= QuoteRunSaveIntervalMs) {
            guarded([&] { SaveQuoteRun(); });
            sinceSaved.restart();
        }
    }
}

void TLedgerwind1::QuoteRunEndSteps(const QString &account, QuoteLock &lock, HeldControls &held)
{
    guarded([&] { SaveQuoteRun(); });
    guarded([&] { SetGrids(); });
    guarded([&] { CalcTotals(CURRENT_ACCOUNT); });
    lock.releaseToolbar();
    TQuoteBtn->setText(QStringLiteral("Quote"));
    QCoreApplication::processEvents();
    guarded([&] { GetAccounts(); });
    guarded([&] { ClientDataSet1->setFilter(QString()); });
    guarded([&] { LoadSummary(); });
    // The tree lays out its new nodes now, while the window is held: left to
    // its first paint, the layout would ask for a second one.
    TreeView1->doItemsLayout();
    CURRENT_ACCOUNT = account;
    guarded([&] { ClientDataSet1->setFilter(Tables::accountFilter(CURRENT_ACCOUNT)); });
    // The grids take the reloaded views before the selection is read back.
    held.release();
    guarded([&] { StringGrid1Click(); });
}
