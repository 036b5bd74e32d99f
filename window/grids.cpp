// The five grids: their column set-ups, what a selection in each does to the
// other views and the shared state, the sort commands and Up / Down.

#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/dialoghook.h"
#include "window/gridsetup.h"
#include "window/gridview.h"
#include "window/ledgerwind.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

using namespace FieldPos;

namespace {

// Opens the Quotes grid's menu over the transactions grid's type column
// instead of the grid's own menu.
class ColumnMenuFilter : public QObject
{
public:
    ColumnMenuFilter(QTableView *grid, int column, QMenu *menu)
        : QObject(grid->viewport())
        , m_grid(grid)
        , m_column(column)
        , m_menu(menu)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto *e = static_cast<QContextMenuEvent *>(event);
        if (m_grid->columnAt(e->pos().x()) != m_column)
            return false;
        m_menu->popup(e->globalPos());
        return true;
    }

private:
    QTableView *m_grid;
    int m_column;
    QMenu *m_menu;
};

void applyColumns(QTableView *grid, int gridNo);

void applySetup(QTableView *grid, int gridNo)
{
    // The current row shows selected in every grid, the editable ones too,
    // and the current cell never sits in a hidden column.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridCellDelegate::install(grid);
    if (auto *link = qobject_cast<DataGridLink *>(grid->model()))
        link->setHomeColumn(GridSetup::firstShownColumn(gridNo));
    GridHeader *header = GridHeader::of(grid);
    header->setColumnSetup([grid, gridNo] { applyColumns(grid, gridNo); });
    applyColumns(grid, gridNo);
}

void applyColumns(QTableView *grid, int gridNo)
{
    const int have = grid->model() ? grid->model()->columnCount() : 0;
    if (have == 0)
        return; // an inactive link shows no columns; they are set up when it shows them
    GridHeader *header = GridHeader::of(grid);
    const int need = GridSetup::requiredColumnCount(gridNo);
    grid->setUpdatesEnabled(false);
    for (const GridSetup::ColumnSetup &c : GridSetup::columns(gridNo)) {
        if (c.column >= have)
            break;
        if (c.hidden)
            grid->setColumnHidden(c.column, true);
        if (!c.header.isEmpty())
            header->setSectionText(c.column, c.header);
        if (c.width > 0)
            grid->setColumnWidth(c.column, c.width);
    }
    grid->setUpdatesEnabled(true);
    if (have < need)
        throw GridSetup::ColumnsMissing(gridNo, have, need);
}

void tellSortFailed(const DataSetError &error)
{
    DialogRequest request;
    request.kind = DialogRequest::Message;
    request.title = kProgramTitle;
    request.text = error.message();
    askUser(request);
}

// A current-cell change the grid's link made to follow its table (a reload,
// re-filter or re-sort, or the table moved by code or by the other grid on
// the same view) is no selection of the user's: the handlers ignore it. A
// handler called by the program itself always runs.
bool followsTable(QObject *sender, QTableView *grid, DataGridLink *link)
{
    return sender && sender == grid->selectionModel() && link->isFollowingTable();
}

QString cell(DataGridLink *link, int row, int field)
{
    return link->cellText(row, field);
}

} // namespace

// --- column set-ups ---------------------------------------------------------------

void TLedgerwind1::SetGrid1()
{
    applySetup(StringGrid1, 1);
}

void TLedgerwind1::SetGrid2()
{
    applySetup(StringGrid2, 2);
    if (!StringGrid2->viewport()->findChild<ColumnMenuFilter *>(
            QString(), Qt::FindDirectChildrenOnly)) {
        for (const GridSetup::ColumnSetup &c : GridSetup::columns(2))
            if (c.quotesMenu) {
                StringGrid2->viewport()->installEventFilter(
                    new ColumnMenuFilter(StringGrid2, c.column, PopupMenu2));
            }
    }
}

void TLedgerwind1::SetGrid3()
{
    applySetup(StringGrid3, 3);
}

void TLedgerwind1::SetGrid4()
{
    applySetup(StringGrid4, 4);
}

void TLedgerwind1::SetGrid5()
{
    applySetup(StringGrid5, 5);
}

void TLedgerwind1::SetGrids()
{
    SetGrid1();
    SetGrid2();
    SetGrid3();
    SetGrid4();
    SetGrid5();
}

// --- selections -----------------------------------------------------------------

void TLedgerwind1::StringGrid1Click()
{
    if (followsTable(sender(), StringGrid1, LinkGridToDataSource1))
        return;
    if (FIRSTTIME_FLG || !TQuoteBtn->isEnabled())
        return;
    const QModelIndex current = StringGrid1->selectionModel()->currentIndex();
    if (!current.isValid())
        return;
    FOCUSEDCONTROL = QStringLiteral("StringGrid1");
    // The transactions, the charted symbol and the labels follow the selected
    // holding also when the one selected before had no transactions (its
    // filter left the transactions view empty).
    try {
        ClientDataSet2->setFilter(Tables::holdingFilter(
            ClientDataSet1->text(SumAccountNo), ClientDataSet1->text(SumSymbol)));
        ClientDataSet2->first();
        if (ClientDataSet2->recordCount() > 0)
            WKFRSTTRANDATE = ClientDataSet2->text(PurTransactionDate);
    } catch (const DataSetError &) {
        // The transactions filter is best effort; the labels still follow.
    }
    try {
        GRPHSYMBL = ClientDataSet1->text(SumSymbol);
    } catch (const DataSetError &) {
        return; // the view is closed in the middle of a reload
    }

    const int row = current.row();
    DataGridLink *link = LinkGridToDataSource1;
    const QString quantity = cell(link, row, SumQuantity);
    const QString extension = cell(link, row, SumExtension);
    Label5->setText(cell(link, row, SumSymbol) + " - " + cell(link, row, SumName));
    Label10->setText(quantity + " x " + cell(link, row, SumPrice) + " = " + extension);
    Label11->setText(extension + " - " + quantity + " x " + cell(link, row, SumAveCost) + " = "
        + cell(link, row, SumDifference));
    for (QLabel *label : { Label5, Label10, Label11 }) {
        label->setVisible(true);
        label->repaint();
    }
}

