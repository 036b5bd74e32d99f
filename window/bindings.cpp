// The main window's menus, table components and data links, and the binding
// of every event to its handler by name.

#include "platform/datalink/controllink.h"
#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"
#include "store/rules.h"
#include "store/tables.h"
#include "window/colorpicker.h"
#include "window/dialoghook.h"
#include "window/gridview.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QChartView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <type_traits>

namespace {

// Each action gets the style's standard icon and an object name equal to the member it is kept in.
// A menu's items show in the order they are added.
QAction *item(QMenu *menu, const QString &name, const QString &text, QStyle::StandardPixmap icon)
{
    auto *action = menu->addAction(menu->style()->standardIcon(icon), text);
    action->setObjectName(name);
    return action;
}

// A separator line that keeps the row of hyphens as its text.
QAction *line(QMenu *menu, const QString &name, int hyphens)
{
    // The text of hyphens is kept on the separator action, with a count that differs per menu (20,
    // 21, 37, 29, 25).
    auto *action = menu->addSeparator();
    action->setObjectName(name);
    action->setText(QString(hyphens, QLatin1Char('-')));
    return action;
}

// The menu is a child of the window, so Qt deletes it with the window. It opens only through
// menuOn in BindEvents.
QMenu *popup(QWidget *parent, const QString &name)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(name);
    return menu;
}

DataSet *table(QObject *parent, const QString &name, const QList<FieldDef> &fields)
{
    // Each table is a child of the window and gets its field list before any use. An empty list
    // leaves a table with no fields.
    auto *t = new DataSet(parent);
    t->setObjectName(name);
    t->setFieldDefs(fields);
    return t;
}

// A handler's failure that nothing below caught is reported, and the program
// goes on with the next event.
void runHandler(TLedgerwind1 *window, void (TLedgerwind1::*handler)())
{
    // A DataSetError shows its own message(), and any other std::exception shows its what(), read
    // as local 8-bit text. Any other thrown value is not caught here.
    try {
        (window->*handler)();
    } catch (const DataSetError &error) {
        askUser({ DialogRequest::Message, kProgramTitle, error.message() });
    } catch (const std::exception &error) {
        askUser({ DialogRequest::Message, kProgramTitle, QString::fromLocal8Bit(error.what()) });
    }
}

// The toolbar's buttons and the panels' stop buttons take no focus, so the
// edit (or grid cell editor) the user is typing in would keep its text from
// its field when one is clicked: it is left first, as a click on any control
// that takes the focus leaves it.
void leaveFocusedEdit()
{
    // Only a line edit loses the focus. Any other focused widget keeps it, and with no focus
    // widget nothing happens.
    if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        edit->clearFocus();
}

} // namespace

