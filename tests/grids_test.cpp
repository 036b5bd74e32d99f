/*
 * Drives the program's windows through a WindowSession on a work folder that writeFixture fills.
 * The tests check how the five grids are set up and how selections, sort commands and the Up and
 * Down buttons move the data sets behind them. Each test makes its own ScopedWorkDir and writes
 * the fixture before it makes the session, so the session starts on those files. A selection is
 * judged by what it leaves behind: the filters of ClientDataSet2 and ClientDataSet3, the
 * FOCUSEDCONTROL, WKFRSTTRANDATE, GRPHACCNT and GRPHSYMBL fields, and the label texts.
 */
#include "gridfixture.h"
#include "platform/datalink/gridlink.h"
#include "testsupport.h"
#include "window/gridview.h"
#include "windowsession.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using GridFixture::Row;

namespace {

// Last Updated stamp at 10:00 on day d of March 2020. AAA, BBB and CCC get days 3, 2 and 1, so the
// Purchase Date sort puts them in the order CCC, BBB, AAA.
QDateTime day(int d)
{
    return QDateTime(QDate(2020, 3, d), QTime(10, 0));
}

// Account 1001 holds three rows that come out in a different order for each
// of the six sort commands; account 1002 holds IBM, a symbol with an
// apostrophe and a holding without transactions.
void writeFixture()
{
    StoreFixture::writeAccounts({ "1001", "1002" });
    // Fields in order: account, symbol, name, quantity, price, extension, ave cost, difference,
    // updated. For account 1001 the prices are 2, 1, 3, the extensions 20, 30, 10 and the ave
    // costs 3, 1, 2, so each sort in sortCommands_data gives its own order. For example, Sort by
    // Amount gives CCC (10), AAA (20), BBB (30).
    GridFixture::writeSummary({
        { "1001", "AAA", "Alpha", 1, 2, 20, 3, 0, day(3) },
        { "1001", "BBB", "Gamma", 1, 1, 30, 1, 0, day(2) },
        { "1001", "CCC", "Beta", 1, 3, 10, 2, 0, day(1) },
        { "1002", "IBM", "International Business Machines", 100, 12.5, 1250, 12, 50, day(4) },
        { "1002", "NOTX", "No Trades", 5, 2, 10, 2, 0, day(5) },
        { "1002", "O'N", "O'Neil Corp", 10, 1, 10, 1, 0, day(6) },
    });
    // IBM's 2020 purchase is written before its 2019 one, so the expected first transaction date
    // 2019-05-01 can't come just from taking the first row written. NOTX has no purchases on
    // purpose.
    StoreFixture::writePurchases({
        { "1001", "AAA", "Purchase", 1, 3, QDate(2018, 1, 1) },
        { "1002", "IBM", "Purchase", 60, 12, QDate(2020, 3, 1) },
        { "1002", "IBM", "Purchase", 40, 12, QDate(2019, 5, 1) },
        { "1002", "O'N", "Purchase", 10, 1, QDate(2021, 1, 1) },
    });
    // One history row for AAA and two for IBM. These are the record counts 1 and 2 that the
    // history grid selections expect.
    GridFixture::writeHistory({
        { "1001", "AAA", "Alpha", 1, 2, 20, 3, 0, {} },
        { "1002", "IBM", "International Business Machines", 100, 12.5, 1250, 12, 50, {} },
        { "1002", "IBM", "International Business Machines", 100, 12, 1200, 12, 0, {} },
    });
}

// Caption that the grid's header shows for a column after the set-up has run.
QString headerText(QTableView *grid, int column)
{
    return GridHeader::of(grid)->sectionText(column);
}

} // namespace