void TLedgerwind1::StringGrid2Click()
{
    if (followsTable(sender(), StringGrid2, LinkGridToDataSource2) || FIRSTTIME_FLG)
        return;
    FOCUSEDCONTROL = QStringLiteral("StringGrid2");
}

// Filters the transactions to the per-account view's current holding and
// takes its first transaction's date key. False when the holding has none.
static bool filterTransactionsToHolding(TLedgerwind1 *w)
{
    w->ClientDataSet2->setFilter(Tables::holdingFilter(
        w->ClientDataSet1->text(SumAccountNo), w->ClientDataSet1->text(SumSymbol)));
    w->ClientDataSet2->first();
    if (w->ClientDataSet2->recordCount() == 0)
        return false;
    w->WKFRSTTRANDATE = w->ClientDataSet2->text(PurTransactionDate);
    return true;
}

void TLedgerwind1::StringGrid4Click()
{
    if (followsTable(sender(), StringGrid4, LinkGridToDataSource3) || FIRSTTIME_FLG)
        return;
    try {
        if (!filterTransactionsToHolding(this))
            return; // no first transaction: the set-ups are not run
        SetGrid1();
        SetGrid2();
        SetGrid3();
        SetGrid4();
        SetGrid5();
    } catch (const DataSetError &) {
    }
}

void TLedgerwind1::StringGrid3Click()
{
    if (followsTable(sender(), StringGrid3, LinkGridToDataSource4) || FIRSTTIME_FLG)
        return;
    try {
        filterTransactionsToHolding(this);
    } catch (const DataSetError &) {
    }
}

void TLedgerwind1::StringGrid5Click()
{
    if (followsTable(sender(), StringGrid5, LinkGridToDataSource5) || FIRSTTIME_FLG)
        return;
    try {
        const QString account = ClientDataSet6->text(SumAccountNo);
        const QString symbol = ClientDataSet6->text(SumSymbol);
        ClientDataSet3->setFilter(Tables::holdingFilter(account, symbol));
        ClientDataSet3->first();
        GRPHACCNT = account;
        GRPHSYMBL = symbol;
    } catch (const DataSetError &) {
    }
}

// --- sorting and moving -------------------------------------------------------------

// Reopens the per-account view in a new order; the filter stays. A failure to
// read Summary.cds again is told to the user and leaves the view closed.
static void sortSummary(TLedgerwind1 *w, const QString &index)
{
    if (!w->StorePendingEntries())
        return;
    try {
        w->ClientDataSet1->close();
        w->ClientDataSet1->setIndexFieldNames(index);
        w->ClientDataSet1->open();
        w->SetGrid1();
    } catch (const DataSetError &e) {
        tellSortFailed(e);
    }
}

void TLedgerwind1::pmnuSymbolClick()
{
    sortSummary(this, SortOrder::indexText(SortOrder::Command::Symbol));
}

void TLedgerwind1::pmnuSortNameClick()
{
    sortSummary(this, SortOrder::indexText(SortOrder::Command::Name));
}

void TLedgerwind1::pmnuSortPriceClick()
{
    sortSummary(this, SortOrder::indexText(SortOrder::Command::Price));
}

void TLedgerwind1::pmnuSortCostClick()
{
    sortSummary(this, SortOrder::indexText(SortOrder::Command::AveCost));
}

void TLedgerwind1::pmnuSortAmtClick()
{
    sortSummary(this, SortOrder::indexText(SortOrder::Command::Amount));
}

void TLedgerwind1::pmnuprchDateClick()
{
    sortSummary(this, SortOrder::indexText(SortOrder::Command::PurchaseDate));
}

void TLedgerwind1::TSortBtnClick()
{
    if (!StorePendingEntries())
        return;
    try {
        ClientDataSet1->close();
        ClientDataSet6->close();
        const QString order = SortOrder::sortButtonNext(ClientDataSet1->indexFieldNames());
        ClientDataSet1->setIndexFieldNames(order);
        ClientDataSet6->setIndexFieldNames(order);
        ClientDataSet1->open();
        ClientDataSet6->open();
        SetGrids();
    } catch (const DataSetError &e) {
        tellSortFailed(e);
    }
}

void TLedgerwind1::TUpBtnClick()
{
    if (!StorePendingEntries())
        return;
    if (ClientDataSet1->isActive() && ClientDataSet1->recNo() > 0)
        ClientDataSet1->prior();
}

void TLedgerwind1::TDwnBtnClick()
{
    if (!StorePendingEntries())
        return;
    if (ClientDataSet1->isActive() && ClientDataSet1->recNo() < ClientDataSet1->recordCount() - 1)
        ClientDataSet1->next();
}
