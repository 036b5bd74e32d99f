// The main window's controls: construction with names, texts, hints and
// initial state. The wiring of events to handlers is in window/bindings.cpp.

#include "platform/dataset/dataset.h"
#include "store/folderlock.h"
#include "window/colorpicker.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"
#include "window/themes.h"
#include "window/valuechart.h"
#include "window/widgets.h"

#include <QBarSeries>
#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPieSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The constructor sets this first; the destructor clears it only if it still points to that
// window.
TLedgerwind1 *Ledgerwind1 = nullptr;

namespace {

// Width of a page of the tab control at the designed window size: the window
// less the tree and its splitter. Panels anchored to a page's right edge keep
// the gap they have at this width.
constexpr int kDesignPageWidth = 1161 - 240 - 5;
// anchorRight stores a panel's right gap under this property name, e.g. Panel6 at x 680 and width
// 216 gets 916 - 680 - 216 = 20. eventFilter moves only panels that carry it.
constexpr char kRightGap[] = "ledgerRightGap";

// Quote and Single Quote share this hint.
const QString kQuoteHint = QStringLiteral("Get Recent Stock Quotes from the Web");

// The widget is returned with its own type, so it can be created and named in one expression.
template <typename W> W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// The buttons are 22 pixels high and never take keyboard focus, so clicking one leaves the focus
// where it was. A tooltip is set only for a non-empty hint.
QPushButton *toolButton(
    QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *button = named(new QPushButton(text, parent), name);
    button->setFixedHeight(22);
    button->setFocusPolicy(Qt::NoFocus);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

QToolButton *stopButton(QWidget *parent, const QString &name)
{
    auto *button = named(new QToolButton(parent), name);
    // The icon is the standard stop icon of the parent's style.
    button->setIcon(parent->style()->standardIcon(QStyle::SP_BrowserStop));
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    // The theme's button padding would leave the icon a few pixels.
    button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
    return button;
}

// Editable grids select single cells and start editing on a double click, the edit key or any
// typed key. Read-only grids select whole rows and never edit. Rows are fixed at 21 pixels;
// columns can be moved and resized by dragging.
QTableView *grid(QWidget *parent, const QString &name, bool editable)
{
    auto *view = named(new QTableView(parent), name);
    view->setAlternatingRowColors(true);
    view->setShowGrid(true);
    view->setTabKeyNavigation(true);
    view->verticalHeader()->setDefaultSectionSize(21);
    view->verticalHeader()->setMinimumSectionSize(21);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionsMovable(true);
    view->horizontalHeader()->setSectionsClickable(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    if (editable) {
        view->setSelectionBehavior(QAbstractItemView::SelectItems);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
            | QAbstractItemView::AnyKeyPressed);
    } else {
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // A right click emits customContextMenuRequested instead of showing a built-in menu.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    return view;
}

QSplitter *splitter(Qt::Orientation orientation, const QString &name)
{
    auto *s = named(new QSplitter(orientation), name);
    s->setHandleWidth(5);
    // Neither pane can be dragged down to zero size.
    s->setChildrenCollapsible(false);
    return s;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    return named(new QLabel(text, parent), name);
}

QLineEdit *edit(QWidget *parent, const QString &name)
{
    return named(new QLineEdit(parent), name);
}

// This draws a blue triangle with a black edge on a transparent 16 x 16 pixmap. Up puts the tip at
// the top (8, 2), and down puts it at the bottom (8, 14).
QPixmap arrow(bool up)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(30, 90, 220));
    const QPolygonF shape = up ? QPolygonF { { 8, 2 }, { 14, 13 }, { 2, 13 } }
                               : QPolygonF { { 2, 3 }, { 14, 3 }, { 8, 14 } };
    painter.drawPolygon(shape);
    return pixmap;
}

QChartView *chart(QWidget *parent, const QString &name, const QString &title)
{
    auto *c = new QChart;
    c->setTitle(title);
    c->setLocalizeNumbers(true); // axis labels in the locale's digits
    auto *view = named(new QChartView(c, parent), name);
    // Dragging on the chart does not zoom.
    view->setRubberBand(QChartView::NoRubberBand);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// The rows of an entry panel. The panel keeps its place and designed size,
// and grows where its contents need more under the desktop's fonts.
QVBoxLayout *panelLayout(QWidget *panel)
{
    auto *rows = new QVBoxLayout(panel);
    rows->setSizeConstraint(QLayout::SetMinimumSize);
    return rows;
}

// An anchored panel keeps its distance from the page's right edge.
void anchorRight(QWidget *panel)
{
    // Call this after setGeometry, because it reads the panel's designed x and width. Panel5 at x
    // 670 and width 225 gets 916 - 670 - 225 = 21.
    panel->setProperty(kRightGap, kDesignPageWidth - panel->x() - panel->width());
}

} // namespace

TLedgerwind1::TLedgerwind1(QWidget *parent)
    : QMainWindow(parent)
{
    // Handlers and dialogs reach the window through the global, also while
    // it is being created.
    Ledgerwind1 = this;
    setObjectName(QStringLiteral("Ledgerwind1"));
    setWindowTitle(QStringLiteral("Windledger 4"));
    // kDesignPageWidth is derived from this width of 1161.
    resize(1161, 649);
    move(0, 0);

    CreateTables();
    CreateMenus();
    // The tool bar must exist before CreateBody, which puts it at the top of the central column.
    CreateToolBar();
    CreateBody();
    CreateStatusBar();
    // This must come after CreateBody: Panel1's parent is centralWidget(), which CreateBody sets.
    CreateAccountPanel();
    CreateDataLinks();

    Timer1 = named(new QTimer(this), QStringLiteral("Timer1"));
    // The timer fires every 1000 ms and is started only once BindEvents has run.
    Timer1->setInterval(1000);
    CreateQuoteComponents();
    CreateTetheringComponents();

    BindEvents();
    Timer1->start();

    // FormCreate runs once every control exists.
    FormCreate();
}

TLedgerwind1::~TLedgerwind1()
{
    // Close the tables while the window is whole; each writes its file when it
    // holds changes or has none yet, and the user hears of any that cannot.
    CloseTablesAtExit();
    // The tables are deleted from ClientDataSet10 down to ClientDataSet1.
    for (DataSet *table : { ClientDataSet10, ClientDataSet7, ClientDataSet6, ClientDataSet5,
             ClientDataSet4, ClientDataSet3, ClientDataSet2, ClientDataSet1 })
        delete table; // closed already: writes nothing
    // The fields are set to null, so anything that reads them later in destruction finds no table
    // rather than a deleted one.
    ClientDataSet1 = ClientDataSet2 = ClientDataSet3 = ClientDataSet4 = nullptr;
    ClientDataSet5 = ClientDataSet6 = ClientDataSet7 = ClientDataSet10 = nullptr;
    if (Ledgerwind1 == this)
        Ledgerwind1 = nullptr;
}

void TLedgerwind1::CreateToolBar()
{
    ToolBar1 = named(new QFrame, QStringLiteral("ToolBar1"));
    // Vertical margins of 9 and 9 around the 22-pixel buttons fill exactly these 40 pixels.
    ToolBar1->setFixedHeight(40);
    auto *row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(6, 9, 25, 9);
    row->setSpacing(3);
    // Narrow padding keeps every caption whole within a 1024-pixel screen: the
    // toolbar's buttons set the window's least width.
    ToolBar1->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 4px; }"));

