#pragma once

#include "quotes/autoquote.h"
#include "quotes/extract.h"
#include "quotes/quoterunsteps.h"

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The main window: every control, table component and run-time state field
// of the program, and every operation as a method. The methods are defined
// in the folder of the subsystem they belong to (store/, quotes/, window/,
// reports/, transfer/). Keep each addition inside the section of its subsystem.

class BindSource;
class BusyIndicator;
class ColorPicker;
class DataControlLink;
class DataFolderLock;
class DataGridLink;
class DataSet;
class DblClickLineEdit;
class HeldControls;
class HttpClient;
class Panel;
class QuoteLock;
class TetheringAppProfile;
class TetheringManager;
struct TetheringManagerInfo;

class QAction;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QIcon;
class QLabel;
class QLineEdit;
class QListWidget;
class QMediaPlayer;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;
class QChartView;
class QLineSeries;
class QPieSeries;
class QBarSeries;
class ValueChart;
class PaintedPie;
class PaintedBars;
class QCategoryAxis;

class TLedgerwind1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TLedgerwind1(QWidget *parent = nullptr);
    ~TLedgerwind1() override;

    // ===================================================================
    // State fields (all run-time state not held in a table or a control)
    // ===================================================================

    // --- current selection
    QString CURRENT_ACCOUNT;
    QString FIRST_ACCOUNT;
    QString WKFRSTTRANDATE;
    QString FOCUSEDCONTROL;
    QString GRPHACCNT;
    QString GRPHSYMBL;
    bool GRPHALL_FLG = false;

    // --- working values of the commands
    QString WKTRANSACTION;
    bool ADD_FLG = false;
    bool SKIP_FLG = false;
    // The average cost keeps its purchase and sale lists in store/fifo, sized
    // to the holding: no fixed-size working arrays here.

    // --- dialogs
    QString MESSAGEWIN_MSG;
    bool CANCEL_FLG = false;
    bool PRINT_FLG = false;
    bool RENMPRMPT_FLG = false;
    bool MERGE_FLG = false;
    bool HELPWIN_FLG = false;
    bool FRMPRNT_FLG = false;
    bool FRMMRGE_FLG = false;
    bool FRMRENM_FLG = false;

    // --- paths
    QString ROOTPATH;
    QString FILE_DELIM;
    QChar FILE_DELIM2;
    QString WKFOLDER;

    // --- quote markers
    QString SRCHSTCK1;
    QString SRCHSTCK2;
    QString SRCHMUTFD1;
    QString SRCHMUTFD2;

    // --- options and appearance
    QString STYLE_NAME;
    int STYLE_INDEX = 0;
    QRgb FONT_COLOR = 0; // 32-bit ARGB
    int WINLEFT = 0;
    int WINTOP = 0;
    int WINHEIGHT = 0;
    int WINWIDTH = 0;
    bool USE_TIMER_FLG = false;
    int TIMER_INTERVAL = 0;
    int TIME1 = 0;
    int TIME2 = 0;
    int TIME_ACCUM = 0;

    // --- start-up and transfer
    bool FIRSTTIME_FLG = false;
    bool CONNECTED = false;
    int WKRECV_COUNT = 0;

    // ===================================================================
    // Controls and components
    // ===================================================================

    // --- toolbar
    QFrame *ToolBar1 = nullptr;
    QPushButton *TNewBtn = nullptr;
    QPushButton *TQuoteBtn = nullptr;
    QPushButton *TSaveBtn = nullptr;
    QPushButton *TAddRowBtn = nullptr;
    QPushButton *TDelBtn = nullptr;
    QPushButton *TUpBtn = nullptr;
    QPushButton *TDwnBtn = nullptr;
    QPushButton *TSortBtn = nullptr;
    QPushButton *TPrintBtn = nullptr;
    QPushButton *TMergeBtn = nullptr;
    QPushButton *TRenameBtn = nullptr;
    QPushButton *TMenuBtn = nullptr;
    QPushButton *TClcAveCst = nullptr;
    QPushButton *TTotalBtn = nullptr;
    QPushButton *TSinglQtBtn = nullptr;
    BusyIndicator *AniIndicator1 = nullptr;
    QPushButton *THelpBtn = nullptr;
    QPushButton *TCloseBtn = nullptr;

    // --- status bar
    QStatusBar *StatusBar1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label1 = nullptr; // clock

    // --- account tree and its panel
    QTreeWidget *TreeView1 = nullptr;
    QLabel *Image1 = nullptr; // up arrow, hidden; its pixmap decorates nodes
    QLabel *Image2 = nullptr; // down arrow, hidden
    QSplitter *Splitter1 = nullptr;
    Panel *Panel1 = nullptr; // account panel
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr; // account number
    QLineEdit *Edit2 = nullptr; // account name
    QLineEdit *Edit3 = nullptr; // account description
    QPushButton *PAddBtn = nullptr;
    QPushButton *PSaveBtn = nullptr;
    QPushButton *PCloseBtn = nullptr;

    // --- tab control and pages
    QTabWidget *TabControl1 = nullptr;
    QWidget *TabItem1 = nullptr; // Quotes
    QWidget *TabItem2 = nullptr; // Purchases
    QWidget *TabItem3 = nullptr; // Graphs
    QWidget *TabItem4 = nullptr; // History
    QWidget *TabItem5 = nullptr; // Options

    // Quotes page
    QTableView *StringGrid1 = nullptr;
    Panel *Panel6 = nullptr; // holding panel
    QLabel *Label13 = nullptr;
    QLabel *Label14 = nullptr;
    QLabel *Label15 = nullptr;
    QLineEdit *Edit8 = nullptr; // Symbol
    QLineEdit *Edit9 = nullptr; // Name
    QLineEdit *Edit10 = nullptr; // Quantity
    QToolButton *QuoteInputExitBtn = nullptr;

    // Purchases page
    QTableView *StringGrid4 = nullptr;
    QSplitter *Splitter2 = nullptr;
    QTableView *StringGrid2 = nullptr;
    Panel *Panel3 = nullptr; // transaction-date calendar
    QCalendarWidget *Calendar1 = nullptr;
    QPushButton *CalOKBtn = nullptr;
    QPushButton *CalCloseBtn = nullptr;
    QToolButton *CanPurDteBtn = nullptr;
    Panel *Panel5 = nullptr; // transaction panel
    QLabel *Label16 = nullptr;
    QLabel *Label17 = nullptr;
    QLabel *Label18 = nullptr;
    QLabel *Label19 = nullptr;
    QLineEdit *Edit5 = nullptr; // Quantity
    QLineEdit *Edit6 = nullptr; // Price
    DblClickLineEdit *Edit7 = nullptr; // TransDateDsp
    QComboBox *CMBTRAN = nullptr; // Transaction
    QToolButton *CanPurBtn = nullptr;

    // Graphs page
    QChartView *Chart1 = nullptr;
    QChartView *Chart2 = nullptr;
    QChartView *Chart3 = nullptr;
    QLineSeries *Series1 = nullptr;
    ValueChart *m_valueChart = nullptr; // Chart1's lines, Series1 the first to show them
    QPieSeries *Series2 = nullptr;
    QBarSeries *Series3 = nullptr;
    // Above a legend's worth of holdings the pie and the bars are painted
    // by these items, Series2 and Series3 then empty (made at the first drawing).
    PaintedPie *m_paintedPie = nullptr;
    PaintedBars *m_paintedBars = nullptr;
    QCategoryAxis *m_barAxis = nullptr; // Chart3's value axis, labelled at round values
    QSplitter *Splitter6 = nullptr;
    QSplitter *Splitter5 = nullptr;
    Panel *Panel4 = nullptr; // chart colour panel
    ColorPicker *ColorPicker2 = nullptr;

    // History page
    QTableView *StringGrid5 = nullptr;
    QSplitter *Splitter4 = nullptr;
    QTableView *StringGrid3 = nullptr;

    // Options page
    QListWidget *ListBox1 = nullptr; // themes
    QSplitter *Splitter3 = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *CMBSTRTACCNT = nullptr;
    QLabel *Label7 = nullptr;
    DblClickLineEdit *Edit4 = nullptr; // audio file
    QLabel *Label9 = nullptr;
    QGroupBox *RDBSave = nullptr;
    QRadioButton *RDHIST1 = nullptr;
    QRadioButton *RDHIST2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    QCheckBox *CheckBox4 = nullptr;
    QCheckBox *CheckBox5 = nullptr;
    QCheckBox *CHKAVCST = nullptr;
    QLabel *Label8 = nullptr;
    QComboBox *CMBTIME = nullptr;
    QPushButton *FindDevBtn = nullptr;
    QLabel *Label12 = nullptr;
    QComboBox *CMBUSERS = nullptr; // editable
    QPushButton *SendFileBtn = nullptr;
    QGroupBox *GRPIPV = nullptr;
    QRadioButton *RDIPV4 = nullptr;
    QRadioButton *RDIPV6 = nullptr;
    ColorPicker *ColorPicker1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RDBACKREST1 = nullptr;
    QRadioButton *RDBACKREST2 = nullptr;
    QPushButton *BackRestBtn = nullptr;

    // --- menus
    QMenu *PopupMenu1 = nullptr; // tree
    QAction *pmnuAddNew = nullptr;
    QAction *pmnuEdit = nullptr;
    QAction *pmnuDelete = nullptr;
    QAction *MenuItem1 = nullptr;
    QAction *pmnuMerge = nullptr;
    QAction *pmnuPrint = nullptr;
    QAction *MenuItem2 = nullptr;
    QAction *pmnuExpand = nullptr;
    QAction *pmnuCollapse = nullptr;
    QMenu *PopupMenu2 = nullptr; // Quotes grid
    QAction *pmnuDelete1 = nullptr;
    QAction *pmnuDeleteAll1 = nullptr;
    QAction *pmnuAddRow = nullptr;
    QAction *MenuItem3 = nullptr;
    QAction *pmnuSymbol = nullptr;
    QAction *pmnuSortName = nullptr;
    QAction *pmnuSortPrice = nullptr;
    QAction *pmnuSortCost = nullptr;
    QAction *pmnuSortAmt = nullptr;
    QAction *pmnuprchDate = nullptr;
    QMenu *PopupMenu3 = nullptr; // transactions grid
    QAction *pmnuPurchase = nullptr;
    QAction *pmnuSell = nullptr;
    QAction *pmnuSplit = nullptr;
    QAction *MenuItem4 = nullptr;
    QAction *pmnuDate = nullptr;
    QMenu *PopupMenu4 = nullptr; // value chart
    QAction *pmnuAll = nullptr;
    QAction *pmnuCurrent = nullptr;
    QAction *pmnuHistFilter = nullptr;
    QAction *MenuItem5 = nullptr;
    QAction *pmnuChangeColor = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *MenuItem6 = nullptr; // "&File"
    QAction *MenuItem7 = nullptr; // "Quit"

    // --- non-visual components
    QTimer *Timer1 = nullptr;
    HttpClient *HTTP1 = nullptr; // CreateQuoteComponents
    TetheringManager *TethMangr1 = nullptr; // CreateTetheringComponents
    TetheringAppProfile *TetheringAppProfile1 = nullptr; // CreateTetheringComponents
    // File dialogs, made on first use; show them only through window/dialoghook.h.
    QFileDialog *OpenDialog1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QMediaPlayer *MediaPlayer1 = nullptr;

    // --- table components and data links
    DataSet *ClientDataSet1 = nullptr; // Summary.cds, per-account view
    DataSet *ClientDataSet2 = nullptr; // Purchases.cds
    DataSet *ClientDataSet3 = nullptr; // History.cds
    DataSet *ClientDataSet4 = nullptr; // Accounts.cds
    DataSet *ClientDataSet5 = nullptr; // Options.cds
    DataSet *ClientDataSet6 = nullptr; // Summary.cds, all-accounts view
    DataSet *ClientDataSet7 = nullptr; // SrchCodes.cds
    DataSet *ClientDataSet10 = nullptr; // scratch table of the restore
    BindSource *BindSourceDB1 = nullptr;
    BindSource *BindSourceDB2 = nullptr;
    BindSource *BindSourceDB3 = nullptr;
    BindSource *BindSourceDB4 = nullptr;
    QObject *BindingsList1 = nullptr; // owns the links
    DataGridLink *LinkGridToDataSource1 = nullptr; // StringGrid1
    DataGridLink *LinkGridToDataSource2 = nullptr; // StringGrid2
    DataGridLink *LinkGridToDataSource3 = nullptr; // StringGrid4
    DataGridLink *LinkGridToDataSource4 = nullptr; // StringGrid3
    DataGridLink *LinkGridToDataSource5 = nullptr; // StringGrid5
    DataControlLink *LinkControlToField1 = nullptr; // Edit5  Quantity
    DataControlLink *LinkControlToField2 = nullptr; // Edit6  Price
    DataControlLink *LinkControlToField3 = nullptr; // Edit7  TransDateDsp
    DataControlLink *LinkFillControlToField1 = nullptr; // CMBTRAN Transaction
    DataControlLink *LinkControlToField4 = nullptr; // Edit8  Symbol
    DataControlLink *LinkControlToField5 = nullptr; // Edit9  Name
    DataControlLink *LinkControlToField6 = nullptr; // Edit10 Quantity

    // ===================================================================
    // Operations and handlers, by subsystem
    // ===================================================================

    // --- store: tables and data files (store/opentables.cpp)
    void OpenDataFile();
    void OpenDataFile2();
    // The history, the largest table by far, can be read while the window
    // already answers: it is taken over when it is in, or when first needed.
    void OpenDataFile3(bool readInBackground = false);
    void OpenDataFile4();
    void OpenDataFile5();
    void OpenDataFile7();
    // Makes the data folder when missing, locks it for this copy and removes
    // the temporaries saves killed part-way left there; when the folder is
    // unusable or another copy runs on it, the message that says so.
    QString PrepareDataFolder();
    // Closes every table, each writing its changes; one message names every
    // file that could not be written, before the program ends.
    void CloseTablesAtExit();
    void SetSummaryFilter();
    bool ChkNewCodes();

    // --- store: record rules and the date key
    void ClientDataSet1NewRecord();
    void ClientDataSet1BeforePost();
    void ClientDataSet1AfterPost();
    void ClientDataSet2NewRecord();
    void ClientDataSet2BeforePost();
    void ClientDataSet2AfterPost();
    // Why the after-post rule of the last transaction posted could not store
    // the holding's new figures; empty when it stored them.
    QString m_aveCostFailure;
    void ClientDataSet3BeforePost();
    QString FlopDate(const QDateTime &moment) const;

    // --- store: accounts (store/accounts.cpp)
    void GetAccounts();
    void LoadSummary();
    void CreateNewAccount();
    void TNewBtnClick();
    void PSaveBtnClick();
    void pmnuDeleteClick();
    void pmnuDeleteAll1Click();
    // Moves the open Accounts table to the account a number stands for: the
    // row with exactly that number, else the one whose number with the blanks
    // at either end taken off is that number (as the tree shows it).
    bool LocateAccount(const QString &number);
    // Gives account `from` the number `to` in every table that holds its rows
    // (accounts, holdings, transactions, history) and shows the tree again;
    // false after a message when `to` is taken or empty, or a pending entry
    // cannot be stored first.
    bool RenumberAccount(const QString &from, const QString &to);
    // Refills the start-account list from the open Accounts table, keeping
    // the chosen entry.
    void FillStartAccountList();
    // The stored number of the account the account panel was opened to edit;
    // empty for a new account.
    QString m_panelAccount;

    // --- store: holding, transaction and history commands
    void TSaveBtnClick();
    void TDelBtnClick();
    void TAddRowBtnClick();
    void AddStockToAccount();
    void AddStockToPurchases();
    void AddStockToHistory();
    // The snapshot of AddStockToHistory, posted but not yet saved: a quote
    // run saves its snapshots together.
    void PostHistorySnapshot();
    void pmnuPurchaseClick();
    void pmnuSellClick();
    void pmnuSplitClick();
    void Calendar1DateSelected();
    void CalOKBtnClick();
    void CanPurBtnClick();
    void QuoteInputExitBtnClick();
    // Posts the transaction being entered and saves it to Purchases.cds with
    // the holding's new figures in Summary.cds. False, the user told, when
    // the figures could not be stored: a new transaction is then stored
    // nowhere and waits in the entry panel again; a changed one is saved and
    // the message says that Summary.cds is behind.
    bool SaveTransaction();
    // Save's checks of the pending holding, and of the current transaction;
    // false after the notice when one fails.
    bool HoldingEntryPasses();
    bool TransactionEntryPasses();
    // Stores a pending holding or transaction as its panel's stop button
    // does, after Save's checks, and closes the panel; a row nothing was
    // typed into is dropped. False when a check refused it: the row stays
    // pending and its panel open. Commands that reload or reorder the views
    // call StorePendingEntries first and do not run when it refuses.
    bool StorePendingHolding();
    bool StorePendingTransaction();
    bool StorePendingEntries();
    // A holding or transaction row is being edited or added.
    bool EntryPending() const;

    // --- store: average cost and totals
    void CalcAveCost();
    void TClcAveCstClick();
    void CalcTotals(const QString &accountNo);
    void TTotalBtnClick();

    // --- store: account copy
    void TMergeBtnClick();

    // --- quotes: quote run, single quote, timer and audio, names
    void CreateQuoteComponents(); // creates HTTP1
    void TQuoteBtnClick();
    // The stages of a quote run: the average costs when they are asked for,
    // the views made ready, the requests, and the end steps that unlock and
    // reload the window whatever happened before.
    void QuoteRunAverageCosts();
    void QuoteRunPrepareViews();
    void QuoteRunRequests(int &lastQuotedRow);
    void QuoteRunEndSteps(const QString &account, QuoteLock &lock, HeldControls &held);
    int InStr(int start, const QString &text, const QString &sought) const;
    QString RemoveCommas(const QString &text) const;
    void TSinglQtBtnClick();
    void Timer1Timer();
    void Edit4DblClick();
    // MediaPlayer1 with its audio output, made when first needed: the audio
    // system takes long to start and most sessions play nothing.
    QMediaPlayer *AudioPlayer();
    // Plays the chosen audio file (the end of a quote run); a file missing or
    // one that cannot be played is said in the status bar.
    void PlayAudioFile();
    void TRenameBtnClick();
    // The invisible page holder: line 0 holds the downloaded page.
    QStringList Memo1 { QString() };
    // Set while a QuoteLock holds the window (quote run, single quote, names
    // run): a second run, Sort and Single Quote do nothing meanwhile, and an
    // automatic run that comes due is skipped.
    bool m_quoteLocked = false;
    bool QuoteWorkBusy() const { return m_quoteLocked; }
    // Timing of automatic runs; tests give it their own clock.
    AutoQuoteTiming m_autoQuoteTiming;
    // Fetches the quote page of symbol into line 0 of Memo1; false when the
    // request failed (Memo1 then keeps the previous page).
    bool FetchQuotePage(const QString &symbol);
    Quotes::QuoteMarkers QuoteMarkerTexts() const;
    using HoldingKey = Quotes::HoldingKey;
    // The holding on a row of the per-account summary view, and all of them
    // in view order.
    HoldingKey HoldingAt(int viewRow) const;
    QList<HoldingKey> HoldingsInView() const;
    // Makes the holding's row current in the per-account view; false when it
    // is no longer there.
    bool LocateHolding(const HoldingKey &holding);
    // The quote of one holding: request, price, quantity and price posted,
    // history snapshot, status labels. False when nothing was written (failed
    // request, a price that is not a number, the row gone).
    bool QuoteHolding(const HoldingKey &holding);
    // QuoteHolding's request and post alone; the holding's row is then the
    // current row of the per-account view.
    bool PostQuote(const HoldingKey &holding);
    // The status labels for the quoted holding on a row of the per-account
    // view.
    void ShowQuotedHolding(int viewRow);
    // Writes what the quote run posted so far: the summary (as
    // PersistQuotedSummary) and the history snapshots. The run does so at
    // its end and, when it runs longer, at this interval, so that a run cut
    // short (a crash, a kill) loses at most this much of its work.
    void SaveQuoteRun();
    int QuoteRunSaveIntervalMs = 2000; // tests shorten it
    // Writes what a quote or names run posted through the per-account view
    // to Summary.cds and reloads the all-accounts view, so the two copies of
    // the summary agree (a later save through the other could otherwise put
    // the old values back).
    void PersistQuotedSummary();
    // The quote run's reopening of both summary views from Summary.cds.
    void ReopenSummaryViews();

    // --- window: start-up and life cycle (window/startup.cpp)
    void FormCreate();
    void OpenFiles();
    void FormShow();
    void FormResize();
    void TCloseBtnClick();
    void MenuItem7Click();
    void FormClose();
    // True when creation failed and the program must end (the message has
    // been shown).
    bool StartupFailed() const { return m_startupFailed; }

    // --- window: account tree (window/accounttreewin.cpp)
    void AddToTreeView();
    // The node of a row of the per-account summary view, not yet in the tree,
    // with the arrow icons given (made once for a whole tree).
    QTreeWidgetItem *MakeHoldingNode(
        const QIcon &upArrow, const QIcon &downArrow, int viewRow) const;
    // After the current account's holdings changed (a save, a deletion): its
    // holding nodes made anew from the per-account view, and its totals.
    void ShowCurrentHoldings();
    int FindAccountinTree(const QString &accountNo);
    // The account's node made the one current and selected; false when the
    // tree has no such node.
    bool SelectAccountNode(const QString &accountNo);
    int FindIndexinTreeView();
    void TreeView1Click();
    // The account of the selected node made current: TreeView1Click past its
    // guard.
    void SelectTreeAccount();
    void pmnuEditClick();
    void pmnuExpandClick();
    void pmnuCollapseClick();
    void pmnuAddNewClick();

    // --- window: grids, selection and sorting
    void SetGrid1();
    void SetGrid2();
    void SetGrid3();
    void SetGrid4();
    void SetGrid5();
    void SetGrids();
    void StringGrid1Click();
    void StringGrid2Click();
    void StringGrid3Click();
    void StringGrid4Click();
    void StringGrid5Click();
    void StringGrid1DblClick();
    void StringGrid2DblClick();
    void pmnuSymbolClick();
    void pmnuSortNameClick();
    void pmnuSortPriceClick();
    void pmnuSortCostClick();
    void pmnuSortAmtClick();
    void pmnuprchDateClick();
    void TSortBtnClick();
    void TUpBtnClick();
    void TDwnBtnClick();

    // --- window: tabs, buttons, menus and input panels
    void EnableButtons();
    void DisableButtons();
    void SetOffButns();
    void SetOnButns();
    void TabControl1Change();
    void TMenuBtnClick();
    void TPrintBtnClick();
    void THelpBtnClick();
    void Edit7DblClick();
    void pmnuDateClick();
    void CanPurDteBtnClick();
    void CalCloseBtnClick();
    void PCloseBtnClick();
    void Panel4DblClick();

    // --- window: options page
    void GetOptions();
    void SaveOptions();
    void SetOptions();
    void RDHIST1Click();
    void RDHIST2Click();
    // Shows the stored start account in CMBSTRTACCNT, or no entry: a rebuilt
    // list must not offer its first entry as the user's choice.
    void SelectStoredStartAccount();

    // --- window: themes and text colours
    // Applies theme n (0..29); false when nothing was applied: n outside the
    // list, or one of the three themes without a variant here (27..29).
    bool SetStyle(int themeNumber);
    // Makes theme book n (1..30) the window's theme without touching
    // STYLE_NAME / STYLE_INDEX (first run uses book 3).
    void ApplyStyleBook(int bookNumber);
    void SetGridFontColorText();
    void SetGridFontColor();
    void ListBox1ItemClick();
    void ColorPicker1Click();
    void pmnuChangeColorClick();
    void ColorPicker2DblClick();

    // --- window: charts and the date-range filter
    void ChartSetup();
    void DrawHoldingCharts(); // the pie and the bars: the current account's holdings
    void PreparePaintedSlices();
    void pmnuAllClick();
    void pmnuCurrentClick();
    void pmnuHistFilterClick();
    bool m_drawingDateRange = false; // ChartSetup keeps the date-range dialog's filter

    // --- window: help (THelpBtnClick is with the tabs)

    // --- reports (the print dialog is reached through TPrintBtnClick)

    // --- transfer: discovery, pairing and data-file transfer
    void CreateTetheringComponents(); // creates TethMangr1, TetheringAppProfile1
    void SetTetheringProfileText(); // first display: "Voriverizod3:" and 0..149
    void StartTethering(); // first display: enable manager, profile; FindList
    void FindList();
    void RefreshList();
    void FindDevBtnClick();
    void TethMangr1EndManagersDiscovery(const QList<TetheringManagerInfo> &managers);
    void TethMangr1EndProfilesDiscovery();
    void TethMangr1RequestManagerPassword(const QString &remoteIdentifier, QString &password);
    void TethMangr1RemoteManagerShutdown(const QString &managerIdentifier);
    void CMBUSERSChange();
    void RDIPV4Change();
    void RDIPV6Change();
    bool m_findAsked = false; // the search under way was asked for with Find
    void SendFileBtnClick();
    void TetheringAppProfile1ResourceReceived(const QString &description); // already staged

    // --- transfer: backup and restore
    void BackRestBtnClick();
    void RDBACKREST1Change();
    void RDBACKREST2Change();
    void BackupFiles();
    void RestoreFiles();
    void BackupDatabase();
    void RestoreDatabase();
    int InStrRev(const QString &text, QChar character) const;
    // Set when the last backup or restore stopped on an error, or copied or
    // found no file (its message was shown); the status text is then left alone.
    bool m_backRestFailed = false;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // --- window: layout (window/layout.cpp)
    void CreateToolBar();
    void CreateStatusBar();
    void CreateBody();
    void CreateQuotesPage();
    void CreatePurchasesPage();
    void CreateGraphsPage();
    void CreateHistoryPage();
    void CreateOptionsPage();
    // The options page's groups, each added to the page's column in turn.
    void CreateStartAccountOption(QVBoxLayout *rows);
    void CreateAudioFileOption(QVBoxLayout *rows);
    void CreateHistoryOption(QVBoxLayout *rows);
    void CreateOptionCheckBoxes(QVBoxLayout *rows);
    void CreateQuoteIntervalOption(QVBoxLayout *rows);
    void CreateTransferOption(QVBoxLayout *rows);
    void CreateIpVersionOption(QVBoxLayout *rows);
    void CreateBackupOption(QVBoxLayout *rows);
    void CreateAccountPanel();
    void CreateMenus();
    void CreateTables();
    void CreateDataLinks();
    void BindEvents();
    void KeepPanelsAnchored(QWidget *page);
    void FitOptionFields();

    bool m_shown = false;
    bool m_startupFailed = false;
    // Held from start-up until the tables have been closed.
    std::unique_ptr<DataFolderLock> m_folderLock;
};

extern TLedgerwind1 *Ledgerwind1;
