// The quote run over every holding of the current account, and the pieces of
// one holding's quote that the single quote shares.

#include "window/ledgerwind.h"

#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"
#include "platform/http/httpclient.h"
#include "quotes/extract.h"
#include "quotes/heldcontrols.h"
#include "quotes/pacedrepaint.h"
#include "quotes/quotelock.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/widgets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QTreeWidget>

#include <exception>

using namespace FieldPos;

namespace {

// Decimals of the Quantity field's display format "#,###,###,###.####".
constexpr int kQuantityDecimals = 4;

// Runs one end step; a failing step must not keep the window locked.
template <typename Step>
void guarded(Step step)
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
    return {SRCHSTCK1, SRCHSTCK2, SRCHMUTFD1, SRCHMUTFD2};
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
    return {ClientDataSet1->valueAt(viewRow, SumID), ClientDataSet1->valueAt(viewRow, SumAccountNo).toString(),
            ClientDataSet1->valueAt(viewRow, SumSymbol).toString(), viewRow};
}

QList<TLedgerwind1::HoldingKey> TLedgerwind1::HoldingsInView() const
{
    QList<HoldingKey> holdings;
    for (int row = 0; row < ClientDataSet1->recordCount(); ++row)
        holdings.append(HoldingAt(row));
    return holdings;
}

bool TLedgerwind1::LocateHolding(const HoldingKey &holding)
{
    // By ID, so that two rows of one symbol stay apart; the account and
    // symbol must still be the ones the request was made for. The row is
    // usually where it was taken: a run does not search the view for it.
    const DataSet &view = *ClientDataSet1;
    const int row = holding.viewRow;
    if (row >= 0 && row < view.recordCount() && view.valueAt(row, SumID) == holding.id)
        ClientDataSet1->setRecNo(row);
    else if (!ClientDataSet1->locate(QStringLiteral("ID"), {holding.id}))
        return false;
    return ClientDataSet1->text(SumAccountNo) == holding.account && ClientDataSet1->text(SumSymbol) == holding.symbol;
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
    // Events were handled while the page loaded: find the holding again.
    if (!LocateHolding(holding))
        return false;
    // The quantity as the grid shows it, from the field: the cell's text is
    // in the user's locale.
    const double quantity = Quotes::valueAsShown(ClientDataSet1->value(SumQuantity).toDouble(),
                                                 kQuantityDecimals);

    ClientDataSet1->edit();
    try {
        ClientDataSet1->setValue(SumQuantity, quantity);
        ClientDataSet1->setValue(SumPrice, *price);
        // The record rule works out Extension, Difference, PercentDiff and
        // LastUpdated when the row is posted.
        ClientDataSet1->post();
    } catch (const std::exception &) {
        if (ClientDataSet1->state() != DataSet::State::Browse)
            ClientDataSet1->cancel();
        throw;
    }
    return true;
}

void TLedgerwind1::ShowQuotedHolding(int viewRow)
{
    DataGridLink *grid = LinkGridToDataSource1;
    auto text = [grid, viewRow](int column) { return grid->cellText(viewRow, column); };
    const QString aveCost = Quotes::cutCell(text(SumAveCost));
    const QString difference = Quotes::cutCell(text(SumDifference));
    Label5->setText(text(SumSymbol) + " - " + text(SumName));
    Label10->setText(text(SumQuantity) + " x " + text(SumPrice) + " = " + text(SumExtension));
    Label11->setText(text(SumExtension) + " - " + text(SumQuantity) + " x " + aveCost + " = "
                     + difference);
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
    HeldControls held({ClientDataSet1, ClientDataSet3});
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

        if (CHKAVCST->isChecked()) {
            try {
                while (!ClientDataSet1->eof()) {
                    const QString accountNo = ClientDataSet1->text(SumAccountNo);
                    const QString symbol = ClientDataSet1->text(SumSymbol);
                    ClientDataSet2->setFilter(Tables::holdingFilter(accountNo, symbol));
                    ClientDataSet2->first();
                    SKIP_FLG = true;
                    const bool noTransactions = ClientDataSet2->recordCount() == 0;
                    const double firstQuantity =
                        noTransactions ? 1.0 : ClientDataSet2->value(QStringLiteral("Quantity")).toDouble();
                    if (ClientDataSet1->value(QStringLiteral("Quantity")).toDouble() != 0.0
                        && firstQuantity != 0.0)
                        CalcAveCost();
                    ClientDataSet1->next();
                }
            } catch (...) {
                SKIP_FLG = false;
                throw;
            }
        }
        SKIP_FLG = false;

        ReopenSummaryViews();
        SetGrids();
        ClientDataSet1->first();
        Label5->setVisible(true);
        Label10->setVisible(true);
        Label11->setVisible(true);

        // The holdings are taken once, in grid order; each answer goes to
        // its own row whatever the view does meanwhile. What the run has
        // posted reaches the files every few seconds and at its end.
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
                // A row that cannot be written is left as it was; the run
                // goes on with the next holding.
            }
            QCoreApplication::processEvents();
            if (CANCEL_FLG)
                break;
            if (sinceSaved.elapsed() >= QuoteRunSaveIntervalMs) {
                guarded([&] { SaveQuoteRun(); });
                sinceSaved.restart();
            }
        }
    } catch (const std::exception &) {
        // A failed reopen or average-cost step ends the walk; the end steps
        // below still unlock the window. Average costs that could not be
        // written are dropped: kept, they would be written later over rows
        // the per-account view writes meanwhile.
        SKIP_FLG = false;
        ViewSync::dropUnsavedChanges(*ClientDataSet6);
    }

    // End steps.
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

    if (CheckBox3->isChecked())
        PlayAudioFile();

    lock.release();
}