    TNewBtn = toolButton(ToolBar1, "TNewBtn", "New Account", "Create New Account");
    QFont small = TNewBtn->font();
    // New Account and Single Quote have the longest captions and use an 11-pixel font.
    small.setPixelSize(11);
    TNewBtn->setFont(small);
    TQuoteBtn = toolButton(ToolBar1, "TQuoteBtn", "Quote", kQuoteHint);
    TSaveBtn = toolButton(ToolBar1, "TSaveBtn", "Save", "Save Changes to File");
    TAddRowBtn = toolButton(ToolBar1, "TAddRowBtn", "Add Row", "Add new Row to Add another Equity");
    TDelBtn = toolButton(ToolBar1, "TDelBtn", "Delete", "Remove Current Row");
    TUpBtn = toolButton(ToolBar1, "TUpBtn", "Up", "Move up one Row");
    TDwnBtn = toolButton(ToolBar1, "TDwnBtn", "Down", "Move down one Row");
    TSortBtn = toolButton(ToolBar1, "TSortBtn", "Sort", "Sort by Name or Sort by Symbol");
    TPrintBtn = toolButton(ToolBar1, "TPrintBtn", "Print", "Print Equity Summary");
    TMergeBtn = toolButton(ToolBar1, "TMergeBtn", "Merge", "Merge two Accounts");
    TRenameBtn = toolButton(ToolBar1, "TRenameBtn", "Rename", "Rename Equities in current Account");
    TMenuBtn = toolButton(ToolBar1, "TMenuBtn", "Menu", "Display Menu with more Options");
    TClcAveCst = toolButton(ToolBar1, "TClcAveCst", "Ave Cost", "Calculate Average Costs");
    TTotalBtn = toolButton(ToolBar1, "TTotalBtn", "Total", "Calculate Totals");
    TSinglQtBtn = toolButton(ToolBar1, "TSinglQtBtn", "Single Quote", kQuoteHint);
    TSinglQtBtn->setFont(small);
    AniIndicator1 = named(new BusyIndicator(ToolBar1), QStringLiteral("AniIndicator1"));
    THelpBtn = toolButton(ToolBar1, "THelpBtn", "Help", {});
    TCloseBtn = toolButton(ToolBar1, "TCloseBtn", "Quit", {});