void TLedgerwind1::CreateMenus()
{
    // The account tree's menu, opened on TreeView1.
    PopupMenu1 = popup(this, "PopupMenu1");
    pmnuAddNew = item(PopupMenu1, "pmnuAddNew", "Add New Account", QStyle::SP_FileDialogNewFolder);
    pmnuEdit = item(
        PopupMenu1, "pmnuEdit", "Edit Account Information", QStyle::SP_FileDialogDetailedView);
    pmnuDelete = item(PopupMenu1, "pmnuDelete", "Delete Account", QStyle::SP_TrashIcon);
    MenuItem1 = line(PopupMenu1, "MenuItem1", 20);
    pmnuMerge = item(PopupMenu1, "pmnuMerge", "Merge Accounts", QStyle::SP_ArrowRight);
    pmnuPrint = item(PopupMenu1, "pmnuPrint", "Print Accounts", QStyle::SP_FileIcon);
    MenuItem2 = line(PopupMenu1, "MenuItem2", 21);
    pmnuExpand = item(PopupMenu1, "pmnuExpand", "Expand Account View", QStyle::SP_ArrowDown);
    pmnuCollapse = item(PopupMenu1, "pmnuCollapse", "Collapse Account View", QStyle::SP_ArrowUp);

    // PopupMenu2 opens on StringGrid1. Its Delete Stock and Add New Row items run the toolbar's
    // handlers.
    PopupMenu2 = popup(this, "PopupMenu2");
    pmnuDelete1 = item(PopupMenu2, "pmnuDelete1", "Delete Stock", QStyle::SP_TrashIcon);
    pmnuDeleteAll1 = item(PopupMenu2, "pmnuDeleteAll1", "Delete All Stocks from List",
        QStyle::SP_DialogDiscardButton);
    pmnuAddRow = item(PopupMenu2, "pmnuAddRow", "Add New Row", QStyle::SP_FileDialogNewFolder);
    MenuItem3 = line(PopupMenu2, "MenuItem3", 37);
    pmnuSymbol = item(PopupMenu2, "pmnuSymbol", "Sort by Symbol", QStyle::SP_ArrowDown);
    pmnuSortName = item(PopupMenu2, "pmnuSortName", "Sort by Name", QStyle::SP_ArrowDown);
    pmnuSortPrice = item(PopupMenu2, "pmnuSortPrice", "Sort by Price", QStyle::SP_ArrowDown);
    pmnuSortCost = item(PopupMenu2, "pmnuSortCost", "Sort by Ave. Cost", QStyle::SP_ArrowDown);
    pmnuSortAmt = item(PopupMenu2, "pmnuSortAmt", "Sort by Amount", QStyle::SP_ArrowDown);
    pmnuprchDate = item(PopupMenu2, "pmnuprchDate", "Sort by Purchase Date", QStyle::SP_ArrowDown);

    // PopupMenu3 opens on StringGrid2.
    PopupMenu3 = popup(this, "PopupMenu3");
    pmnuPurchase = item(PopupMenu3, "pmnuPurchase", "Purchase", QStyle::SP_ArrowUp);
    pmnuSell = item(PopupMenu3, "pmnuSell", "Sell", QStyle::SP_ArrowDown);
    pmnuSplit = item(PopupMenu3, "pmnuSplit", "Split", QStyle::SP_ArrowRight);
    MenuItem4 = line(PopupMenu3, "MenuItem4", 29);
    pmnuDate
        = item(PopupMenu3, "pmnuDate", "Select Transaction Date", QStyle::SP_FileDialogInfoView);

    // PopupMenu4 opens on Chart1.
    PopupMenu4 = popup(this, "PopupMenu4");
    pmnuAll = item(PopupMenu4, "pmnuAll", "Show All in Account", QStyle::SP_FileDialogListView);
    pmnuCurrent = item(PopupMenu4, "pmnuCurrent", "Show Current Stock", QStyle::SP_FileDialogStart);
    pmnuHistFilter = item(
        PopupMenu4, "pmnuHistFilter", "Filter by Date Range", QStyle::SP_FileDialogContentsView);
    MenuItem5 = line(PopupMenu4, "MenuItem5", 25);
    // The separator and Change Color are made hidden, so the chart menu shows three items. Change
    // Color's handler is still bound in BindEvents.
    MenuItem5->setVisible(false);
    pmnuChangeColor = item(PopupMenu4, "pmnuChangeColor", "Change Color", QStyle::SP_DesktopIcon);
    pmnuChangeColor->setVisible(false);

    // The window's menu bar holds File with Quit on Ctrl+Q, which runs MenuItem7Click.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MenuItem6 = MainMenu1->addMenu(QStringLiteral("&File"));
    MenuItem6->setObjectName(QStringLiteral("MenuItem6"));
    MenuItem7 = MenuItem6->addAction(QStringLiteral("Quit"));
    MenuItem7->setObjectName(QStringLiteral("MenuItem7"));
    MenuItem7->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    setMenuBar(MainMenu1);
}

void TLedgerwind1::CreateTables()
{
    // ClientDataSet1 and ClientDataSet6 share the summary field list. ClientDataSet10 is made with
    // none.
    ClientDataSet1 = table(this, "ClientDataSet1", Tables::summaryFields());
    ClientDataSet2 = table(this, "ClientDataSet2", Tables::purchaseFields());
    ClientDataSet3 = table(this, "ClientDataSet3", Tables::historyFields());
    ClientDataSet4 = table(this, "ClientDataSet4", Tables::accountFields());
    ClientDataSet5 = table(this, "ClientDataSet5", Tables::optionsFields());
    ClientDataSet6 = table(this, "ClientDataSet6", Tables::summaryFields());
    ClientDataSet7 = table(this, "ClientDataSet7", Tables::srchCodesFields());
    ClientDataSet10 = table(this, "ClientDataSet10", {});
}

