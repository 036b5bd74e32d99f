/*
 * Exercises the ledger window's add-row, save, stop, calendar, sell and delete commands and checks
 * what reaches the account, summary, purchase and history files. Each test opens a scratch work
 * directory, writes the fixture files, then opens a WindowSession on them, so every case starts
 * from the same stored state. Answers records each dialog the window raises and replies from a
 * preset list in the order the questions come. Results are read back from the files through
 * StoreFixture and compared with the window's datasets, tree and status labels, which shows that
 * what is shown and what is stored agree.
 */
#include "store/rules.h"
#include "storewindow.h"
#include "testsupport.h"
#include "window/widgets.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace FieldPos;

namespace {

const QString kMsgNoSymbol = "You cannot Save a Stock Entry without a Valid Symbol.";
const QString kMsgSellQty = "The Sell Quantity cannot be Greater than Total Quantities Purchase.";
const QString kMsgSellDate = "The Sell Date cannot be Earlier than the Purchase Date.";
const QString kAskAllHistory = "Do You want to Delete All History from the Stock History List ?";

// Account 1001: AAA (40 held, bought on 5 March 2016), and EMPTY without
// transactions; account 1002 without holdings.
void writeFixture()
{
    // Account 1002 is written with no summary or purchase rows, so it has no holdings; the
    // account-deletion test relies on that.
    StoreFixture::writeAccounts({ "1001", "1002" });
    StoreFixture::writeSummary(
        { { "1001", "AAA", "Alpha", 40, 20, 10 }, { "1001", "EMPTY", "Nothing", 5, 1, 1 } });
    // The one AAA purchase, 40 at 10, is the reference for the sale checks: it caps a sale at 40
    // and sets the earliest allowed sale date.
    StoreFixture::writePurchases({ { "1001", "AAA", "Purchase", 40, 10, QDate(2016, 3, 5) } });
}

// Keeps the rows of the given file whose value at the SumSymbol position equals symbol, in the
// order readRows returns them; an empty list when none match.
QList<QVariantList> rowsOf(const QString &file, const QString &symbol)
{
    QList<QVariantList> out;
    for (const QVariantList &row : StoreFixture::readRows(file))
        if (row.value(SumSymbol).toString() == symbol)
            out << row;
    return out;
}

// The texts of the holding nodes under the account 1001.
QStringList holdingNodes(WindowSession &w)
{
    QStringList out;
    // topLevelItem gives null for an index outside the tree, so the loop guard returns an empty
    // list when the account node is missing.
    const QTreeWidgetItem *account = w->TreeView1->topLevelItem(w->FindAccountinTree("1001"));
    for (int i = 0; account && i < account->childCount(); ++i)
        out << account->child(i)->text(0);
    return out;
}

// A row in Edit or Insert state has not been posted, which the tests read as 'left pending'.
bool editing(DataSet *table)
{
    return table->state() == DataSet::State::Edit || table->state() == DataSet::State::Insert;
}

} // namespace