    for (QPushButton *b :
        { TNewBtn, TQuoteBtn, TSaveBtn, TAddRowBtn, TDelBtn, TUpBtn, TDwnBtn, TSortBtn, TPrintBtn,
            TMergeBtn, TRenameBtn, TMenuBtn, TClcAveCst, TTotalBtn, TSinglQtBtn })
        row->addWidget(b);
    // The busy indicator, Help and Quit stay at the right edge.
    row->addStretch(1);
    row->addWidget(AniIndicator1);
    row->addWidget(THelpBtn);
    row->addWidget(TCloseBtn);
}

void TLedgerwind1::CreateStatusBar()
{
    StatusBar1 = named(new QStatusBar, QStringLiteral("StatusBar1"));
    // The bar's height is fixed at 30 pixels.
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setFixedHeight(30);
    // The labels are laid out within the window's width; they never widen it.
    StatusBar1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStatusBar(StatusBar1);

    Label5 = label(StatusBar1, "Label5", {});
    Label5->setFixedWidth(280);
    Label10 = label(StatusBar1, "Label10", {});
    Label10->setFixedWidth(280);
    Label11 = label(StatusBar1, "Label11", {});
    // Its width follows the window (FormResize) as a limit, not as a minimum:
    // a minimum would make the window wider, which widens the label again. It
    // stretches into the room the bar has left.
    Label11->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label11->setMinimumWidth(0);
    Label11->setMaximumWidth(233);
    Label1 = label(StatusBar1, "Label1", {});
    Label1->setFixedWidth(182);
    // Label1 is added as a permanent widget at the right end, so a temporary message from
    // showMessage does not hide it, while it hides the three labels on the left.
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar1->addWidget(Label5);
    StatusBar1->addWidget(Label10);
    StatusBar1->addWidget(Label11, 1); // takes the room left, up to its limit
    StatusBar1->addPermanentWidget(Label1);
    // The left labels start hidden; only Label1 is shown at first.
    Label5->hide();
    Label10->hide();
    Label11->hide();
}