void TLedgerwind1::CreateDataLinks()
{
    // BindingsList1 is a plain parent object: every source and link made below is its child and
    // goes with the window.
    BindingsList1 = new QObject(this);
    BindingsList1->setObjectName(QStringLiteral("BindingsList1"));
    BindSourceDB1 = new BindSource(ClientDataSet1, BindingsList1);
    BindSourceDB1->setObjectName(QStringLiteral("BindSourceDB1"));
    BindSourceDB2 = new BindSource(ClientDataSet2, BindingsList1);
    BindSourceDB2->setObjectName(QStringLiteral("BindSourceDB2"));
    BindSourceDB3 = new BindSource(ClientDataSet3, BindingsList1);
    BindSourceDB3->setObjectName(QStringLiteral("BindSourceDB3"));
    // BindSourceDB4 wraps ClientDataSet6. No source is made for ClientDataSet4, 5, 7 or 10, so no
    // grid or edit here shows them.
    BindSourceDB4 = new BindSource(ClientDataSet6, BindingsList1);
    BindSourceDB4->setObjectName(QStringLiteral("BindSourceDB4"));

    // setModel gives the view a new selection model, so the link takes it only after that call. A
    // grid is read-only exactly when its edit triggers are NoEditTriggers at this point, so those
    // triggers must be set before this runs.
    auto gridLink = [this](const QString &name, BindSource *source, QTableView *view) {
        auto *link = new DataGridLink(BindingsList1);
        link->setObjectName(name);
        link->setDataSet(source->dataSet());
        view->setModel(link);
        link->setSelectionModel(view->selectionModel());
        link->setReadOnly(view->editTriggers() == QAbstractItemView::NoEditTriggers);
        return link;
    };
    LinkGridToDataSource1 = gridLink("LinkGridToDataSource1", BindSourceDB1, StringGrid1);
    // StringGrid1 and StringGrid4 both show ClientDataSet1 through the one source, each with its
    // own link.
    LinkGridToDataSource3 = gridLink("LinkGridToDataSource3", BindSourceDB1, StringGrid4);
    LinkGridToDataSource2 = gridLink("LinkGridToDataSource2", BindSourceDB2, StringGrid2);
    LinkGridToDataSource4 = gridLink("LinkGridToDataSource4", BindSourceDB3, StringGrid3);
    LinkGridToDataSource5 = gridLink("LinkGridToDataSource5", BindSourceDB4, StringGrid5);
    // Both summary grids show Quantity, Extension and Difference in the quantity format.
    // StringGrid5 formats only Extension, and the other grids get no display format here.
    for (DataGridLink *link : { LinkGridToDataSource1, LinkGridToDataSource3 }) {
        link->setDisplayFormat(QStringLiteral("Quantity"), Tables::QuantityFormat);
        link->setDisplayFormat(QStringLiteral("Extension"), Tables::QuantityFormat);
        link->setDisplayFormat(QStringLiteral("Difference"), Tables::QuantityFormat);
    }
    LinkGridToDataSource5->setDisplayFormat(QStringLiteral("Extension"), Tables::QuantityFormat);

    auto controlLink = [this](const QString &name, DataControlLink *link) {
        link->setObjectName(name);
        return link;
    };
    // Edit5, Edit6, Edit7 and CMBTRAN follow fields of the purchase table's current record, and
    // Edit8 to Edit10 follow the summary table's. Only Edit10 gets the quantity format.
    LinkControlToField1 = controlLink("LinkControlToField1",
        new DataControlLink(BindSourceDB2, Edit5, "Quantity", BindingsList1));
    LinkControlToField2 = controlLink(
        "LinkControlToField2", new DataControlLink(BindSourceDB2, Edit6, "Price", BindingsList1));
    LinkControlToField3 = controlLink("LinkControlToField3",
        new DataControlLink(BindSourceDB2, Edit7, "TransDateDsp", BindingsList1));
    LinkFillControlToField1 = controlLink("LinkFillControlToField1",
        new DataControlLink(BindSourceDB2, CMBTRAN, "Transaction", BindingsList1));
    LinkControlToField4 = controlLink(
        "LinkControlToField4", new DataControlLink(BindSourceDB1, Edit8, "Symbol", BindingsList1));
    LinkControlToField5 = controlLink(
        "LinkControlToField5", new DataControlLink(BindSourceDB1, Edit9, "Name", BindingsList1));
    LinkControlToField6 = controlLink("LinkControlToField6",
        new DataControlLink(BindSourceDB1, Edit10, "Quantity", BindingsList1));
    LinkControlToField6->setDisplayFormat(Tables::QuantityFormat);

    // Typed numbers that the rules could not turn into finite amounts, texts
    // that are no number and texts that are no date are refused with a
    // message, shown once the edit or grid cell is left.
    auto tellRefusals = [this](auto *link) {
        using Link = std::remove_pointer_t<decltype(link)>;
        // The generic lambda serves both link types. The queued connection opens the message only
        // after the link's own signal emission has returned.
        connect(
            link, &Link::entryRefused, this,
            [this](const QString &message) {
                askUser({ DialogRequest::Message, kProgramTitle, message });
            },
            Qt::QueuedConnection);
    };
    // The summary check guards StringGrid1 and Edit10, and the purchase check guards StringGrid2,
    // Edit5 and Edit6. The date edit Edit7 gets no number check but still has its refusals told,
    // and the other grids and edits get neither.
    auto checkNumbers = [&](auto *link, const NumberEntryCheck &check) {
        link->setNumberEntryCheck(check);
        tellRefusals(link);
    };
    checkNumbers(LinkGridToDataSource1, SummaryNumberEntryCheck);
    checkNumbers(LinkControlToField6, SummaryNumberEntryCheck);
    checkNumbers(LinkGridToDataSource2, PurchaseNumberEntryCheck);
    checkNumbers(LinkControlToField1, PurchaseNumberEntryCheck);
    checkNumbers(LinkControlToField2, PurchaseNumberEntryCheck);
    tellRefusals(LinkControlToField3);

    // The account panel and the audio file take no more than their fields keep.
    const QList<FieldDef> accounts = Tables::accountFields();
    // Edit4 takes its limit from the options table's AudioPath field, and the first three edits
    // take theirs from the account table.
    limitToField(Edit1, accounts, QStringLiteral("AccountNo"));
    limitToField(Edit2, accounts, QStringLiteral("AccountName"));
    limitToField(Edit3, accounts, QStringLiteral("AccountDesc"));
    limitToField(Edit4, Tables::optionsFields(), QStringLiteral("AudioPath"));
}