class GridsTest : public QObject
{
    Q_OBJECT
private slots:
    // The widths checked here match GridSetupTest's table: 160 for the wider Name column, 70 for
    // the narrow Quantity column and 180 for Last Updated.
    void columnSetupsAfterStartup()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // Quotes grid: nine visible columns under the set-up's captions.
        QStringList shown;
        // Collects the captions of visible columns only, so the hidden ID and account columns
        // don't appear in the list.
        for (int c = 0; c < w->StringGrid1->model()->columnCount(); ++c)
            if (!w->StringGrid1->isColumnHidden(c))
                shown << headerText(w->StringGrid1, c);
        QCOMPARE(shown,
            QStringList({ "Symbol", "Name", "Quantity", "Price", "Extension", "Ave Cost",
                "Difference", "Percent", "Last Updated" }));
        QCOMPARE(w->StringGrid1->columnWidth(4), 160);
        QCOMPARE(w->StringGrid1->columnWidth(5), 70);
        QCOMPARE(w->StringGrid1->columnWidth(11), 180);
        // Transactions grid: the date key under "Last Updated", the time stamp hidden.
        QCOMPARE(headerText(w->StringGrid2, 10), QString("Last Updated"));
        QCOMPARE(headerText(w->StringGrid2, 8), QString("Trans Date"));
        QVERIFY(w->StringGrid2->isColumnHidden(11));
        QVERIFY(!w->StringGrid2->isColumnHidden(10));
        // The other four grids all hide their first three columns.
        for (QTableView *grid : { w->StringGrid2, w->StringGrid3, w->StringGrid4, w->StringGrid5 })
            for (int c = 0; c < 3; ++c)
                QVERIFY2(grid->isColumnHidden(c), qPrintable(grid->objectName()));
        QCOMPARE(headerText(w->StringGrid3, 11), QString("LastUpdated"));
        QCOMPARE(w->StringGrid5->columnWidth(11), 125);
    }

    // In the transactions grid, only column 9 is marked for the quotes menu (see GridSetupTest).
    // Right-clicking it opens PopupMenu2, while another column, here 5, opens PopupMenu3.
    void transactionTypeColumnOpensQuotesMenu()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        QTableView *grid = w->StringGrid2;
        // Widens the grid so that columns 5 and 9 lie inside the viewport; otherwise
        // columnViewportPosition could point outside the visible area.
        grid->resize(1400, 300);
        const auto rightClick = [grid](int column) {
            // 5 pixels into the column and into the first row, given in viewport coordinates.
            const QPoint at(grid->columnViewportPosition(column) + 5, 5);
            QContextMenuEvent event(
                QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
            // sendEvent delivers the event at once, so the menu is already shown when the next
            // line checks it.
            QApplication::sendEvent(grid->viewport(), &event);
        };
        rightClick(9);
        QVERIFY(w->PopupMenu2->isVisible());
        QVERIFY(!w->PopupMenu3->isVisible());
        w->PopupMenu2->hide();
        rightClick(5);
        QVERIFY(w->PopupMenu3->isVisible());
        QVERIFY(!w->PopupMenu2->isVisible());
        w->PopupMenu3->hide();
    }

    // Turning the grid link off and on must apply the set-up again: the hidden column 11 and grid
    // 2's width of 125 are checked after the switch.
    void setupSurvivesLinkSwitchedOffAndOn()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w->LinkGridToDataSource2->setActive(false);
        w->LinkGridToDataSource2->setActive(true);
        QVERIFY(w->StringGrid2->isColumnHidden(11));
        QCOMPARE(w->StringGrid2->columnWidth(9), 125);
    }

    void quotesSelectionFiltersAndLabels()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1002");
        // Focus is set elsewhere first, so the check below shows that the selection itself moved
        // it to StringGrid1.
        w->FOCUSEDCONTROL = "TreeView1";
        selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "IBM"));

        QCOMPARE(w->FOCUSEDCONTROL, QString("StringGrid1"));
        QCOMPARE(w->ClientDataSet2->filter(), QString("[AccountNo] = '1002' AND [Symbol] = 'IBM'"));
        // Two rows: both IBM purchases pass the account-and-symbol filter.
        QCOMPARE(w->ClientDataSet2->recordCount(), 2);
        QCOMPARE(w->WKFRSTTRANDATE, StoreFixture::dateKey(QDate(2019, 5, 1)));
        QCOMPARE(w->GRPHSYMBL, QString("IBM"));
        QCOMPARE(w->Label5->text(), QString("IBM - International Business Machines"));
        // Label10 shows quantity x price = extension (100 x 12.5 = 1,250). Label11 shows extension
        // - quantity x ave cost = difference (1,250 - 100 x 12 = 50).
        QCOMPARE(w->Label10->text(), QString("100 x 12.5 = 1,250"));
        QCOMPARE(w->Label11->text(), QString("1,250 - 100 x 12 = 50"));
        QVERIFY(!w->Label5->isHidden() && !w->Label10->isHidden() && !w->Label11->isHidden());

        // An apostrophe in the symbol is doubled in the filter.
        selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "O'N"));
        QCOMPARE(
            w->ClientDataSet2->filter(), QString("[AccountNo] = '1002' AND [Symbol] = 'O''N'"));
        QCOMPARE(w->ClientDataSet2->recordCount(), 1);
        QCOMPARE(w->WKFRSTTRANDATE, StoreFixture::dateKey(QDate(2021, 1, 1)));
    }

    // A holding without transactions leaves the transactions view empty; the
    // next selection still follows the holding selected.
    void quotesSelectionAfterHoldingWithoutTransactions()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1002");
        selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "O'N"));
        // O'N is selected first so that WKFRSTTRANDATE holds 2021-01-01 before NOTX, which has no
        // transactions and must leave it unchanged.
        selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "NOTX"));
        // No first transaction: the date key stays the previous one.
        QCOMPARE(w->ClientDataSet2->recordCount(), 0);
        QCOMPARE(w->WKFRSTTRANDATE, StoreFixture::dateKey(QDate(2021, 1, 1)));
        QCOMPARE(w->GRPHSYMBL, QString("NOTX"));
        QCOMPARE(w->Label5->text(), QString("NOTX - No Trades"));

        // Focus is put on the transactions grid so the next check shows that a Quotes grid
        // selection takes it back.
        w->FOCUSEDCONTROL = "StringGrid2";
        selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "IBM"));
        QCOMPARE(w->FOCUSEDCONTROL, QString("StringGrid1"));
        QCOMPARE(w->ClientDataSet2->filter(), QString("[AccountNo] = '1002' AND [Symbol] = 'IBM'"));
        QCOMPARE(w->WKFRSTTRANDATE, StoreFixture::dateKey(QDate(2019, 5, 1)));
        QCOMPARE(w->GRPHSYMBL, QString("IBM"));
        QCOMPARE(w->Label5->text(), QString("IBM - International Business Machines"));
        QCOMPARE(w->Label10->text(), QString("100 x 12.5 = 1,250"));

        // The Purchases tab's summary grid filters too.
        selectCell(w->StringGrid4, gridRowOf(w->StringGrid4, "O'N"));
        QCOMPARE(
            w->ClientDataSet2->filter(), QString("[AccountNo] = '1002' AND [Symbol] = 'O''N'"));
        QCOMPARE(w->WKFRSTTRANDATE, StoreFixture::dateKey(QDate(2021, 1, 1)));
    }

    // Two states in which the selection handlers must do nothing: FIRSTTIME_FLG set while start-up
    // loads, and TQuoteBtn disabled while a quote run is in progress.
    void handlersInert_data()
    {
        QTest::addColumn<bool>("starting");
        QTest::newRow("start-up loading") << true;
        QTest::newRow("quote run") << false;
    }
    void handlersInert()
    {
        QFETCH(bool, starting);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1002");
        // With the filter cleared, StringGrid5 also lists account 1001's AAA, which the loop below
        // selects.
        w->ClientDataSet6->setFilter(QString());
        const QString transactions = w->ClientDataSet2->filter();
        const QString history = w->ClientDataSet3->filter();
        w->FOCUSEDCONTROL = "TreeView1";
        // Marker values, so that any write by a handler shows up as a changed value.
        w->WKFRSTTRANDATE = "untouched";
        w->GRPHACCNT = w->GRPHSYMBL = "untouched";
        if (starting)
            w->FIRSTTIME_FLG = true;
        else
            w->TQuoteBtn->setEnabled(false); // a quote run in progress

        const QString label = w->Label5->text();
        selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "IBM"));
        QCOMPARE(w->FOCUSEDCONTROL, QString("TreeView1"));
        QCOMPARE(w->GRPHSYMBL, QString("untouched"));
        QCOMPARE(w->Label5->text(), label);
        // During a quote run only the Quotes grid is silenced, so the other grids aren't checked
        // in that case.
        if (!starting)
            return; // the quote run silences the Quotes grid only
        QCOMPARE(w->ClientDataSet2->filter(), transactions);
        selectCell(w->StringGrid2, 0);
        selectCell(w->StringGrid4, gridRowOf(w->StringGrid4, "O'N"));
        selectCell(w->StringGrid5, gridRowOf(w->StringGrid5, "AAA"));
        selectCell(w->StringGrid3, 0);
        QCOMPARE(w->FOCUSEDCONTROL, QString("TreeView1"));
        QCOMPARE(w->ClientDataSet2->filter(), transactions);
        QCOMPARE(w->ClientDataSet3->filter(), history);
        QCOMPARE(w->WKFRSTTRANDATE, QString("untouched"));
        QCOMPARE(w->GRPHACCNT, QString("untouched"));
        QCOMPARE(w->GRPHSYMBL, QString("untouched"));
    }

    void transactionsGridOnlyFocuses()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1002");
        selectCell(w->StringGrid1, gridRowOf(w->StringGrid1, "IBM"));
        const QString filter = w->ClientDataSet2->filter();
        // A selection in the transactions grid moves the focus only; the filter set by the IBM
        // selection stays as it was.
        selectCell(w->StringGrid2, 1);
        QCOMPARE(w->FOCUSEDCONTROL, QString("StringGrid2"));
        QCOMPARE(w->ClientDataSet2->filter(), filter);
    }

    void historySummarySelectionNamesAnyAccount()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1002");
        // Clearing the filter lets the history summary grid show holdings of every account, while
        // the tree still shows 1002.
        w->ClientDataSet6->setFilter(QString()); // all accounts shown
        selectCell(w->StringGrid5, gridRowOf(w->StringGrid5, "AAA"));
        // The account comes from the selected row (1001), not from the account shown (1002).
        QCOMPARE(w->GRPHACCNT, QString("1001"));
        QCOMPARE(w->GRPHSYMBL, QString("AAA"));
        QCOMPARE(w->ClientDataSet3->filter(), QString("[AccountNo] = '1001' AND [Symbol] = 'AAA'"));
        QCOMPARE(w->ClientDataSet3->recordCount(), 1);
        selectCell(w->StringGrid5, gridRowOf(w->StringGrid5, "IBM"));
        QCOMPARE(w->GRPHACCNT, QString("1002"));
        QCOMPARE(w->ClientDataSet3->recordCount(), 2);
    }

    void historyGridSelectionFollowsSummaryHolding()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1002");
        w->ClientDataSet6->setFilter(QString());
        selectCell(w->StringGrid5, gridRowOf(w->StringGrid5, "AAA"));
        // Builds a mismatched state: the per-account view on IBM of 1002, while the transactions
        // filter names AAA of 1001.
        w->ClientDataSet1->locate("Symbol", { "IBM" });
        w->ClientDataSet2->setFilter(Tables::holdingFilter("1001", "AAA"));
        // The transactions follow the per-account view's holding, not the history row.
        selectCell(w->StringGrid3, 0);
        QCOMPARE(w->ClientDataSet2->filter(), QString("[AccountNo] = '1002' AND [Symbol] = 'IBM'"));
        QCOMPARE(w->WKFRSTTRANDATE, StoreFixture::dateKey(QDate(2019, 5, 1)));
    }

    void sortCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Sort by Symbol") << 0 << QStringList { "AAA", "BBB", "CCC" };
        QTest::newRow("Sort by Name") << 1 << QStringList { "AAA", "CCC", "BBB" };
        QTest::newRow("Sort by Price") << 2 << QStringList { "BBB", "AAA", "CCC" };
        QTest::newRow("Sort by Ave. Cost") << 3 << QStringList { "BBB", "CCC", "AAA" };
        QTest::newRow("Sort by Amount") << 4 << QStringList { "CCC", "AAA", "BBB" };
        QTest::newRow("Sort by Purchase Date") << 5 << QStringList { "CCC", "BBB", "AAA" };
    }
    void sortCommands()
    {
        QFETCH(int, command);
        QFETCH(QStringList, order);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        // In the same order as the command column of sortCommands_data, so the command index picks
        // the action.
        const QList<QAction *> items { w->pmnuSymbol, w->pmnuSortName, w->pmnuSortPrice,
            w->pmnuSortCost, w->pmnuSortAmt, w->pmnuprchDate };
        // From name order first, so the symbol command has something to undo.
        w->pmnuSortName->trigger();
        items[command]->trigger();
        // The action's text must equal the data tag, which ties each index to its menu caption.
        QCOMPARE(items[command]->text(), QString(QTest::currentDataTag()));
        QCOMPARE(symbols(w->ClientDataSet1), order);
        QCOMPARE(w->ClientDataSet1->filter(), QString("[AccountNo] = '1001'"));
        QVERIFY(w->StringGrid1->isColumnHidden(0));
        // Only the per-account view is re-sorted.
        QCOMPARE(w->ClientDataSet6->indexFieldNames(), QString("AccountNo;Symbol"));
    }

    void sortKeepsPendingChanges()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        w->ClientDataSet1->locate("Symbol", { "CCC" });
        // Renames CCC to "Aardvark", so the name sort puts it first, ahead of Alpha (AAA) and
        // Gamma (BBB).
        w->ClientDataSet1->edit();
        w->ClientDataSet1->setValue(FieldPos::SumName, "Aardvark");
        w->ClientDataSet1->post();
        w->pmnuSortName->trigger();
        QCOMPARE(symbols(w->ClientDataSet1), QStringList({ "CCC", "AAA", "BBB" }));
        // After the sort, the stored summary row still has the edited name, so re-sorting didn't
        // drop the posted change.
        QCOMPARE(StoreFixture::summaryRow("1001", "CCC").value(FieldPos::SumName).toString(),
            QString("Aardvark"));
    }

    void sortButtonCycles()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        // Starts from a price order. The button then goes to name, then to symbol, then back to
        // name, as SortOrder::sortButtonNext gives.
        w->pmnuSortPrice->trigger();
        const QStringList byName { "AAA", "CCC", "BBB" }, bySymbol { "AAA", "BBB", "CCC" };
        w->TSortBtn->click();
        QCOMPARE(symbols(w->ClientDataSet1), byName);
        QCOMPARE(w->ClientDataSet6->indexFieldNames(), QString("AccountNo;Name"));
        w->TSortBtn->click();
        QCOMPARE(symbols(w->ClientDataSet1), bySymbol);
        QCOMPARE(w->ClientDataSet6->indexFieldNames(), QString("AccountNo;Symbol"));
        w->TSortBtn->click();
        QCOMPARE(symbols(w->ClientDataSet1), byName);
        // Re-sorting keeps StringGrid5's hidden column 2 hidden.
        QVERIFY(w->StringGrid5->isColumnHidden(2));
    }

    void upAndDown()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        w->ClientDataSet1->first();
        // Up on the first row stays at record 0.
        w->TUpBtn->click();
        QCOMPARE(w->ClientDataSet1->recNo(), 0);
        w->TDwnBtn->click();
        QCOMPARE(w->ClientDataSet1->recNo(), 1);
        // Both grids on the per-account view follow it.
        QCOMPARE(w->StringGrid1->currentIndex().row(), 1);
        QCOMPARE(w->StringGrid4->currentIndex().row(), 1);
        w->TDwnBtn->click();
        // Two Downs from record 1 stop at 2, the last of the three rows of account 1001.
        w->TDwnBtn->click();
        QCOMPARE(w->ClientDataSet1->recNo(), 2);
        w->TUpBtn->click();
        QCOMPARE(w->ClientDataSet1->recNo(), 1);
        // Selecting in the grid moves the view the other way.
        selectCell(w->StringGrid4, 2);
        QCOMPARE(w->ClientDataSet1->recNo(), 2);
        QCOMPARE(w->StringGrid1->currentIndex().row(), 2);
    }

    // Every grid shows its current row selected, with the current cell in a
    // column it shows, after start-up and as Up and Down move the holdings.
    void currentRowShownInEveryGrid_data()
    {
        QTest::addColumn<QString>("grid");
        for (const char *name :
            { "StringGrid1", "StringGrid2", "StringGrid3", "StringGrid4", "StringGrid5" })
            QTest::newRow(name) << QString(name);
    }
    void currentRowShownInEveryGrid()
    {
        QFETCH(QString, grid);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        auto *view = w->findChild<QTableView *>(grid);
        // Checks four things for a row: the current index is on that row, it sits in a visible
        // column, the row is selected, and the grid selects whole rows.
        auto shownSelected = [view](int row) {
            const QModelIndex current = view->currentIndex();
            QVERIFY2(current.isValid() && current.row() == row,
                qPrintable(QString("current row %1, expected %2").arg(current.row()).arg(row)));
            QVERIFY2(!view->isColumnHidden(current.column()),
                qPrintable(QString("current cell in hidden column %1").arg(current.column())));
            QVERIFY(view->selectionModel()->isRowSelected(row, {}));
            QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        };
        shownSelected(0);
        // Only StringGrid1 and StringGrid4 show the per-account view that Up and Down move.
        if (grid != "StringGrid1" && grid != "StringGrid4")
            return; // Up and Down move the per-account view only
        w.showAccount("1001");
        w->TDwnBtn->click();
        shownSelected(1);
        w->TDwnBtn->click();
        shownSelected(2);
        w->TUpBtn->click();
        shownSelected(1);
    }
};

LEDGER_TEST_MAIN(GridsTest)
#include "grids_test.moc"
