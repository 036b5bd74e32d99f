/*
 * Checks the store window's average-cost recomputation and account totals against summary,
 * purchase and account files written into a scratch work directory. Each test writes its fixture
 * files, opens a WindowSession, selects a holding or account, calls a window method and then reads
 * the files back through StoreFixture, so the assertions cover what was saved and not only what
 * the window shows. Trade rows hold account, symbol, type, quantity, price and date. The expected
 * average costs match sales consuming the oldest purchases first. Totals are checked both in the
 * labels and in the accounts file.
 */
#include "store/rules.h"
#include "storewindow.h"
#include "testsupport.h"

#include <QLabel>

using namespace FieldPos;
using StoreFixture::Trade;
using Trades = QList<Trade>;
// Registers the trade list with the meta-type system so it can serve as a QTest data column and be
// read with QFETCH.
Q_DECLARE_METATYPE(Trades)

namespace {

// A purchase of q at price p for account 1001, symbol AAA, on the given day of January 2016.
Trade buy(double q, double p, int day = 1)
{
    return { "1001", "AAA", "Purchase", q, p, QDate(2016, 1, day) };
}
// Sales carry price 0, and the tests pass negative quantities.
Trade sell(double q, int day = 20)
{
    return { "1001", "AAA", "Sell", q, 0, QDate(2016, 1, day) };
}
Trade split(double q, int day = 10)
{
    return { "1001", "AAA", "Split", q, 0, QDate(2016, 1, day) };
}

// Account 1001 holding AAA at price 20 (quantity 1, average 5 until recomputed).
void writeHolding(const Trades &trades)
{
    StoreFixture::writeAccounts({ "1001" });
    // The ZZZ row is a second holding of the same account, which no AAA recomputation may touch.
    StoreFixture::writeSummary(
        { { "1001", "AAA", "Alpha", 1, 20, 5 }, { "1001", "ZZZ", "Zulu", 2, 3, 1 } });
    StoreFixture::writePurchases(trades);
}

} // namespace

class AveCostWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void holdingRowRewrittenAndSaved_data()
    {
        QTest::addColumn<Trades>("trades");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("aveCost");
        // Percent is (extension - cost) / cost * 100, with the extension taken at the fixture
        // price 20. In the first row, 100 bought at 10 and 50 at 16, less 30 sold from the oldest,
        // leave 70 at 10 plus 50 at 16. That is 1500 for 120, an average of 12.5, an extension of
        // 2400 and 60 percent.
        QTest::addColumn<double>("percent");
        // PercentDiff of the fixture row is -1 and stays when no cost base is left.
        QTest::newRow("sale from the first of two") << Trades { buy(100, 10), buy(50, 16, 2),
            sell(-30) } << 120.0 << 12.5 << (2400.0 - 1500) / 1500 * 100;
        // The sale of 120 uses all 100 of the first purchase and 20 of the second, leaving 30 at
        // 16 and 40 at 20: a cost of 1280 for 70, against an extension of 1400.
        QTest::newRow("sale larger than its purchase")
            << Trades { buy(100, 10), buy(50, 16, 2), buy(40, 20, 3), sell(-120) } << 70.0
            << 1280.0 / 70 << (1400.0 - 1280) / 1280 * 100;
        QTest::newRow("everything sold")
            << Trades { buy(100, 10), sell(-100) } << 0.0 << 0.0 << -1.0;
        // A sale without any purchase leaves the negative quantity and no average.
        QTest::newRow("sale only") << Trades { sell(-50) } << -50.0 << 0.0 << -1.0;
        // Splits alone add no quantity.
        QTest::newRow("split only") << Trades { split(100), split(50, 11) } << 0.0 << 0.0 << -1.0;
        // 300 purchases of 10 at 1..300, 200 sales of 10: the last 100 purchases are held.
        Trades many;
        for (int i = 0; i < 300; ++i)
            many << Trade { "1001", "AAA", "Purchase", 10, double(i + 1),
                QDate(2000, 1, 1).addDays(i) };
        for (int i = 0; i < 200; ++i)
            many << Trade { "1001", "AAA", "Sell", -10, 0, QDate(2001, 1, 1).addDays(i) };
        // The sales use up purchases 1 to 200, leaving 10 each at prices 201 to 300. The cost is
        // 10 * 25050 = 250500, the average 250.5 and the extension 20000.
        QTest::newRow("300 purchases, 200 sales")
            << many << 1000.0 << 250.5 << (20000.0 - 250500) / 250500 * 100;
    }
    void holdingRowRewrittenAndSaved()
    {
        QFETCH(Trades, trades);
        QFETCH(double, quantity);
        QFETCH(double, aveCost);
        QFETCH(double, percent);
        TestSupport::ScopedWorkDir dir;
        writeHolding(trades);
        WindowSession w;
        selectHolding(w, "1001", "AAA");
        // Read before the recompute, to show afterwards that the timestamp was left as it was.
        const QDateTime stamp
            = StoreFixture::summaryRow("1001", "AAA").value(SumLastUpdated).toDateTime();

        // Recomputes the holding selected above from its transactions and writes the summary row
        // back to the file.
        w->CalcAveCost();

        const QVariantList row = StoreFixture::summaryRow("1001", "AAA");
        QCOMPARE(row.value(SumQuantity).toDouble(), quantity);
        QCOMPARE(row.value(SumAveCost).toDouble(), aveCost);
        // Extension is the quantity at the fixture price 20, and the difference is the extension
        // less quantity times average.
        QCOMPARE(row.value(SumExtension).toDouble(), quantity * 20);
        QCOMPARE(row.value(SumDifference).toDouble(), quantity * 20 - quantity * aveCost);
        QCOMPARE(row.value(SumPercentDiff).toDouble(), percent);
        QCOMPARE(row.value(SumLastUpdated).toDateTime(), stamp); // no rule on the all-accounts view
        // The other holding is untouched, and both views were reloaded from the file.
        QCOMPARE(StoreFixture::summaryRow("1001", "ZZZ").value(SumQuantity).toDouble(), 2.0);
        QVERIFY(w->ClientDataSet1->locate("AccountNo;Symbol", { "1001", "AAA" }));
        QCOMPARE(w->ClientDataSet1->value(SumQuantity).toDouble(), quantity);
        QVERIFY(w->ClientDataSet6->locate("AccountNo;Symbol", { "1001", "AAA" }));
        QCOMPARE(w->ClientDataSet6->value(SumAveCost).toDouble(), aveCost);
    }

    void unsavedSummaryChangeIsKept()
    {
        // A holding deleted on the Quotes tab is only in the per-account view;
        // a recompute of another holding must neither bring it back nor be
        // overwritten when that view is closed.
        TestSupport::ScopedWorkDir dir;
        // 100 at 10 plus 50 at 16 give a cost of 1800 over 150, an average of 12.
        writeHolding({ buy(100, 10), buy(50, 16, 2) });
        WindowSession w;
        w.showAccount("1001");
        QVERIFY(w->ClientDataSet1->locate("AccountNo;Symbol", { "1001", "ZZZ" }));
        w->ClientDataSet1->deleteRecord();
        selectHolding(w, "1001", "AAA");
        w->CalcAveCost();
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumAveCost).toDouble(), 12.0);
        QVERIFY(StoreFixture::summaryRow("1001", "ZZZ").isEmpty());
        // Closing the view must neither write ZZZ back nor revert AAA.
        w->ClientDataSet1->close();
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumAveCost).toDouble(), 12.0);
        QVERIFY(StoreFixture::summaryRow("1001", "ZZZ").isEmpty());
    }

    void noTransactionsChangesNothing()
    {
        TestSupport::ScopedWorkDir dir;
        // Only ZZZ has a transaction, so AAA keeps its fixture quantity 1 and average 5.
        writeHolding({ { "1001", "ZZZ", "Purchase", 2, 1, QDate(2016, 1, 1) } });
        WindowSession w;
        selectHolding(w, "1001", "AAA");
        w->CalcAveCost();
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumQuantity).toDouble(), 1.0);
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumAveCost).toDouble(), 5.0);
    }

    void rightAfterStartUpOnlyTheHoldingsOwnTransactionsCount()
    {
        // Before any holding is chosen the transactions view is unfiltered;
        // a transaction saved then recomputes the current holding from its
        // own rows, not from every account's.
        TestSupport::ScopedWorkDir dir;
        StoreFixture::writeAccounts({ "1001", "1002" });
        StoreFixture::writeSummary(
            { { "1001", "AAA", "Alpha", 1, 20, 5 }, { "1002", "BBB", "Beta", 2, 3, 1 } });
        // The 1002 BBB and 1001 ZZZ rows would change AAA's result if they were counted.
        StoreFixture::writePurchases({ buy(100, 10), buy(50, 16, 2),
            { "1002", "BBB", "Purchase", 5000, 1, QDate(2016, 1, 1) },
            { "1001", "ZZZ", "Purchase", 700, 2, QDate(2016, 1, 1) } });
        WindowSession w;
        // All four transactions are visible before any holding is chosen, while the per-account
        // view already sits on AAA.
        QCOMPARE(w->ClientDataSet2->recordCount(), 4);
        QCOMPARE(w->ClientDataSet1->text(SumSymbol), QStringLiteral("AAA"));

        w->CalcAveCost();

        const QVariantList row = StoreFixture::summaryRow("1001", "AAA");
        QCOMPARE(row.value(SumQuantity).toDouble(), 150.0);
        QCOMPARE(row.value(SumAveCost).toDouble(), 12.0);
        QCOMPARE(StoreFixture::summaryRow("1002", "BBB").value(SumQuantity).toDouble(), 2.0);
    }

    void batchSkipsHoldingsWithoutQuantity()
    {
        TestSupport::ScopedWorkDir dir;
        StoreFixture::writeAccounts({ "1001", "1002" });
        StoreFixture::writeSummary(
            { { "1001", "AAA", "Alpha", 5, 20, 1 }, { "1001", "BBB", "Beta", 0, 20, 1 },
                { "1001", "CCC", "Gamma", 7, 20, 1 }, { "1002", "AAA", "Alpha", 3, 20, 1 } });
        StoreFixture::writePurchases({ { "1001", "AAA", "Purchase", 100, 10, QDate(2016, 1, 1) },
            { "1001", "AAA", "Purchase", 50, 16, QDate(2016, 1, 2) },
            { "1001", "BBB", "Purchase", 50, 2, QDate(2016, 1, 1) },
            { "1001", "CCC", "Purchase", 0, 2, QDate(2016, 1, 1) },
            { "1001", "CCC", "Purchase", 9, 2, QDate(2016, 1, 2) },
            { "1002", "AAA", "Purchase", 40, 9, QDate(2016, 1, 1) } });
        WindowSession w;
        w.showAccount("1001");
        // Runs the recompute over the holdings of the shown account 1001, and SKIP_FLG is expected
        // to be clear when it ends.
        w->TClcAveCstClick();
        QVERIFY(!w->SKIP_FLG);
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumQuantity).toDouble(), 150.0);
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumAveCost).toDouble(), 12.0);
        // Summary quantity 0: skipped, though its transactions give 50.
        QCOMPARE(StoreFixture::summaryRow("1001", "BBB").value(SumQuantity).toDouble(), 0.0);
        // First transaction of quantity 0: skipped.
        QCOMPARE(StoreFixture::summaryRow("1001", "CCC").value(SumQuantity).toDouble(), 7.0);
        // Another account is not part of the batch.
        QCOMPARE(StoreFixture::summaryRow("1002", "AAA").value(SumQuantity).toDouble(), 3.0);
        // The per-account view still lists the three holdings of account 1001.
        QCOMPARE(w->ClientDataSet1->recordCount(), 3);
    }

    void totals_data()
    {
        QTest::addColumn<QList<StoreFixture::Holding>>("holdings");
        QTest::addColumn<QString>("label5");
        QTest::addColumn<QString>("label10");
        QTest::addColumn<QString>("label11");
        QTest::addColumn<double>("total");
        // Holding fields are account, symbol, name, quantity, price and average. An amount is
        // quantity times price, and a cost is quantity times average. For two holdings, 1000 + 500
        // = 1500 against 800 + 600 = 1400 gives a difference of 100. Its percent, 6.67, is 100 /
        // 1500 * 100, taken against the total.
        QTest::addColumn<double>("net");
        // Amounts 1000 and 500 bought for 800 and 600.
        QTest::newRow("two holdings")
            << QList<StoreFixture::Holding> { { "1001", "AAA", "A", 10, 100, 80 },
                   { "1001", "BBB", "B", 5, 100, 120 } }
            << "Total: 1,500.00"
            << "Cost Difference: 100.00"
            << "Percent: 6.67" << 1500.0 << 100.0;
        // Price 0 gives a total of 0 against a cost of 10 * 5 = 50, so the difference is -50, and
        // with a zero total the percent reads 0.00.
        QTest::newRow("total 0") << QList<StoreFixture::Holding> { { "1001", "AAA", "A", 10, 0,
            5 } } << "Total: 0.00"
                                 << "Cost Difference: -50.00"
                                 << "Percent: 0.00" << 0.0 << -50.0;
    }
    void totals()
    {
        QFETCH(QList<StoreFixture::Holding>, holdings);
        QFETCH(QString, label5);
        QFETCH(QString, label10);
        QFETCH(QString, label11);
        QFETCH(double, total);
        QFETCH(double, net);
        TestSupport::ScopedWorkDir dir;
        StoreFixture::writeAccounts({ "1000", "1001" });
        StoreFixture::writeSummary(holdings);
        WindowSession w;
        w.showAccount("1001");
        // Sets the three labels and saves the total and net amount into the accounts row of 1001.
        w->CalcTotals("1001");
        QCOMPARE(w->Label5->text(), label5);
        QCOMPARE(w->Label10->text(), label10);
        QCOMPARE(w->Label11->text(), label11);
        QVERIFY(!w->Label5->isHidden() && !w->Label10->isHidden() && !w->Label11->isHidden());
        bool found = false;
        // Account 1000 has no holdings, and its stored total must read 0.
        for (const QVariantList &row : StoreFixture::readRows(Tables::AccountsFile)) {
            if (row.value(AccAccountNo).toString() != "1001") {
                QCOMPARE(row.value(AccTotal).toDouble(), 0.0);
                continue;
            }
            found = true;
            QCOMPARE(row.value(AccTotal).toDouble(), total);
            QCOMPARE(row.value(AccNetAmt).toDouble(), net);
        }
        // Fails if the row of 1001 is missing from the accounts file.
        QVERIFY(found);
    }

    // An account without holdings (all deleted) totals 0: the labels do not
    // go on showing another account's totals, nor does the Total button add
    // the account's old ones.
    void totalsOfAnAccountWithoutHoldings()
    {
        TestSupport::ScopedWorkDir dir;
        StoreFixture::writeAccounts({ "1001", "1002" });
        StoreFixture::writeSummary({ { "1001", "AAA", "A", 10, 100, 80 } });
        WindowSession w;
        w.showAccount("1001");
        w->CalcTotals("1001");
        w.showAccount("1002");
        w->CalcTotals("1002");
        // Account 1002 has no holdings, so all three labels read zero instead of keeping the
        // figures of 1001.
        QCOMPARE(w->Label5->text(), QString("Total: 0.00"));
        QCOMPARE(w->Label10->text(), QString("Cost Difference: 0.00"));
        QCOMPARE(w->Label11->text(), QString("Percent: 0.00"));
        w.showAccount("1001");
        w->ClientDataSet1->first();
        // Deletes the only holding of 1001. Recomputing then stores 0 for it, so the Total
        // button's sum of the stored totals is 0.
        w->ClientDataSet1->deleteRecord();
        w->CalcTotals("1001");
        w->TTotalBtnClick();
        QCOMPARE(w->Label10->text(), QString("Total: 0.00"));
    }

    void totalButtonAddsStoredSums()
    {
        TestSupport::ScopedWorkDir dir;
        StoreFixture::writeAccounts({ "1001", "1002" });
        StoreFixture::writeSummary(
            { { "1001", "AAA", "A", 10, 100, 80 }, { "1002", "BBB", "B", 5, 100, 120 } });
        WindowSession w;
        w.showAccount("1001");
        w->CalcTotals("1001");
        w.showAccount("1002");
        w->CalcTotals("1002");
        // Sums the stored totals of both accounts: 1000 + 500 = 1500, and net 200 + (-100) = 100.
        // These go to Label10 and Label11, under a heading in Label5.
        w->TTotalBtnClick();
        QCOMPARE(w->Label5->text(), QString("Total and Net Total:"));
        QCOMPARE(w->Label10->text(), QString("Total: 1,500.00"));
        QCOMPARE(w->Label11->text(), QString("Difference: 100.00"));
    }

    void totalButtonWithoutAccounts()
    {
        TestSupport::ScopedWorkDir dir;
        WindowSession w;
        // With no fixture files written, the button still shows zeros and makes both labels
        // visible.
        w->TTotalBtnClick();
        QCOMPARE(w->Label10->text(), QString("Total: 0.00"));
        QCOMPARE(w->Label11->text(), QString("Difference: 0.00"));
        QVERIFY(!w->Label10->isHidden() && !w->Label11->isHidden());
    }
};

LEDGER_TEST_MAIN(AveCostWindowTest)
#include "avecost_test.moc"