// Each slot builds its own fixture and window, so the slots share no state and can run in any
// order.
class CommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void quotesSaveStoresHoldingWithSymbolAsName()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        w.showAccount("1001");
        w->FIRST_ACCOUNT = "1001";
        showTab(w, w->TabItem1);
        w->RDHIST1->setChecked(true);

        // On the Quotes tab Add opens the holding panel (Panel6, Tag 1) and starts an Insert row
        // in ClientDataSet1.
        w->TAddRowBtnClick();
        QVERIFY(!w->Panel6->isHidden());
        QCOMPARE(w->Panel6->Tag, 1);
        QCOMPARE(w->ClientDataSet1->state(), DataSet::State::Insert);
        w->ClientDataSet1->setValue(SumSymbol, "MSFT");
        w->ClientDataSet1->setValue(SumName, "Microsoft");
        w->ClientDataSet1->setValue(SumQuantity, 3.0);
        w->TSaveBtnClick();

        // An empty list means Save raised no dialog at all.
        QVERIFY(answers.asked.isEmpty());
        // After the save WKTRANSACTION is "Chart", and the history snapshot taken with it carries
        // the same type.
        QCOMPARE(w->WKTRANSACTION, QString("Chart"));
        const QVariantList row = StoreFixture::summaryRow("1001", "MSFT");
        // The stored name is the symbol, not the "Microsoft" that was typed into the row.
        QCOMPARE(row.value(SumName).toString(), QString("MSFT"));
        QCOMPARE(row.value(SumQuantity).toDouble(), 3.0);
        QCOMPARE(w->ClientDataSet1->text(SumSymbol), QString("MSFT")); // back on the saved holding
        const QList<QVariantList> snapshots = rowsOf(Tables::HistoryFile, "MSFT");
        QCOMPARE(snapshots.size(), 1);
        QCOMPARE(snapshots[0].value(HisTranType).toString(), QString("Chart"));
        QCOMPARE(snapshots[0].value(SumName).toString(), QString("MSFT"));
    }

    // The toolbar takes no focus: a value still being typed into an entry
    // panel when Save is pressed must be saved, not dropped.
    void saveTakesTheValueStillBeingTyped_data()
    {
        // Each row names the panel and the field left holding focus when Save is clicked.
        QTest::addColumn<bool>("purchase");
        QTest::newRow("holding panel, Total Quantity") << false;
        QTest::newRow("transaction panel, Price") << true;
    }
    void saveTakesTheValueStillBeingTyped()
    {
        QFETCH(bool, purchase);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        QVERIFY(w.showActive());
        w.showAccount("1001");
        w->FIRST_ACCOUNT = "1001";
        if (purchase) {
            selectHolding(w, "1001", "AAA");
            showTab(w, w->TabItem2);
        } else {
            showTab(w, w->TabItem1);
        }
        w->TAddRowBtnClick();
        // Edit6 is the transaction panel's price and Edit10 the holding panel's total quantity, as
        // the data row names say.
        QLineEdit *edit = purchase ? w->Edit6 : w->Edit10;
        // A new holding needs a symbol, or Save would stop with the no-symbol notice instead of
        // storing the row.
        if (!purchase)
            QTest::keyClicks(w->Edit8, "MSFT");
        edit->setFocus();
        // Focus reaches the widget through the event loop, so the test waits for it rather than
        // checking at once.
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, "12");
        // A real click on the toolbar button leaves the focus in the edit, so its text has not yet
        // been written to the row when Save runs.
        QTest::mouseClick(w->TSaveBtn, Qt::LeftButton);

        QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.texts().join('\n')));
        if (purchase) {
            QList<double> prices;
            for (const QVariantList &row : rowsOf(Tables::PurchasesFile, "AAA"))
                prices << row.value(PurPrice).toDouble();
            // Sorted so that the check does not depend on the file's row order: 10 is the
            // fixture's purchase, 12 the typed one.
            std::sort(prices.begin(), prices.end());
            QCOMPARE(prices, QList<double>({ 10.0, 12.0 }));
        } else {
            QCOMPARE(StoreFixture::summaryRow("1001", "MSFT").value(SumQuantity).toDouble(), 12.0);
        }
    }

    void quotesSaveWithoutSymbolKeepsRowPending()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        w.showAccount("1001");
        showTab(w, w->TabItem1);
        w->RDHIST1->setChecked(true);
        w->TAddRowBtnClick();
        w->ClientDataSet1->setValue(SumName, "No symbol");
        w->TSaveBtnClick();
        // The refusal is the only dialog, and it comes as a confirmation.
        QCOMPARE(answers.texts(), QStringList { kMsgNoSymbol });
        QCOMPARE(answers.asked[0].kind, DialogRequest::Confirmation);
        QCOMPARE(w->ClientDataSet1->state(), DataSet::State::Insert);
        // The history file may not exist yet; either no file or no rows shows that no snapshot was
        // taken.
        QVERIFY(!QFile::exists(StoreFixture::dataDir() + Tables::HistoryFile)
            || StoreFixture::readRows(Tables::HistoryFile).isEmpty());
    }

    void holdingPanelStopKeepsTypedName()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        w->FIRST_ACCOUNT = "1001";
        showTab(w, w->TabItem1);
        w->RDHIST1->setChecked(true);
        w->TAddRowBtnClick();
        w->ClientDataSet1->setValue(SumSymbol, "MSFT");
        w->ClientDataSet1->setValue(SumName, "Microsoft");
        // Unlike Save, the panel's stop button keeps the typed name "Microsoft" rather than the
        // symbol.
        w->QuoteInputExitBtnClick();
        QVERIFY(w->Panel6->isHidden());
        QCOMPARE(w->Panel6->Tag, 0);
        QCOMPARE(StoreFixture::summaryRow("1001", "MSFT").value(SumName).toString(),
            QString("Microsoft"));
        // ClientDataSet6 is read again after the stop, so the new holding can be found in it.
        QVERIFY(w->ClientDataSet6->locate("AccountNo;Symbol", { "1001", "MSFT" })); // reloaded
        // Stopping stores the holding but takes no history snapshot.
        QVERIFY(rowsOf(Tables::HistoryFile, "MSFT").isEmpty());
    }

    void purchaseSaveRecomputesAndSnapshots()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        showTab(w, w->TabItem2);
        selectHolding(w, "1001", "AAA");
        // WKTRANSACTION is set to "Chart" first so that the check after Add shows Add itself
        // switching it to "Purchase".
        w->WKTRANSACTION = "Chart";
        w->RDHIST2->setChecked(true); // no snapshot option: the Purchases tab takes one anyway

        w->TAddRowBtnClick();
        QCOMPARE(w->WKTRANSACTION, QString("Purchase"));
        QVERIFY(!w->Panel5->isHidden());
        QCOMPARE(w->Panel5->Tag, 1);
        // 20 bought at 16 on 1 April 2016, after the fixture's 40 at 10 on 5 March.
        typePurchase(w, 20.0, 16.0, QDate(2016, 4, 1));
        w->TSaveBtnClick();

        QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.texts().join('\n')));
        const QList<QVariantList> trades = rowsOf(Tables::PurchasesFile, "AAA");
        QCOMPARE(trades.size(), 2);
        // 40 at 10 and 20 at 16: 60 held for 720.
        const QVariantList holding = StoreFixture::summaryRow("1001", "AAA");
        // (40*10 + 20*16) / 60 = (400 + 320) / 60 = 12 average cost.
        QCOMPARE(holding.value(SumQuantity).toDouble(), 60.0);
        QCOMPARE(holding.value(SumAveCost).toDouble(), 12.0);
        QCOMPARE(w->ClientDataSet1->text(SumSymbol), QString("AAA"));
        const QList<QVariantList> snapshots = rowsOf(Tables::HistoryFile, "AAA");
        QCOMPARE(snapshots.size(), 1);
        QCOMPARE(snapshots[0].value(HisTranType).toString(), QString("Purchase"));
        QCOMPARE(snapshots[0].value(SumQuantity).toDouble(), 60.0);
        QCOMPARE(snapshots[0].value(SumAveCost).toDouble(), 12.0);
        // The tree and the status totals show what was saved: 60 AAA at 20
        // (cost 720) and 5 EMPTY at 1 (cost 5).
        QCOMPARE(holdingNodes(w),
            (QStringList { "AAA - Alpha - 60 x 20 = 1200", "EMPTY - Nothing - 5 x 1 = 5" }));
        // Total is 1200 + 5 = 1205 at the holdings' prices of 20 and 1.
        QCOMPARE(w->Label5->text(), QString("Total: 1,205.00"));
        // 1205 at price less 725 at cost (720 for AAA, 5 for EMPTY) gives 480.
        QCOMPARE(w->Label10->text(), QString("Cost Difference: 480.00"));
        QCOMPARE(w->ClientDataSet1->text(SumSymbol), QString("AAA")); // still the holding saved
    }

    // A holding added on the Quotes tab and bought on the Purchases tab
    // straight after: the purchase sets its quantity and average cost.
    void firstPurchaseOfAHoldingJustAdded()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        QVERIFY(w.showActive());
        // The account chosen in the tree, as a user does.
        QVERIFY(w->SelectAccountNode("1002"));
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1002"));
        showTab(w, w->TabItem1);
        w->TAddRowBtnClick();
        // The symbol goes into Edit8 and the total quantity of 100 into Edit10 before the holding
        // is saved.
        QTest::keyClicks(w->Edit8, "NEW");
        w->Edit10->setFocus();
        QTRY_VERIFY(w->Edit10->hasFocus());
        w->Edit10->selectAll();
        QTest::keyClicks(w->Edit10, "100");
        QTest::mouseClick(w->TSaveBtn, Qt::LeftButton);
        showTab(w, w->TabItem2);
        // Add on the Purchases tab puts the focus on Edit5 itself, so the test only waits for it.
        w->TAddRowBtnClick();
        // Typed field by field, as a user does, leaving each with Tab.
        QTRY_VERIFY(w->Edit5->hasFocus());
        w->Edit5->selectAll();
        QTest::keyClicks(w->Edit5, "100");
        QTest::keyClick(w->Edit5, Qt::Key_Tab);
        QTRY_VERIFY(w->Edit6->hasFocus());
        w->Edit6->selectAll();
        QTest::keyClicks(w->Edit6, "125.5");
        QTest::keyClick(w->Edit6, Qt::Key_Tab);
        QTRY_VERIFY(w->Edit7->hasFocus());
        QTest::keyClicks(w->Edit7, "12/01/2026");
        QTest::keyClick(w->Edit7, Qt::Key_Tab);
        QTest::mouseClick(w->TSaveBtn, Qt::LeftButton);

        QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.texts().join('\n')));
        QCOMPARE(rowsOf(Tables::PurchasesFile, "NEW").size(), 1);
        const QVariantList holding = StoreFixture::summaryRow("1002", "NEW");
        // The holding was typed with 100 and the purchase is 100, yet the result is 100 and not
        // 200: the quantity is recomputed from the transactions.
        QCOMPARE(holding.value(SumQuantity).toDouble(), 100.0);
        // A single purchase of 100 at 125.5 gives an average cost equal to its price.
        QCOMPARE(holding.value(SumAveCost).toDouble(), 125.5);
        QCOMPARE(w->ClientDataSet1->text(SumSymbol), QString("NEW"));
        QCOMPARE(w->ClientDataSet1->value(SumAveCost).toDouble(), 125.5);
    }

    void purchaseSaveStaysOnItsHolding()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        // EMPTY comes after AAA in account 1001, so staying on it shows that the save does not
        // jump back to the first holding.
        addRowOn(w, w->TabItem2, "1001", "EMPTY"); // not the first holding of the account
        w->ClientDataSet2->setValue(PurQuantity, 5.0);
        w->ClientDataSet2->setValue(PurPrice, 3.0);
        w->TSaveBtnClick();
        QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.texts().join('\n')));
        QCOMPARE(w->ClientDataSet1->text(SumSymbol), QString("EMPTY"));
        // EMPTY's first purchase, 5 at 3, sets its average cost to 3.
        QCOMPARE(StoreFixture::summaryRow("1001", "EMPTY").value(SumAveCost).toDouble(), 3.0);
        QCOMPARE(rowsOf(Tables::HistoryFile, "EMPTY").size(), 1);
        // ClientDataSet2 still shows only EMPTY's transactions after the save.
        QCOMPARE(symbols(w->ClientDataSet2), QStringList { "EMPTY" });
    }

    void optionsSaveTakesSnapshotThenSavesOptions()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        selectHolding(w, "1001", "AAA");
        // The snapshot on the Options tab takes its type from WKTRANSACTION, so "Split" is
        // expected in the history row.
        w->WKTRANSACTION = "Split";
        showTab(w, w->TabItem5);
        w->RDHIST1->setChecked(true);
        // Save on the Options tab takes no Add first: it snapshots the selected holding and writes
        // the options row.
        w->TSaveBtnClick();
        const QList<QVariantList> snapshots = rowsOf(Tables::HistoryFile, "AAA");
        QCOMPARE(snapshots.size(), 1);
        QCOMPARE(snapshots[0].value(HisTranType).toString(), QString("Split"));
        QCOMPARE(w->ClientDataSet5->value(OptHistSaveBtn).toBool(),
            true); // HistSaveBtn stored in the options row
        QVERIFY(w->ClientDataSet5->value(OptLastUpdated)
                    .toDateTime()
                    .isValid()); // LastUpdated of the save
    }

    void saleChecks_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QDate>("date");
        // Picked means chosen in the calendar and confirmed with OK; otherwise the display date is
        // written straight into the row.
        QTest::addColumn<bool>("picked"); // else entered into the row, as typing does
        QTest::addColumn<QString>("notice");
        // With 40 held, 50 is refused and 40 is allowed, which leaves 0.
        QTest::newRow("more than held") << 50.0 << QDate(2016, 4, 1) << true << kMsgSellQty;
        QTest::newRow("all that is held") << 40.0 << QDate(2016, 4, 1) << true << QString();
        // The same day as the 5 March purchase is allowed; the day before is refused.
        QTest::newRow("same day as the purchase") << 10.0 << QDate(2016, 3, 5) << true << QString();
        QTest::newRow("before the purchase") << 10.0 << QDate(2016, 3, 4) << true << kMsgSellDate;
        QTest::newRow("date typed, not picked") << 10.0 << QDate(2016, 4, 1) << false << QString();
        QTest::newRow("typed before the purchase")
            << 10.0 << QDate(2016, 3, 4) << false << kMsgSellDate;
    }
    void saleChecks()
    {
        QFETCH(double, quantity);
        QFETCH(QDate, date);
        QFETCH(bool, picked);
        QFETCH(QString, notice);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        showTab(w, w->TabItem2);
        selectHolding(w, "1001", "AAA");
        // The first purchase date the sale is checked against, in its stored text form, loaded
        // when the holding is selected.
        QCOMPARE(w->WKFRSTTRANDATE, QString("20160305000"));

        w->TAddRowBtnClick();
        // Sell turns the new row's transaction type to "Sell".
        w->pmnuSellClick();
        QCOMPARE(w->ClientDataSet2->text(PurTransaction), QString("Sell"));
        w->ClientDataSet2->setValue(PurQuantity, quantity);
        w->ClientDataSet2->setValue(PurPrice, 12.0);
        if (picked) {
            w->Calendar1->setSelectedDate(date);
            w->CalOKBtnClick();
        } else {
            // Writing PurTransDateDsp directly is what typing into the date field does, without
            // the calendar's OK.
            w->ClientDataSet2->setValue(PurTransDateDsp, QDateTime(date, QTime(0, 0)));
        }
        w->TSaveBtnClick();

        const QList<QVariantList> trades = rowsOf(Tables::PurchasesFile, "AAA");
        if (notice.isEmpty()) {
            QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.texts().join('\n')));
            QCOMPARE(trades.size(), 2);
            // A stored sale lowers the holding by its quantity: 40 - 10 = 30, 40 - 40 = 0.
            QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumQuantity).toDouble(),
                40.0 - quantity);
            const QList<QVariantList> snapshots = rowsOf(Tables::HistoryFile, "AAA");
            QCOMPARE(snapshots.size(), 1);
            QCOMPARE(snapshots[0].value(HisTranType).toString(), QString("Sell"));
        } else {
            QCOMPARE(answers.texts(), QStringList { notice });
            QCOMPARE(trades.size(), 1);
            // A refused sale is neither posted nor cancelled, so the row can still be corrected.
            QVERIFY(editing(w->ClientDataSet2)); // left pending
            QVERIFY(rowsOf(Tables::HistoryFile, "AAA").isEmpty());
        }
    }

    // The panels' stop buttons make Save's checks: a refused row stays
    // pending with its panel open and nothing of it reaches the files; a new
    // row nothing was typed into is dropped without a word.
    void panelStopButtonsMakeSavesChecks_data()
    {
        QTest::addColumn<bool>("holding"); // the holding panel, else the transaction panel
        // An invalid QVariant leaves the quantity untouched, which makes the row count as nothing
        // typed.
        QTest::addColumn<QVariant>("quantity"); // typed, or none
        QTest::addColumn<QDate>("date"); // of a sale
        QTest::addColumn<QString>("notice"); // "" when the row is stored or dropped
        // For the holding panel this counts all summary rows, AAA and EMPTY; for the transaction
        // panel, AAA's purchase rows.
        QTest::addColumn<int>("rowsAfter"); // AAA transactions, or holdings of 1001
        QTest::newRow("sale above the holding")
            << false << QVariant(50.0) << QDate(2017, 1, 10) << kMsgSellQty << 1;
        QTest::newRow("sale before the first purchase")
            << false << QVariant(10.0) << QDate(2016, 1, 1) << kMsgSellDate << 1;
        // 40 held less 30 sold leaves the 10 checked below; the fixture's purchase plus the sale
        // gives 2 rows.
        QTest::newRow("sale within the holding")
            << false << QVariant(30.0) << QDate(2017, 1, 10) << "" << 2;
        QTest::newRow("holding without a symbol")
            << true << QVariant(5.0) << QDate() << kMsgNoSymbol << 2;
        // The dropped row leaves the summary at its 2 fixture holdings, as does the refused row
        // without a symbol.
        QTest::newRow("new holding, nothing typed") << true << QVariant() << QDate() << "" << 2;
    }
    void panelStopButtonsMakeSavesChecks()
    {
        QFETCH(bool, holding);
        QFETCH(QVariant, quantity);
        QFETCH(QDate, date);
        QFETCH(QString, notice);
        QFETCH(int, rowsAfter);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        addRowOn(w, holding ? w->TabItem1 : w->TabItem2, "1001", "AAA");
        DataSet *table = holding ? w->ClientDataSet1 : w->ClientDataSet2;
        Panel *panel = holding ? w->Panel6 : w->Panel5;
        if (!holding) {
            w->pmnuSellClick();
            // The sale date is written before the quantity, so it is in place when the stop button
            // runs the checks.
            w->ClientDataSet2->setValue(PurTransDateDsp, QDateTime(date, QTime(0, 0)));
        }
        if (quantity.isValid())
            table->setValue(holding ? int(SumQuantity) : int(PurQuantity), quantity);
        // CanPurBtnClick is the transaction panel's stop button and QuoteInputExitBtnClick the
        // holding panel's.
        holding ? w->QuoteInputExitBtnClick() : w->CanPurBtnClick();

        QCOMPARE(answers.texts(), notice.isEmpty() ? QStringList() : QStringList { notice });
        // A notice means the row stays pending and the panel stays open with Tag 1; no notice
        // means it was closed with Tag 0.
        QCOMPARE(editing(table), !notice.isEmpty());
        QCOMPARE(panel->isHidden(), notice.isEmpty());
        QCOMPARE(panel->Tag, notice.isEmpty() ? 0 : 1);
        if (holding) {
            QCOMPARE(StoreFixture::readRows(Tables::SummaryFile).size(), rowsAfter);
            return;
        }
        QCOMPARE(rowsOf(Tables::PurchasesFile, "AAA").size(), rowsAfter);
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumQuantity).toDouble(),
            notice.isEmpty() ? 10.0 : 40.0);
        // Unlike Save on the Purchases tab, the stop button takes no snapshot even when it stores
        // the sale.
        QVERIFY(rowsOf(Tables::HistoryFile, "AAA").isEmpty()); // no snapshot either way
    }

    // A sale whose date was typed is checked against the first purchase by
    // that date, as one picked in the calendar.
    void saleWithTypedDateIsTakenBySave()
    {
        TestSupport::ScopedWorkDir dir;
        StoreFixture::writeAccounts({ "1001" });
        // The holding's two purchases fall on 5 March and 15 June 2016; a sale dated 10 January
        // 2017 comes after both.
        StoreFixture::writeSummary({ { "1001", "IBM", "IBM", 33.3333, 20, 10 } });
        StoreFixture::writePurchases({ { "1001", "IBM", "Purchase", 20, 10, QDate(2016, 3, 5) },
            { "1001", "IBM", "Purchase", 13.3333, 10, QDate(2016, 6, 15) } });
        WindowSession w;
        Answers answers;
        addRowOn(w, w->TabItem2, "1001", "IBM");
        w->pmnuSellClick();
        for (auto [edit, text] :
            { std::pair<QLineEdit *, QString> { w->Edit5, "30" }, { w->Edit7, "2017-01-10" } }) {
            edit->setText(text);
            // Emitting editingFinished stands in for leaving the field, which is when a typed
            // value is written to the row.
            emit edit->editingFinished();
        }
        w->TSaveBtnClick();
        QCOMPARE(answers.texts(), QStringList());
        const QList<QVariantList> trades = rowsOf(Tables::PurchasesFile, "IBM");
        QCOMPARE(trades.size(), 3);
        // The typed date reaches the purchase file in its stored text form.
        QCOMPARE(trades.last().value(PurTransactionDate).toString(), QString("20170110000"));
        // A sale is stored with a negative quantity: selling 30 gives -30.
        QCOMPARE(trades.last().value(PurQuantity).toDouble(), -30.0);
    }

    void calendarWritesDateWithoutPosting()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        showTab(w, w->TabItem2);
        selectHolding(w, "1001", "AAA");
        // Showing Panel3 with Tag 1 puts the window in the state of an open calendar before OK is
        // pressed.
        w->Panel3->show();
        w->Panel3->Tag = 1;
        w->Calendar1->setSelectedDate(QDate(2016, 12, 25));
        w->CalOKBtnClick();
        // OK puts the current transaction into Edit rather than posting it.
        QCOMPARE(w->ClientDataSet2->state(), DataSet::State::Edit); // the current transaction
        QCOMPARE(w->ClientDataSet2->value(PurTransDateDsp).toDateTime(),
            QDateTime(QDate(2016, 12, 25), QTime(0, 0)));
        // Both the displayed date and the stored text date are written to the row.
        QCOMPARE(w->ClientDataSet2->text(PurTransactionDate), QString("20161225000"));
        QVERIFY(w->Panel3->isHidden());
        QCOMPARE(w->Panel3->Tag, 0);
        // The file still holds the fixture's date, because the row was never posted.
        QCOMPARE(rowsOf(Tables::PurchasesFile, "AAA")[0].value(PurTransactionDate).toString(),
            QString("20160305000"));
    }

    void sellFromMenuStartsRowWhenNoneShown()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        showTab(w, w->TabItem2);
        selectHolding(w, "1001", "EMPTY");
        // EMPTY has no transactions, so there is no row for Sell to change.
        QCOMPARE(w->ClientDataSet2->recordCount(), 0);
        w->pmnuSellClick();
        // With no row shown, Sell starts a new Insert row for the selected holding and sets
        // WKTRANSACTION to "Sell".
        QCOMPARE(w->ClientDataSet2->state(), DataSet::State::Insert);
        QCOMPARE(w->ClientDataSet2->text(PurTransaction), QString("Sell"));
        QCOMPARE(w->ClientDataSet2->text(PurSymbol), QString("EMPTY"));
        QCOMPARE(w->WKTRANSACTION, QString("Sell"));
    }

    void addRowElsewhereDoesNothing()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        selectHolding(w, "1001", "AAA");
        // Add only starts a row on the Quotes and Purchases tabs; on these three tabs neither
        // dataset enters Edit or Insert.
        for (QWidget *page : { w->TabItem3, w->TabItem4, w->TabItem5 }) {
            showTab(w, page);
            w->TAddRowBtnClick();
            QVERIFY(!editing(w->ClientDataSet1));
            QVERIFY(!editing(w->ClientDataSet2));
        }
    }

    void deleteHolding_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void deleteHolding()
    {
        QFETCH(bool, ok);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // One preset reply: OK accepts the deletion question, Cancel refuses it.
        Answers answers { { ok } };
        showTab(w, w->TabItem1);
        selectHolding(w, "1001", "AAA");
        w->TDelBtnClick();
        QCOMPARE(answers.texts(),
            QStringList { "Do You want to Delete: AAA - Alpha from the Stock List ?" });
        // After Cancel the holding can still be found; after OK it is gone from the view.
        QCOMPARE(w->ClientDataSet1->locate("AccountNo;Symbol", { "1001", "AAA" }), !ok);
        if (ok) { // the tree and the totals leave the holding out
            QCOMPARE(holdingNodes(w), QStringList { "EMPTY - Nothing - 5 x 1 = 5" });
            QCOMPARE(w->Label5->text(), QString("Total: 5.00"));
        }
        w->ClientDataSet1->close(); // the deletion reaches the file when the view is closed
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").isEmpty(), ok);
        // Deleting a holding leaves its purchase rows in the file.
        QCOMPARE(rowsOf(Tables::PurchasesFile, "AAA").size(), 1); // its transactions stay
    }

    void deleteOnEmptyQuotesListDeletesAccount()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers { { true } };
        showTab(w, w->TabItem1);
        // Account 1002 has no holdings, so the Quotes list is empty and Delete asks about the
        // account itself.
        w.showAccount("1002");
        w->TDelBtnClick();
        QCOMPARE(answers.texts(), QStringList { "Do You want to Delete: 1002 ? " });
        for (const QVariantList &row : StoreFixture::readRows(Tables::AccountsFile))
            QVERIFY(row.value(AccAccountNo).toString() != "1002");
    }

    void deleteTransactionRecomputes()
    {
        TestSupport::ScopedWorkDir dir;
        StoreFixture::writeAccounts({ "1001" });
        StoreFixture::writeSummary({ { "1001", "AAA", "Alpha", 150, 20, 12 } });
        // 100 at 10 and 50 at 16 give 150 at an average cost of (1000 + 800) / 150 = 12.
        StoreFixture::writePurchases({ { "1001", "AAA", "Purchase", 100, 10, QDate(2016, 3, 5) },
            { "1001", "AAA", "Purchase", 50, 16, QDate(2016, 3, 6) } });
        WindowSession w;
        Answers answers { { true } };
        showTab(w, w->TabItem2);
        selectHolding(w, "1001", "AAA");
        // The last transaction, 50 at 16, is the one deleted.
        w->ClientDataSet2->last();
        w->TDelBtnClick();
        QCOMPARE(answers.texts(),
            QStringList { "Do You want to Delete: AAA - AAA Inc from the Stock Purchase List ?" });
        const QVariantList holding = StoreFixture::summaryRow("1001", "AAA");
        QCOMPARE(holding.value(SumQuantity).toDouble(), 100.0);
        // Only the 100 at 10 remains, so the quantity is 100 and the average cost 10.
        QCOMPARE(holding.value(SumAveCost).toDouble(), 10.0);
        w->ClientDataSet2->close();
        // As with holdings, the purchase row leaves the file only when the view is closed.
        QCOMPARE(rowsOf(Tables::PurchasesFile, "AAA").size(), 1);
    }

    void deleteWithoutQuestionReportsError()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers { { true } };
        showTab(w, w->TabItem2);
        // With no transaction shown, Delete has no row to ask about and shows a message instead.
        selectHolding(w, "1001", "EMPTY"); // no transactions shown
        w->TDelBtnClick();
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(answers.asked[0].kind, DialogRequest::Message);
        // The holding keeps its fixture quantity of 5, so nothing was deleted.
        QCOMPARE(StoreFixture::summaryRow("1001", "EMPTY").value(SumQuantity).toDouble(), 5.0);
    }

    void deleteOneHistoryRow()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        selectHolding(w, "1001", "AAA");
        w->WKTRANSACTION = "Chart";
        // Two snapshots of AAA, so one can be deleted and one left.
        w->AddStockToHistory();
        w->AddStockToHistory();
        QCOMPARE(rowsOf(Tables::HistoryFile, "AAA").size(), 2);
        showTab(w, w->TabItem4);
        // The history view is narrowed to AAA of account 1001 before Delete runs on it.
        w->ClientDataSet3->setFilter(Tables::holdingFilter("1001", "AAA"));
        Answers answers { { false, true } }; // not all history; this row: OK
        w->TDelBtnClick();
        QCOMPARE(answers.texts(),
            QStringList({ kAskAllHistory,
                "Do You want to Delete: AAA - Alpha from the Stock History List ?" }));
        // The first question, about all history, is a yes/no warning; answering no moves on to the
        // current row.
        QCOMPARE(answers.asked[0].kind, DialogRequest::WarningYesNo);
        // One of the two snapshots is left in the view and, after closing, in the file.
        QCOMPARE(w->ClientDataSet3->recordCount(), 1);
        w->ClientDataSet3->close();
        QCOMPARE(rowsOf(Tables::HistoryFile, "AAA").size(), 1);
    }

    void deleteAllHistoryEndsProgram()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        selectHolding(w, "1001", "AAA");
        w->AddStockToHistory();
        const QString historyFile = StoreFixture::dataDir() + Tables::HistoryFile;
        QVERIFY(QFile::exists(historyFile));
        // The window is shown so that the final check proves Delete closed it.
        w->show();
        showTab(w, w->TabItem4);
        // Yes to deleting all history, then the closing message is acknowledged.
        Answers answers { { true, true } };
        w->TDelBtnClick();
        QCOMPARE(answers.texts(),
            QStringList({ kAskAllHistory, "Program closing due to lack of demand." }));
        QCOMPARE(answers.asked[1].kind, DialogRequest::Message);
        // Deleting all history removes the file, closes ClientDataSet3 and hides the window.
        QVERIFY(!QFile::exists(historyFile));
        QVERIFY(!w->ClientDataSet3->isActive());
        QVERIFY(!w->isVisible());
    }
};

LEDGER_TEST_MAIN(CommandsTest)
#include "commands_test.moc"