void TLedgerwind1::BindEvents()
{
    using W = TLedgerwind1;
    // Only button clicks leave the focused edit first. Menu triggers, grid selections, toggles and
    // the other signals run their handler straight away.
    auto click = [this](QAbstractButton *button, void (W::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] {
            leaveFocusedEdit();
            runHandler(this, handler);
        });
    };
    auto trigger = [this](QAction *action, void (W::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { runHandler(this, handler); });
    };
    auto selection = [this](QTableView *view, void (W::*handler)()) {
        // The connection is made to the selection model the view has now, the one made in
        // CreateDataLinks, so BindEvents must run after it. A later setModel would leave this
        // handler on the old model.
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, handler] { runHandler(this, handler); });
        // Clicking the row the grid already shows as current chooses it too.
        connect(new CurrentCellClick(view), &CurrentCellClick::clickedAgain, this,
            [this, handler] { runHandler(this, handler); });
    };
    auto toggled = [this](QRadioButton *radio, void (W::*handler)()) {
        // The handler runs on every toggle, both when the radio is checked and when it is
        // unchecked, and the new state is not passed on.
        connect(
            radio, &QRadioButton::toggled, this, [this, handler] { runHandler(this, handler); });
    };
    auto menuOn = [this](QWidget *widget, QMenu *menu) {
        // customContextMenuRequested comes only from a widget whose contextMenuPolicy is
        // Qt::CustomContextMenu. The point is mapped from widget to screen coordinates for popup.
        connect(widget, &QWidget::customContextMenuRequested, this,
            [widget, menu](const QPoint &at) { menu->popup(widget->mapToGlobal(at)); });
    };

    // toolbar
    click(TQuoteBtn, &W::TQuoteBtnClick);
    click(TSaveBtn, &W::TSaveBtnClick);
    click(TAddRowBtn, &W::TAddRowBtnClick);
    click(TDelBtn, &W::TDelBtnClick);
    click(THelpBtn, &W::THelpBtnClick);
    click(TNewBtn, &W::TNewBtnClick);
    click(TUpBtn, &W::TUpBtnClick);
    click(TDwnBtn, &W::TDwnBtnClick);
    click(TPrintBtn, &W::TPrintBtnClick);
    click(TMergeBtn, &W::TMergeBtnClick);
    click(TMenuBtn, &W::TMenuBtnClick);
    click(TRenameBtn, &W::TRenameBtnClick);
    click(TCloseBtn, &W::TCloseBtnClick);
    click(TTotalBtn, &W::TTotalBtnClick);
    click(TSortBtn, &W::TSortBtnClick);
    click(TClcAveCst, &W::TClcAveCstClick);
    click(TSinglQtBtn, &W::TSinglQtBtnClick);

    // tabs, grids and their panels
    connect(TabControl1, &QTabWidget::currentChanged, this,
        [this] { runHandler(this, &W::TabControl1Change); });
    selection(StringGrid1, &W::StringGrid1Click);
    selection(StringGrid2, &W::StringGrid2Click);
    selection(StringGrid3, &W::StringGrid3Click);
    selection(StringGrid4, &W::StringGrid4Click);
    selection(StringGrid5, &W::StringGrid5Click);
    click(QuoteInputExitBtn, &W::QuoteInputExitBtnClick);
    // clicked and activated run the same handler, and a double click emits both, so
    // Calendar1DateSelected can run more than once for one date.
    connect(Calendar1, &QCalendarWidget::clicked, this,
        [this] { runHandler(this, &W::Calendar1DateSelected); });
    connect(Calendar1, &QCalendarWidget::activated, this,
        [this] { runHandler(this, &W::Calendar1DateSelected); });
    click(CalOKBtn, &W::CalOKBtnClick);
    click(CalCloseBtn, &W::CalCloseBtnClick);
    click(CanPurDteBtn, &W::CanPurDteBtnClick);
    // Edit7 is the purchase date edit linked to TransDateDsp.
    connect(Edit7, &DblClickLineEdit::doubleClicked, this,
        [this] { runHandler(this, &W::Edit7DblClick); });
    click(CanPurBtn, &W::CanPurBtnClick);
    connect(Panel4, &Panel::doubleClicked, this, [this] { runHandler(this, &W::Panel4DblClick); });
    connect(ColorPicker2, &ColorPicker::doubleClicked, this,
        [this] { runHandler(this, &W::ColorPicker2DblClick); });

    // options page
    connect(Edit4, &DblClickLineEdit::doubleClicked, this,
        [this] { runHandler(this, &W::Edit4DblClick); });
    click(RDHIST1, &W::RDHIST1Click);
    click(RDHIST2, &W::RDHIST2Click);
    connect(ColorPicker1, &ColorPicker::clicked, this,
        [this] { runHandler(this, &W::ColorPicker1Click); });
    // currentIndexChanged fires also when code fills or sets the combo box, not only on the user's
    // choice.
    connect(CMBUSERS, &QComboBox::currentIndexChanged, this,
        [this] { runHandler(this, &W::CMBUSERSChange); });
    click(FindDevBtn, &W::FindDevBtnClick);
    click(SendFileBtn, &W::SendFileBtnClick);
    toggled(RDBACKREST1, &W::RDBACKREST1Change);
    toggled(RDBACKREST2, &W::RDBACKREST2Change);
    click(BackRestBtn, &W::BackRestBtnClick);
    toggled(RDIPV4, &W::RDIPV4Change);
    toggled(RDIPV6, &W::RDIPV6Change);
    connect(ListBox1, &QListWidget::itemClicked, this,
        [this] { runHandler(this, &W::ListBox1ItemClick); });

    // account tree and its panel
    connect(TreeView1, &QTreeWidget::itemClicked, this,
        [this] { runHandler(this, &W::TreeView1Click); });
    click(PSaveBtn, &W::PSaveBtnClick);
    click(PCloseBtn, &W::PCloseBtnClick);
    // PAddBtn runs the same handler as the Add New Account menu item.
    click(PAddBtn, &W::pmnuAddNewClick);

    // menus
    menuOn(TreeView1, PopupMenu1);
    menuOn(StringGrid1, PopupMenu2);
    menuOn(StringGrid2, PopupMenu3);
    menuOn(Chart1, PopupMenu4);
    trigger(pmnuAddNew, &W::pmnuAddNewClick);
    trigger(pmnuEdit, &W::pmnuEditClick);
    trigger(pmnuDelete, &W::pmnuDeleteClick);
    // Merge, Print, Delete Stock and Add New Row reuse the toolbar buttons' handlers. They run
    // through trigger, which does not leave the focused edit first.
    trigger(pmnuMerge, &W::TMergeBtnClick);
    trigger(pmnuPrint, &W::TPrintBtnClick);
    trigger(pmnuExpand, &W::pmnuExpandClick);
    trigger(pmnuCollapse, &W::pmnuCollapseClick);
    trigger(pmnuDelete1, &W::TDelBtnClick);
    trigger(pmnuDeleteAll1, &W::pmnuDeleteAll1Click);
    trigger(pmnuAddRow, &W::TAddRowBtnClick);
    trigger(pmnuSymbol, &W::pmnuSymbolClick);
    trigger(pmnuSortName, &W::pmnuSortNameClick);
    trigger(pmnuSortPrice, &W::pmnuSortPriceClick);
    trigger(pmnuSortCost, &W::pmnuSortCostClick);
    trigger(pmnuSortAmt, &W::pmnuSortAmtClick);
    trigger(pmnuprchDate, &W::pmnuprchDateClick);
    trigger(pmnuPurchase, &W::pmnuPurchaseClick);
    trigger(pmnuSell, &W::pmnuSellClick);
    trigger(pmnuSplit, &W::pmnuSplitClick);
    trigger(pmnuDate, &W::pmnuDateClick);
    trigger(pmnuAll, &W::pmnuAllClick);
    trigger(pmnuCurrent, &W::pmnuCurrentClick);
    trigger(pmnuHistFilter, &W::pmnuHistFilterClick);
    trigger(pmnuChangeColor, &W::pmnuChangeColorClick);
    trigger(MenuItem7, &W::MenuItem7Click);

    // timer and tables
    connect(Timer1, &QTimer::timeout, this, [this] { runHandler(this, &W::Timer1Timer); });
    // Each table event runs through runHandler. A DataSetError or std::exception thrown in its
    // handler is shown as a message and goes no further than this connection.
    connect(ClientDataSet1, &DataSet::beforePost, this,
        [this] { runHandler(this, &W::ClientDataSet1BeforePost); });
    connect(ClientDataSet1, &DataSet::afterPost, this,
        [this] { runHandler(this, &W::ClientDataSet1AfterPost); });
    connect(ClientDataSet1, &DataSet::newRecord, this,
        [this] { runHandler(this, &W::ClientDataSet1NewRecord); });
    connect(ClientDataSet2, &DataSet::beforePost, this,
        [this] { runHandler(this, &W::ClientDataSet2BeforePost); });
    connect(ClientDataSet2, &DataSet::afterPost, this,
        [this] { runHandler(this, &W::ClientDataSet2AfterPost); });
    connect(ClientDataSet2, &DataSet::newRecord, this,
        [this] { runHandler(this, &W::ClientDataSet2NewRecord); });
    // PurchaseDateEnteredRule runs directly on the purchase table, outside runHandler, on every
    // change of the current record's values.
    connect(ClientDataSet2, &DataSet::currentValuesChanged, this,
        [this] { PurchaseDateEnteredRule(*ClientDataSet2); });
    // The history table binds only beforePost.
    connect(ClientDataSet3, &DataSet::beforePost, this,
        [this] { runHandler(this, &W::ClientDataSet3BeforePost); });
    // The tethering components' events are bound where they are created
    // (CreateTetheringComponents).
}