void TLedgerwind1::CreateBody()
{
    auto *central = named(new QWidget, QStringLiteral("ClientArea"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tool bar sits on top, and the splitter with stretch 1 below it takes the remaining
    // height.
    column->addWidget(ToolBar1);

    TreeView1 = named(new QTreeWidget, QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setAlternatingRowColors(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setMinimumWidth(20);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setItemDelegate(new FixedRowHeightDelegate(32, TreeView1));
    // The arrows are children of the central widget, outside any layout, and start hidden.
    Image1 = label(central, "Image1", {});
    Image1->setPixmap(arrow(true));
    Image1->setFixedSize(16, 16);
    Image1->hide();
    Image2 = label(central, "Image2", {});
    Image2->setPixmap(arrow(false));
    Image2->setFixedSize(16, 16);
    Image2->hide();

    TabControl1 = named(new QTabWidget, QStringLiteral("TabControl1"));
    // The tabs sit at the bottom, share the bar's full width and are 30 pixels high.
    TabControl1->setTabPosition(QTabWidget::South);
    TabControl1->setDocumentMode(true);
    TabControl1->tabBar()->setExpanding(true);
    TabControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 30px; }"));
    TabControl1->setMinimumWidth(20);

    CreateQuotesPage();
    CreatePurchasesPage();
    CreateGraphsPage();
    CreateHistoryPage();
    CreateOptionsPage();
    // The page order 0 Quotes to 4 Options is the tab numbering that HelpTopics::chooseTopic
    // expects.
    TabControl1->addTab(TabItem1, QStringLiteral("Quotes"));
    TabControl1->addTab(TabItem2, QStringLiteral("Purchases"));
    TabControl1->addTab(TabItem3, QStringLiteral("Graphs"));
    TabControl1->addTab(TabItem4, QStringLiteral("History"));
    TabControl1->addTab(TabItem5, QStringLiteral("Options"));
    TabControl1->setCurrentIndex(0);

    Splitter1 = splitter(Qt::Horizontal, "Splitter1");
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(TabControl1);
    // When the window is resized the tree keeps its width and the page takes the change.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // 240 + 916 + the 5-pixel handle = 1161, the designed window width.
    Splitter1->setSizes({ 240, kDesignPageWidth });
    column->addWidget(Splitter1, 1);

    setCentralWidget(central);
}

void TLedgerwind1::CreateQuotesPage()
{
    TabItem1 = named(new QWidget, QStringLiteral("TabItem1"));
    auto *fill = new QVBoxLayout(TabItem1);
    fill->setContentsMargins(0, 0, 0, 0);
    // The grid fills the page; Panel6 below is a child outside the layout and floats over it.
    StringGrid1 = grid(TabItem1, "StringGrid1", true);
    fill->addWidget(StringGrid1);

    Panel6 = named(new Panel(TabItem1), QStringLiteral("Panel6"));
    Panel6->setGeometry(680, 300, 216, 174);
    auto *rows = panelLayout(Panel6);
    rows->setContentsMargins(8, 6, 8, 4);
    rows->setSpacing(2);
    Label13 = label(Panel6, "Label13", QStringLiteral("Enter Stock / Fund Symbol"));
    Edit8 = edit(Panel6, "Edit8");
    Label14 = label(Panel6, "Label14", QStringLiteral("Stock or Mutual Fund Name"));
    Edit9 = edit(Panel6, "Edit9");
    Label15 = label(Panel6, "Label15", QStringLiteral("Total Quantity"));
    Edit10 = edit(Panel6, "Edit10");
    for (QWidget *w :
        std::initializer_list<QWidget *> { Label13, Edit8, Label14, Edit9, Label15, Edit10 })
        rows->addWidget(w);
    QuoteInputExitBtn = stopButton(Panel6, "QuoteInputExitBtn");
    rows->addWidget(QuoteInputExitBtn, 0, Qt::AlignRight);
    anchorRight(Panel6);
    Panel6->hide();
    // From now on, each resize of the page moves Panel6 to keep its right gap.
    KeepPanelsAnchored(TabItem1);
}

void TLedgerwind1::CreatePurchasesPage()
{
    TabItem2 = named(new QWidget, QStringLiteral("TabItem2"));
    auto *fill = new QVBoxLayout(TabItem2);
    fill->setContentsMargins(0, 0, 0, 0);
    StringGrid4 = grid(TabItem2, "StringGrid4", false);
    StringGrid4->setMinimumHeight(20);
    StringGrid2 = grid(TabItem2, "StringGrid2", true);
    StringGrid2->setMinimumHeight(20);
    Splitter2 = splitter(Qt::Vertical, "Splitter2");
    Splitter2->addWidget(StringGrid4);
    Splitter2->addWidget(StringGrid2);
    // The lower grid takes any change in height; the upper one keeps its size.
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({ 147, 400 });
    fill->addWidget(Splitter2);

    Panel3 = named(new Panel(TabItem2), QStringLiteral("Panel3"));
    // Panel3 gets no right anchor, so it stays at its designed left position.
    Panel3->setGeometry(34, 190, 207, 203);
    auto *cal = panelLayout(Panel3);
    cal->setContentsMargins(4, 4, 4, 4);
    cal->setSpacing(2);
    CanPurDteBtn = stopButton(Panel3, "CanPurDteBtn");
    cal->addWidget(CanPurDteBtn, 0, Qt::AlignRight);
    Calendar1 = named(new Calendar(Panel3), QStringLiteral("Calendar1"));
    // The calendar shows no week-number column and no grid lines.
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setGridVisible(false);
    cal->addWidget(Calendar1, 1);
    auto *calButtons = new QHBoxLayout;
    CalOKBtn = toolButton(Panel3, "CalOKBtn", QStringLiteral("Select"), {});
    CalCloseBtn = toolButton(Panel3, "CalCloseBtn", QStringLiteral("Close"), {});
    calButtons->addWidget(CalOKBtn);
    calButtons->addWidget(CalCloseBtn);
    cal->addLayout(calButtons);
    // Select and Close start hidden.
    CalOKBtn->hide();
    CalCloseBtn->hide();

    Panel5 = named(new Panel(TabItem2), QStringLiteral("Panel5"));
    Panel5->setGeometry(670, 300, 225, 209);
    auto *rows = panelLayout(Panel5);
    rows->setContentsMargins(8, 6, 8, 4);
    rows->setSpacing(2);
    Label16 = label(Panel5, "Label16", QStringLiteral("Transaction Quantity"));
    Edit5 = edit(Panel5, "Edit5");
    Label17 = label(Panel5, "Label17", QStringLiteral("Transaction Price"));
    Edit6 = edit(Panel5, "Edit6");
    Label18 = label(Panel5, "Label18", QStringLiteral("Transaction Date"));
    Edit7 = named(new DblClickLineEdit(Panel5), QStringLiteral("Edit7"));
    Label19 = label(Panel5, "Label19", QStringLiteral("Transaction Type"));
    CMBTRAN = named(new QComboBox(Panel5), QStringLiteral("CMBTRAN"));
    CMBTRAN->addItems(
        { QStringLiteral("Purchase"), QStringLiteral("Sell"), QStringLiteral("Split") });
    // Purchase is the default transaction type.
    CMBTRAN->setCurrentIndex(0);
    for (QWidget *w : std::initializer_list<QWidget *> {
             Label16, Edit5, Label17, Edit6, Label18, Edit7, Label19, CMBTRAN })
        rows->addWidget(w);
    CanPurBtn = stopButton(Panel5, "CanPurBtn");
    rows->addWidget(CanPurBtn, 0, Qt::AlignRight);
    anchorRight(Panel5);
    Panel5->hide();
    KeepPanelsAnchored(TabItem2);
}

void TLedgerwind1::CreateGraphsPage()
{
    TabItem3 = named(new QWidget, QStringLiteral("TabItem3"));
    auto *fill = new QVBoxLayout(TabItem3);
    fill->setContentsMargins(0, 0, 0, 0);

    Chart1 = chart(TabItem3, "Chart1", QStringLiteral("Stock Value vs. Date"));
    Chart1->chart()->setBackgroundBrush(QColor(0xF5, 0xF5, 0xF5)); // white smoke
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The series belongs to the chart and is added to it before ValueChart gets both.
    Series1 = new QLineSeries(Chart1->chart());
    Series1->setObjectName(QStringLiteral("Series1"));
    Chart1->chart()->addSeries(Series1);
    m_valueChart = new ValueChart(Chart1->chart(), Series1);

    Chart2 = chart(TabItem3, "Chart2", QStringLiteral("Percent of Total"));
    Series2 = new QPieSeries(Chart2->chart());
    Series2->setObjectName(QStringLiteral("Series2"));
    Chart2->chart()->addSeries(Series2);

    Chart3 = chart(TabItem3, "Chart3", QStringLiteral("Stock Amounts"));
    // The chart is narrow: a legend in a column beside the bars shows each
    // symbol whole, where a row below them would cut each to a letter.
    Chart3->chart()->legend()->setAlignment(Qt::AlignRight);
    Series3 = new QBarSeries(Chart3->chart());
    Series3->setObjectName(QStringLiteral("Series3"));
    Chart3->chart()->addSeries(Series3);

    Splitter5 = splitter(Qt::Horizontal, "Splitter5");
    Splitter5->addWidget(Chart2);
    Splitter5->addWidget(Chart3);
    // The pie chart takes any change in width. 916 - 265 = 651, and 651 + 260 + the 5-pixel handle
    // = 916.
    Splitter5->setStretchFactor(0, 1);
    Splitter5->setSizes({ kDesignPageWidth - 265, 260 });
    Splitter6 = splitter(Qt::Vertical, "Splitter6");
    Splitter6->addWidget(Chart1);
    Splitter6->addWidget(Splitter5);
    Splitter6->setStretchFactor(1, 1);
    // The value chart keeps its height and the row of pie and bars takes any change.
    Splitter6->setSizes({ 201, 350 });
    fill->addWidget(Splitter6);

    Panel4 = named(new Panel(TabItem3), QStringLiteral("Panel4"));
    // The colour picker panel is not anchored and starts hidden.
    Panel4->setGeometry(20, 20, 120, 120);
    auto *box = new QVBoxLayout(Panel4);
    ColorPicker2 = named(new ColorPicker(Panel4), QStringLiteral("ColorPicker2"));
    box->addWidget(ColorPicker2);
    Panel4->hide();
}

void TLedgerwind1::CreateHistoryPage()
{
    TabItem4 = named(new QWidget, QStringLiteral("TabItem4"));
    auto *fill = new QVBoxLayout(TabItem4);
    fill->setContentsMargins(0, 0, 0, 0);
    // Both history grids are read-only.
    StringGrid5 = grid(TabItem4, "StringGrid5", false);
    StringGrid3 = grid(TabItem4, "StringGrid3", false);
    Splitter4 = splitter(Qt::Vertical, "Splitter4");
    Splitter4->addWidget(StringGrid5);
    Splitter4->addWidget(StringGrid3);
    Splitter4->setStretchFactor(1, 1);
    Splitter4->setSizes({ 164, 380 });
    fill->addWidget(Splitter4);
}

void TLedgerwind1::CreateOptionsPage()
{
    TabItem5 = named(new QWidget, QStringLiteral("TabItem5"));
    auto *fill = new QVBoxLayout(TabItem5);
    fill->setContentsMargins(0, 0, 0, 0);

    ListBox1 = named(new QListWidget, QStringLiteral("ListBox1"));
    // The list holds the theme names.
    ListBox1->addItems(themeNames());

    Panel2 = named(new QFrame, QStringLiteral("Panel2"));
    auto *rows = new QVBoxLayout(Panel2);
    rows->setContentsMargins(10, 8, 10, 8);
    rows->setSpacing(5);

    CreateStartAccountOption(rows);
    CreateAudioFileOption(rows);
    CreateHistoryOption(rows);
    CreateOptionCheckBoxes(rows);
    CreateQuoteIntervalOption(rows);
    CreateTransferOption(rows);
    CreateIpVersionOption(rows);
    CreateBackupOption(rows);
    rows->addStretch(1);

    // The options are longer than a small window is tall: let them scroll.
    Panel2->installEventFilter(this);
    // The scroll area is what goes into the splitter; Panel2 is placed inside it.
    auto *scroll = named(new QScrollArea, QStringLiteral("Panel2Scroll"));
    scroll->setWidget(Panel2);
    // Panel2 follows the scroll area's size and scrolls only when its minimum height is greater
    // than the visible area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    Splitter3 = splitter(Qt::Horizontal, "Splitter3");
    Splitter3->addWidget(ListBox1);
    Splitter3->addWidget(scroll);
    Splitter3->setStretchFactor(1, 1);
    // 200 + 711 + the 5-pixel handle = 916, the designed page width.
    Splitter3->setSizes({ 200, kDesignPageWidth - 205 });
    fill->addWidget(Splitter3);
}

void TLedgerwind1::CreateStartAccountOption(QVBoxLayout *rows)
{
    Label6 = label(Panel2, "Label6", QStringLiteral("Select Account to Start:"));
    CMBSTRTACCNT = named(new QComboBox(Panel2), QStringLiteral("CMBSTRTACCNT"));
    CMBSTRTACCNT->setToolTip(QStringLiteral("Select Startup Account"));
    // The start-account and audio fields are both 220 pixels wide, so their columns line up.
    CMBSTRTACCNT->setFixedWidth(220);
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(Label6);
    startRow->addWidget(CMBSTRTACCNT);
    startRow->addStretch(1);
    rows->addLayout(startRow);
}

void TLedgerwind1::CreateAudioFileOption(QVBoxLayout *rows)
{
    Label7 = label(Panel2, "Label7", QStringLiteral("Select Audio File to Play:"));
    Edit4 = named(new DblClickLineEdit(Panel2), QStringLiteral("Edit4"));
    Edit4->setToolTip(QStringLiteral("Select Audio File to Play when Quotes Finished."));
    Edit4->setFixedWidth(220);
    auto *audioRow = new QHBoxLayout;
    audioRow->addWidget(Label7);
    audioRow->addWidget(Edit4);
    audioRow->addStretch(1);
    rows->addLayout(audioRow);
    Label9 = label(Panel2, "Label9", QStringLiteral("Double Click Field Above to Locate File."));
    rows->addWidget(Label9);
}

void TLedgerwind1::CreateHistoryOption(QVBoxLayout *rows)
{
    RDBSave
        = named(new QGroupBox(QStringLiteral(" Create History Record  on Save or Quote "), Panel2),
            QStringLiteral("RDBSave"));
    auto *histBox = new QVBoxLayout(RDBSave);
    RDHIST1 = named(
        new QRadioButton(QStringLiteral("Create History Record on Save Button Pressed"), RDBSave),
        QStringLiteral("RDHIST1"));
    RDHIST2 = named(
        new QRadioButton(QStringLiteral("Create History Record on Quote Button Pressed"), RDBSave),
        QStringLiteral("RDHIST2"));
    // Radio buttons in the same group box exclude each other, and the quote option starts checked.
    RDHIST2->setChecked(true);
    histBox->addWidget(RDHIST1);
    histBox->addWidget(RDHIST2);
    rows->addWidget(RDBSave);
}

void TLedgerwind1::CreateOptionCheckBoxes(QVBoxLayout *rows)
{
    CheckBox1 = named(new QCheckBox(QStringLiteral("Show Vetical Lines on Grid"), Panel2),
        QStringLiteral("CheckBox1"));
    CheckBox2 = named(new QCheckBox(QStringLiteral("Show Horizontal Lines on Grid"), Panel2),
        QStringLiteral("CheckBox2"));
    CheckBox3
        = named(new QCheckBox(
                    QStringLiteral("Play Audio File when Stock Quotes Retrieval Complete"), Panel2),
            QStringLiteral("CheckBox3"));
    CheckBox4 = named(new QCheckBox(QStringLiteral("Automatically Retrieve Stock Quotes"), Panel2),
        QStringLiteral("CheckBox4"));
    // "&&" shows the ampersand itself; a single one would make a mnemonic of it.
    CheckBox5 = named(
        new QCheckBox(QStringLiteral("Display All Accounts on Purchase && History Tabs"), Panel2),
        QStringLiteral("CheckBox5"));
    CHKAVCST
        = named(new QCheckBox(
                    QStringLiteral("Calculate Average Cost when Retrieving  Stock Quotes"), Panel2),
            QStringLiteral("CHKAVCST"));
    // The check boxes go into the panel in this order, one row each, and all start unchecked.
    for (QCheckBox *box : { CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CHKAVCST })
        rows->addWidget(box);
}

void TLedgerwind1::CreateQuoteIntervalOption(QVBoxLayout *rows)
{
    Label8
        = label(Panel2, "Label8", QStringLiteral("Select Time Interval to Retrieve Stock Quotes:"));
    CMBTIME = named(new QComboBox(Panel2), QStringLiteral("CMBTIME"));
    CMBTIME->addItems({ "30 Seconds", "1 Minute", "2 Minutes", "3 Minutes", "4 Minutes",
        "5 Minutes", "10 Minutes", "15 Minutes", "20 Minutes" });
    // No interval is selected until one is set.
    CMBTIME->setCurrentIndex(-1);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(Label8);
    timeRow->addWidget(CMBTIME);
    timeRow->addStretch(1);
    rows->addLayout(timeRow);
}

void TLedgerwind1::CreateTransferOption(QVBoxLayout *rows)
{
    FindDevBtn
        = named(new QPushButton(QStringLiteral("Find"), Panel2), QStringLiteral("FindDevBtn"));
    Label12 = label(Panel2, "Label12", QStringLiteral("Select other Device to Transfer Files:"));
    CMBUSERS = named(new QComboBox(Panel2), QStringLiteral("CMBUSERS"));
    // The device box is editable, so a name can be typed as well as picked.
    CMBUSERS->setEditable(true);
    CMBUSERS->setMinimumWidth(160);
    SendFileBtn
        = named(new QPushButton(QStringLiteral("Send"), Panel2), QStringLiteral("SendFileBtn"));
    // Send starts disabled.
    SendFileBtn->setEnabled(false);
    auto *deviceRow = new QHBoxLayout;
    deviceRow->addWidget(FindDevBtn);
    deviceRow->addWidget(Label12);
    deviceRow->addWidget(CMBUSERS);
    deviceRow->addWidget(SendFileBtn);
    deviceRow->addStretch(1);
    rows->addLayout(deviceRow);
}

void TLedgerwind1::CreateIpVersionOption(QVBoxLayout *rows)
{
    ColorPicker1 = named(new ColorPicker(Panel2), QStringLiteral("ColorPicker1"));
    ColorPicker1->setFixedSize(48, 48);
    GRPIPV = named(
        new QGroupBox(QStringLiteral(" Select IP Version "), Panel2), QStringLiteral("GRPIPV"));
    auto *ipBox = new QHBoxLayout(GRPIPV);
    RDIPV4 = named(new QRadioButton(QStringLiteral("IPV4"), GRPIPV), QStringLiteral("RDIPV4"));
    RDIPV4->setToolTip(
        QStringLiteral("if your network uses IP Version 4 Addressing, be sure this is Checked"));
    RDIPV6 = named(new QRadioButton(QStringLiteral("IPV6"), GRPIPV), QStringLiteral("RDIPV6"));
    RDIPV6->setToolTip(
        QStringLiteral("if your network uses IP Version 6 Addressing, be sure this is Checked"));
    // IPV4 starts checked.
    RDIPV4->setChecked(true);
    ipBox->addWidget(RDIPV4);
    ipBox->addWidget(RDIPV6);
    auto *ipRow = new QHBoxLayout;
    ipRow->addWidget(ColorPicker1);
    ipRow->addWidget(GRPIPV);
    ipRow->addStretch(1);
    rows->addLayout(ipRow);
}

void TLedgerwind1::CreateBackupOption(QVBoxLayout *rows)
{
    GroupBox1 = named(new QGroupBox(QStringLiteral(" Backup or Restore All Files "), Panel2),
        QStringLiteral("GroupBox1"));
    auto *backBox = new QHBoxLayout(GroupBox1);
    RDBACKREST1 = named(new QRadioButton(QStringLiteral("Backup All Windledger Files"), GroupBox1),
        QStringLiteral("RDBACKREST1"));
    RDBACKREST2 = named(new QRadioButton(QStringLiteral("Restore All Windledger Files"), GroupBox1),
        QStringLiteral("RDBACKREST2"));
    // Backup starts checked.
    RDBACKREST1->setChecked(true);
    BackRestBtn = named(
        new QPushButton(QStringLiteral("BackUp"), GroupBox1), QStringLiteral("BackRestBtn"));
    backBox->addWidget(RDBACKREST1);
    backBox->addWidget(RDBACKREST2);
    backBox->addWidget(BackRestBtn);
    backBox->addStretch(1);
    rows->addWidget(GroupBox1);
}

void TLedgerwind1::CreateAccountPanel()
{
    // The panel's parent is the central widget, outside its layout, so it floats over the tree at
    // its designed position.
    Panel1 = named(new Panel(centralWidget()), QStringLiteral("Panel1"));
    Panel1->setGeometry(16, 276, 218, 175);
    auto *rows = panelLayout(Panel1);
    rows->setContentsMargins(8, 6, 8, 6);
    rows->setSpacing(2);
    Label2 = label(Panel1, "Label2", QStringLiteral("Enter Account  Number"));
    Edit1 = edit(Panel1, "Edit1");
    Label3 = label(Panel1, "Label3", QStringLiteral("Enter Account Name"));
    Edit2 = edit(Panel1, "Edit2");
    Label4 = label(Panel1, "Label4", QStringLiteral("Enter Account Description"));
    Edit3 = edit(Panel1, "Edit3");
    for (QWidget *w :
        std::initializer_list<QWidget *> { Label2, Edit1, Label3, Edit2, Label4, Edit3 })
        rows->addWidget(w);
    auto *buttons = new QHBoxLayout;
    PAddBtn = toolButton(Panel1, "PAddBtn", QStringLiteral("Add"), {});
    PSaveBtn = toolButton(Panel1, "PSaveBtn", QStringLiteral("Save"), {});
    PCloseBtn = toolButton(Panel1, "PCloseBtn", QStringLiteral("Close"), {});
    buttons->addWidget(PAddBtn);
    buttons->addWidget(PSaveBtn);
    buttons->addWidget(PCloseBtn);
    rows->addLayout(buttons);
    Panel1->hide();
    // It is raised above its siblings, the tool bar and the splitter.
    Panel1->raise();
}

void TLedgerwind1::KeepPanelsAnchored(QWidget *page)
{
    // The page's resize events now reach eventFilter, which moves the anchored panels.
    page->installEventFilter(this);
}

bool TLedgerwind1::eventFilter(QObject *watched, QEvent *event)
{
    // Panel2 is checked first: its resizes go to FitOptionFields and never to the anchoring.
    if (event->type() == QEvent::Resize && watched == Panel2) {
        FitOptionFields();
    } else if (event->type() == QEvent::Resize) {
        // For any other watched widget, each direct Panel child that carries a gap is moved so its
        // right edge stays that gap from the widget's right edge. With a page 1000 wide, Panel6
        // (width 216, gap 20) goes to x 764. On a page 200 wide the result would be negative and
        // is clamped to 0. Only x changes.
        auto *page = qobject_cast<QWidget *>(watched);
        if (page) {
            for (Panel *panel : page->findChildren<Panel *>(Qt::FindDirectChildrenOnly)) {
                const QVariant gap = panel->property(kRightGap);
                if (gap.isValid())
                    panel->move(qMax(0, page->width() - panel->width() - gap.toInt()), panel->y());
            }
        }
    }
    // The event is always passed on to the base class and never consumed here.
    return QMainWindow::eventFilter(watched, event);
}

void TLedgerwind1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only; later shows, e.g. after a restore from minimised, skip
    // it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TLedgerwind1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // FormResize runs on every resize, including the first one before the window is shown.
    FormResize();
}

void TLedgerwind1::closeEvent(QCloseEvent *event)
{
    // What is typed and still pending is stored as the panels' stop buttons
    // store it; a row that Save's checks refuse keeps the window open, so the
    // user can mend it.
    try {
        if (!StorePendingEntries()) {
            event->ignore();
            return;
        }
    } catch (const DataSetError &error) {
        // A table error here is reported to the user, and the close goes on.
        askUser({ DialogRequest::Message, kProgramTitle, error.message() });
    }
    try {
        FormClose();
    } catch (const std::exception &) {
        // The window closes even when its geometry cannot be stored.
    }
    QMainWindow::closeEvent(event);
    // The run ends with the main window, also while a dialog is still open
    // (the help window, the date range); they have no parent to go with.
    if (event->isAccepted())
        QCoreApplication::quit();
}
