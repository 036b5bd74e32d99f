/*
 * Checks the main window's start-up and shutdown: which table files exist at each stage, the
 * defaults and layout the window starts with, and how damaged, outdated, leftover or blocking
 * files are handled. Each test runs in its own ScopedWorkDir, writes any starting files with
 * writeTable or writeBytes before Session::start, and reaches the window through Ledgerwind1 only
 * after start. The session gathers messages in asked instead of showing them. stop ends the
 * program, which is when most tables are written, so file checks after stop see the final writes.
 */
#include "platform/datalink/gridlink.h"
#include "startupfixture.h"
#include "testsupport.h"
#include "window/messagewin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

using namespace Startup;
using namespace FieldPos;

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    // In an empty folder the first start must succeed without a single message.
    void firstStartWritesFilesInOrder()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        QVERIFY(!session.failed());
        QVERIFY(QDir(dataDir()).exists());
        // During start-up: Summary at once, Accounts when GetAccounts closes
        // it, SrchCodes seeded. The rest only when the program ends.
        QVERIFY(dataFileExists("Summary.cds"));
        QVERIFY(dataFileExists("Accounts.cds"));
        QVERIFY(dataFileExists("SrchCodes.cds"));
        QVERIFY(!dataFileExists("Purchases.cds"));
        QVERIFY(!dataFileExists("History.cds"));
        QVERIFY(!dataFileExists("Options.cds"));
        QVERIFY(session.asked.isEmpty());

        // Seeded with one row: both from-markers hold range-current and both to-markers a double
        // quote.
        const QList<QVariantList> codes = readTable("SrchCodes.cds");
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes[0][SrcSrchStckFr].toString(), QString("range-current"));
        QCOMPARE(codes[0][SrcSrchStckTo].toString(), QString("\""));
        QCOMPARE(codes[0][SrcSrchMutFdFr].toString(), QString("range-current"));
        QCOMPARE(codes[0][SrcSrchMutFdTo].toString(), QString("\""));

        // No account: the "New Account" node and the open account panel.
        QCOMPARE(Ledgerwind1->TreeView1->topLevelItemCount(), 1);
        QCOMPARE(Ledgerwind1->TreeView1->topLevelItem(0)->text(0), QString("New Account"));
        QVERIFY(!Ledgerwind1->Panel1->isHidden());
        QVERIFY(Ledgerwind1->CURRENT_ACCOUNT.isEmpty());
        QVERIFY(!Ledgerwind1->FIRSTTIME_FLG);

        // The title and the summary filter are set on first display from CURRENT_ACCOUNT, which is
        // empty here, so the filter matches no account.
        Ledgerwind1->show();
        QCOMPARE(Ledgerwind1->windowTitle(), QString("Windledger - "));
        QCOMPARE(Ledgerwind1->ClientDataSet1->filter(), QString("[AccountNo] = ''"));
        session.stop();

        // Stopping writes the three files still missing, so all six exist afterwards.
        for (const char *name : { "Summary.cds", "Purchases.cds", "History.cds", "Accounts.cds",
                 "Options.cds", "SrchCodes.cds" })
            QVERIFY2(dataFileExists(name), name);
        // The appended options row was never saved: the file holds no row.
        QCOMPARE(readTable("Options.cds").size(), 0);
    }

    // The values a run starts from when no options row exists.
    void stateDefaultsAfterCreation()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        const TLedgerwind1 *w = Ledgerwind1;
        QVERIFY(!w->FIRSTTIME_FLG); // cleared when OpenFiles ends
        QVERIFY(!w->SKIP_FLG && !w->ADD_FLG && !w->USE_TIMER_FLG && !w->CANCEL_FLG);
        QVERIFY(!w->FRMPRNT_FLG && !w->FRMMRGE_FLG && !w->FRMRENM_FLG);
        // The dialogs exist after creation and set their flags.
        QVERIFY(w->PRINT_FLG && w->RENMPRMPT_FLG && w->MERGE_FLG && w->HELPWIN_FLG);
        QCOMPARE(w->TIMER_INTERVAL, 0);
        QCOMPARE(w->TIME_ACCUM, 0);
        QCOMPARE(w->WKRECV_COUNT, 0);
        QCOMPARE(w->FONT_COLOR, QRgb(0xFFFFFFFF));
        QCOMPARE(w->STYLE_INDEX, 0);
        QCOMPARE(w->STYLE_NAME, QString("Air"));
        QVERIFY(w->GRPHALL_FLG);
        QCOMPARE(w->FILE_DELIM, QString());
        QCOMPARE(w->FILE_DELIM2, QChar('/'));
        // ROOTPATH ends in a slash, and FILE_DELIM2 is the forward slash.
        QCOMPARE(w->ROOTPATH, QDir::currentPath() + "/DataFiles/");
        QCOMPARE(w->WKTRANSACTION, QString("Purchase"));
        QCOMPARE(w->FOCUSEDCONTROL, QString("StringGrid1"));
        // The default closing marker is character 34, a double quote, as in the seeded SrchCodes
        // row.
        QCOMPARE(w->SRCHSTCK2, QString(QChar(34)));
        // Index field names are semicolon-separated sort keys; purchases also sort by
        // TransactionDate, the text date key.
        QCOMPARE(w->ClientDataSet1->indexFieldNames(), QString("AccountNo;Symbol"));
        QCOMPARE(w->ClientDataSet2->indexFieldNames(), QString("AccountNo;Symbol;TransactionDate"));
        QCOMPARE(w->ClientDataSet3->indexFieldNames(), QString("AccountNo;Symbol"));
        QVERIFY(w->ClientDataSet5->isActive());
        QVERIFY(!w->ClientDataSet7->isActive()); // closed at the end of its open
        QVERIFY(w->LinkGridToDataSource1->isActive() && w->LinkGridToDataSource1->autoActivate());
    }

    // Checks are made once before and once after the first show, since first display changes the
    // title, the tab and which list entries are visible.
    void layoutTabsAndCaptions()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        QCOMPARE(w->windowTitle(), QString("Windledger 4")); // until first display
        QCOMPARE(w->size(), QSize(1161, 649));
        QCOMPARE(w->TabControl1->tabPosition(), QTabWidget::South);
        QStringList tabs;
        for (int i = 0; i < w->TabControl1->count(); ++i)
            tabs << w->TabControl1->tabText(i);
        QCOMPARE(tabs, QStringList({ "Quotes", "Purchases", "Graphs", "History", "Options" }));
        QCOMPARE(w->TabControl1->widget(0), w->TabItem1);
        QCOMPARE(w->TabControl1->widget(4), w->TabItem5);
        // ListBox1 holds 30 entries; after display the last three are hidden while entry 26 stays
        // visible.
        QCOMPARE(w->ListBox1->count(), 30);
        QCOMPARE(w->ListBox1->item(2)->text(), QString("AquaGraphite"));
        QCOMPARE(w->PopupMenu2->actions().size(), 10);
        QVERIFY(w->PopupMenu2->actions().at(3)->isSeparator());
        QCOMPARE(w->MenuItem3->text(), QString(37, '-'));
        QVERIFY(!w->pmnuChangeColor->isVisible() && !w->MenuItem5->isVisible());
        QVERIFY(!w->SendFileBtn->isEnabled());

        // Another tab is chosen before showing, to prove that first display resets it to Quotes.
        w->TabControl1->setCurrentIndex(2);
        w->show();
        QCOMPARE(w->TabControl1->currentIndex(), 0); // first display selects Quotes
        for (int row : { 27, 28, 29 })
            QVERIFY(w->ListBox1->item(row)->isHidden());
        QVERIFY(!w->ListBox1->item(26)->isHidden());
        QVERIFY(w->Panel3->isHidden() && w->Panel5->isHidden() && w->Panel6->isHidden());
        QCOMPARE(w->CMBSTRTACCNT->width(), 211);
        QCOMPARE(w->Calendar1->selectedDate(), QDate::currentDate());
        // Label11's width limit follows the window width less 600; quitButtonKeepsItsPlaceOnResize
        // checks the same rule after a resize.
        QCOMPARE(w->Label11->maximumWidth(), w->width() - 600);
        // The ampersand of this label is text, not a keyboard mnemonic.
        QVERIFY(QKeySequence::mnemonic(w->CheckBox5->text()).isEmpty());

        // The grab waits until the window is actually visible, and the screenshot is saved to the
        // test output folder for inspection.
        QTRY_VERIFY(w->isVisible());
        const QImage shot = w->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(TestSupport::outputDir() + "/mainwindow.png"));
    }

    // name is the button's object name, searched for below; Help and Quit carry no tooltip.
    void toolbarTextsAndHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("TNewBtn") << "TNewBtn"
                                 << "New Account"
                                 << "Create New Account";
        QTest::newRow("TSaveBtn") << "TSaveBtn"
                                  << "Save"
                                  << "Save Changes to File";
        QTest::newRow("TAddRowBtn") << "TAddRowBtn"
                                    << "Add Row"
                                    << "Add new Row to Add another Equity";
        QTest::newRow("TDelBtn") << "TDelBtn"
                                 << "Delete"
                                 << "Remove Current Row";
        QTest::newRow("TUpBtn") << "TUpBtn"
                                << "Up"
                                << "Move up one Row";
        QTest::newRow("TDwnBtn") << "TDwnBtn"
                                 << "Down"
                                 << "Move down one Row";
        QTest::newRow("TSortBtn") << "TSortBtn"
                                  << "Sort"
                                  << "Sort by Name or Sort by Symbol";
        QTest::newRow("TPrintBtn") << "TPrintBtn"
                                   << "Print"
                                   << "Print Equity Summary";
        QTest::newRow("TMergeBtn") << "TMergeBtn"
                                   << "Merge"
                                   << "Merge two Accounts";
        QTest::newRow("TRenameBtn") << "TRenameBtn"
                                    << "Rename"
                                    << "Rename Equities in current Account";
        QTest::newRow("TMenuBtn") << "TMenuBtn"
                                  << "Menu"
                                  << "Display Menu with more Options";
        QTest::newRow("TClcAveCst") << "TClcAveCst"
                                    << "Ave Cost"
                                    << "Calculate Average Costs";
        QTest::newRow("TTotalBtn") << "TTotalBtn"
                                   << "Total"
                                   << "Calculate Totals";
        QTest::newRow("THelpBtn") << "THelpBtn"
                                  << "Help"
                                  << "";
        QTest::newRow("TCloseBtn") << "TCloseBtn"
                                   << "Quit"
                                   << "";
    }
    void toolbarTextsAndHints()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        // findChild searches every descendant of ToolBar1 by object name, so renaming a button
        // breaks its row.
        auto *button = Ledgerwind1->ToolBar1->findChild<QPushButton *>(name);
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->toolTip(), hint);
    }

    // At width 1400 the label limit is 1400 − 600 = 800, and the Quit button's right edge must
    // stay 25 pixels from the window's right edge. QTRY is used because layout settles through
    // events after the resize.
    void quitButtonKeepsItsPlaceOnResize()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        w->resize(1400, 700);
        QTRY_COMPARE(w->Label11->maximumWidth(), 800);
        QTRY_COMPARE(
            w->width() - (w->TCloseBtn->mapTo(w, QPoint(0, 0)).x() + w->TCloseBtn->width()), 25);
    }

    // Two accounts, and one holding under account 200, are written before start. The run must
    // select 200, list both accounts in the tree with the holding as the second account's only
    // child, keep the new-account panel hidden and put the account in the title.
    void secondStartLoadsAccountsAndHoldings()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(),
            { account("100", "Cash", "Daily"), account("200", "Main", "Brokerage") });
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding(
                "200", "IBM", "International Business Machines", 100.0, 12.5, 1250.0, 50.0) });
        Session session;
        session.start();
        QVERIFY(!session.failed());
        QCOMPARE(Ledgerwind1->CURRENT_ACCOUNT, QString("200"));
        QCOMPARE(Ledgerwind1->TreeView1->topLevelItemCount(), 2);
        QCOMPARE(Ledgerwind1->TreeView1->topLevelItem(1)->childCount(), 1);
        QVERIFY(Ledgerwind1->Panel1->isHidden());
        Ledgerwind1->show();
        QCOMPARE(Ledgerwind1->windowTitle(), QString("Windledger - 200"));
        QCOMPARE(Ledgerwind1->ClientDataSet1->recordCount(), 1);
        QCOMPARE(Ledgerwind1->StringGrid1->model()->rowCount(), 1);
    }

    // These four files are loaded during start, so damage in any of them must end start-up.
    void damagedTableEndsStartUntouched_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("accounts") << "Accounts.cds";
        QTest::newRow("summary") << "Summary.cds";
        QTest::newRow("options") << "Options.cds";
        QTest::newRow("search codes") << "SrchCodes.cds";
    }
    void damagedTableEndsStartUntouched()
    {
        QFETCH(QString, file);
        TestSupport::ScopedWorkDir dir;
        // The length 21 keeps the embedded NUL and control bytes, which a plain C string would cut
        // at the NUL. Repeated 20 times, the file is 420 bytes.
        const QByteArray damaged = QByteArray("not a table at all\0\x01\x02", 21).repeated(20);
        writeBytes(file, damaged);
        Session session;
        session.start();
        QVERIFY(session.failed());
        // Exactly one plain message, naming the file and saying it could not be loaded, and no
        // dialogs built. After stop the damaged bytes must still be on disk, so nothing wrote over
        // the file.
        QCOMPARE(session.kinds, QList<DialogRequest::Kind>({ DialogRequest::Message }));
        QVERIFY2(session.asked.first().contains(file), qPrintable(session.asked.first()));
        QVERIFY(session.asked.first().contains("could not be loaded"));
        QVERIFY(!MessageWin1); // the dialogs are never made
        session.stop();
        QCOMPARE(fileBytes(file), damaged);
    }

    // A damaged purchases or history file does not stop the start; it stays
    // closed and untouched, and a later action on it names the file and
    // its damage.
    void damagedSecondaryTableIsNamedLater_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("purchases") << "Purchases.cds";
        QTest::newRow("history") << "History.cds";
    }
    void damagedSecondaryTableIsNamedLater()
    {
        QFETCH(QString, file);
        TestSupport::ScopedWorkDir dir;
        const QByteArray damaged("garbage garbage garbage");
        writeBytes(file, damaged);
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding("100", "IBM", "IBM", 1.0, 1.0, 1.0, 0.0) });
        Session session;
        session.start();
        QVERIFY(!session.failed());
        QVERIFY(session.asked.isEmpty());
        TLedgerwind1 *w = Ledgerwind1;
        // Only the damaged table's dataset stays closed; the other one opens.
        QCOMPARE(w->ClientDataSet2->isActive(), file != "Purchases.cds");
        QCOMPARE(w->ClientDataSet3->isActive(), file != "History.cds");

        // Each branch triggers an action that needs the damaged table: adding a trade needs
        // purchases, and saving with the snapshot option needs history.
        if (file == "Purchases.cds") { // Add Row on the transactions tab
            w->TabControl1->setCurrentWidget(w->TabItem2);
            w->TAddRowBtn->click();
        } else { // Save on the quotes tab with the history snapshot on
            w->RDHIST1->setChecked(true);
            w->TabControl1->setCurrentWidget(w->TabItem1);
            w->TSaveBtn->click();
        }
        // One message, naming the file and its damage; the bytes are checked again after stop.
        QCOMPARE(session.asked.size(), 1);
        QVERIFY2(session.asked[0].contains(file)
                && session.asked[0].contains("not a Ledgerwind table file"),
            qPrintable(session.asked[0]));
        session.stop();
        QCOMPARE(fileBytes(file), damaged);
    }

    // What saves killed part-way leave in the data folder goes at start-up;
    // anything else stays.
    void leftoverTemporariesAreRemoved_data()
    {
        // A file is removed when its name is a known table file name, History.cds2 included,
        // followed by a dot and exactly six letters or digits. Five or seven characters, a hyphen,
        // an unknown table name or no suffix at all keep the file.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("purchases temporary") << "Purchases.cds.rVsDTN" << true;
        QTest::newRow("summary temporary") << "Summary.cds.a1B2c3" << true;
        QTest::newRow("received file temporary") << "History.cds2.Xy9Z0q" << true;
        QTest::newRow("options temporary") << "Options.cds.QQQQQQ" << true;
        QTest::newRow("five letters") << "Purchases.cds.rVsDT" << false;
        QTest::newRow("seven letters") << "Purchases.cds.rVsDTNx" << false;
        QTest::newRow("not a letter") << "Purchases.cds.rVs-TN" << false;
        QTest::newRow("another table name") << "Savings.cds.rVsDTN" << false;
        QTest::newRow("received file") << "History.cds2" << false;
        QTest::newRow("user file") << "notes.txt" << false;
    }
    void leftoverTemporariesAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        TestSupport::ScopedWorkDir dir;
        // Any content will do; only the name decides.
        writeBytes(name, QByteArray(2048, 'x'));
        Session session;
        session.start();
        QVERIFY(!session.failed());
        QCOMPARE(!dataFileExists(name), removed);
    }

    // A plain file named DataFiles blocks the folder's creation. Start fails with one message,
    // compared in full, naming the folder and the reason and saying the program closes.
    void dataFolderThatCannotBeMadeIsNamed()
    {
        TestSupport::ScopedWorkDir dir;
        QFile blocker("DataFiles");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Session session;
        session.start();
        QVERIFY(session.failed());
        QCOMPARE(session.asked.size(), 1);
        QCOMPARE(session.asked[0],
            "Windledger cannot start: the data folder " + dataDir()
                + " could not be created.\n\na file of that name is in the way\n\n"
                  "The program will now close.");
    }

    // The earlier layout is the current one minus its last field. Start deletes the file, reopens
    // the options table with the current fields and an inserted row, and falls back to the default
    // style. The inserted row is never posted, so the file written at stop holds no row.
    void earlierOptionsLayoutStartsAfresh()
    {
        TestSupport::ScopedWorkDir dir;
        QList<FieldDef> earlier = Tables::optionsFields();
        earlier.removeLast();
        // This stored row is lost along with the file.
        writeTable("Options.cds", earlier, { { QVariant(), "1001", "/tmp/a.wav" } });
        Session session;
        session.start();
        QVERIFY(!session.failed());
        DataSet *options = Ledgerwind1->ClientDataSet5;
        QCOMPARE(options->fieldDefs(), Tables::optionsFields());
        QCOMPARE(options->state(), DataSet::State::Insert);
        QVERIFY(!dataFileExists("Options.cds")); // deleted, written again at the end
        QCOMPARE(Ledgerwind1->STYLE_NAME, QString("Air"));
        session.stop();
        QCOMPARE(readTable("Options.cds").size(), 0);
    }

    // With the current layout, the stored row is kept and opened for editing instead of a new one
    // being inserted.
    void currentOptionsLayoutIsKept()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Options.cds", Tables::optionsFields(), { { QVariant(), "1001" } });
        Session session;
        session.start();
        QCOMPARE(Ledgerwind1->ClientDataSet5->recordCount(), 1);
        QCOMPARE(Ledgerwind1->ClientDataSet5->state(), DataSet::State::Edit);
    }

    // The stored row's values replace the built-in markers; the bytes are captured before start to
    // be compared after stop.
    void storedMarkersReplaceBuiltInOnes()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("SrchCodes.cds", Tables::srchCodesFields(),
            { { QVariant(), "price\">", "<", "nav\">", "</" } });
        const QByteArray before = fileBytes("SrchCodes.cds");
        Session session;
        session.start();
        QCOMPARE(Ledgerwind1->SRCHSTCK1, QString("price\">"));
        QCOMPARE(Ledgerwind1->SRCHSTCK2, QString("<"));
        QCOMPARE(Ledgerwind1->SRCHMUTFD1, QString("nav\">"));
        QCOMPARE(Ledgerwind1->SRCHMUTFD2, QString("</"));
        session.stop();
        QCOMPARE(fileBytes("SrchCodes.cds"), before); // never rewritten
    }

    // Closing the window records geometry only when Options.cds already exists. On the first run
    // the file appears only at stop, and it is empty. The second start in the same folder opens
    // that file, so closing stores 1100 × 600, and stop writes a row with nothing else set.
    void closingStoresGeometryOnlyWhenOptionsFileExists()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start(); // first run: no Options.cds yet
        Ledgerwind1->show();
        Ledgerwind1->close();
        QVERIFY(!dataFileExists("Options.cds"));
        session.stop();
        QCOMPARE(readTable("Options.cds").size(), 0); // written at the end, no row

        session.start(); // the file exists now: closing fills the geometry
        Ledgerwind1->show();
        Ledgerwind1->resize(1100, 600);
        Ledgerwind1->close();
        QCOMPARE(Ledgerwind1->WINWIDTH, 1100);
        QCOMPARE(Ledgerwind1->WINHEIGHT, 600);
        session.stop();
        const QList<QVariantList> rows = readTable("Options.cds");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][OptWidth].toInt(), 1100);
        QCOMPARE(rows[0][OptHeight].toInt(), 600);
        QVERIFY(rows[0][OptStartAccount].isNull()); // nothing else of the row was set
    }

    // The menu's Quit and the toolbar's Quit both hide the window; only the toolbar button sets
    // CANCEL_FLG.
    void quitPaths()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        w->MenuItem7Click();
        QVERIFY(!w->isVisible());
        QVERIFY(!w->CANCEL_FLG); // the menu's Quit leaves it alone
        w->show();
        w->TCloseBtn->click();
        QVERIFY(!w->isVisible());
        QVERIFY(w->CANCEL_FLG); // the stop request of a quote run
    }
};

LEDGER_TEST_MAIN(StartupTest)
#include "startup_test.moc"
