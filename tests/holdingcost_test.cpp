/*
 * Tests the average cost of one holding. HoldingAverageCost reads the purchase rows for the
 * account and symbol at the summary table's current row, which is set with locate().
 * WriteAverageCost then writes a result into the summary row that matches a given account and
 * symbol. init() rebuilds both in-memory tables before each test, with AAA held in accounts 1001
 * and 1002. Each test then checks that a purchase in one account never leaks into the other
 * account's result or row.
 */
#include "platform/dataset/dataset.h"
#include "store/holdingcost.h"
#include "store/tables.h"
#include "tablefiles.h"
#include "testsupport.h"

using namespace FieldPos;

class HoldingCostTest : public QObject
{
    Q_OBJECT

    DataSet summary, purchases;

    // Appends a summary row with only its key, a current price and a percent difference of -1.
    // Quantity, average cost, extension and difference stay null until WriteAverageCost fills
    // them.
    void addHolding(const QString &account, const QString &symbol, double price)
    {
        TestSupport::appendRow(summary,
            { { SumAccountNo, account }, { SumSymbol, symbol }, { SumPrice, price },
                { SumPercentDiff, -1.0 } });
    }
    void addPurchase(const QString &account, const QString &symbol, double quantity, double price)
    {
        TestSupport::appendRow(purchases,
            { { PurAccountNo, account }, { PurSymbol, symbol },
                { PurTransaction, QStringLiteral("Purchase") }, { PurQuantity, quantity },
                { PurPrice, price } });
    }

private slots:
    // Closing first discards the previous test's rows. Field definitions must be set before
    // createDataSet() builds the empty table.
    void init()
    {
        summary.close();
        purchases.close();
        summary.setFieldDefs(Tables::summaryFields());
        purchases.setFieldDefs(Tables::purchaseFields());
        summary.createDataSet();
        purchases.createDataSet();
        addHolding("1001", "AAA", 20);
        addHolding("1002", "AAA", 30);
    }

    // The same symbol in another account counts for nothing, in the
    // transactions read and in the row written.
    void onlyTheHoldingOfTheAccount()
    {
        // Only the 40 shares at 9 belong to 1002, so held is 40 and average is 9. The 100 at 10 in
        // 1001 is ignored. Written with 1002's price of 30, the extension is 40 × 30 = 1200 and
        // the difference is 1200 − 40 × 9 = 840.
        addPurchase("1001", "AAA", 100, 10);
        addPurchase("1002", "AAA", 40, 9);
        QVERIFY(summary.locate(QStringLiteral("AccountNo;Symbol"), { "1002", "AAA" }));
        const std::optional<AverageCost> result = HoldingAverageCost(purchases, summary);
        QVERIFY(result);
        QCOMPARE(result->held, 40.0);
        QCOMPARE(result->average, 9.0);

        QVERIFY(WriteAverageCost(summary, { "1002", "AAA" }, *result));
        QCOMPARE(summary.value(SumExtension).toDouble(), 1200.0);
        QCOMPARE(summary.value(SumDifference).toDouble(), 840.0);
        // The 1001 row for the same symbol must come out of the write untouched.
        QVERIFY(summary.locate(QStringLiteral("AccountNo;Symbol"), { "1001", "AAA" }));
        QVERIFY(summary.isNull(SumQuantity) && summary.isNull(SumAveCost));
    }

    void nothingForAHoldingWithoutItsOwnTransactions()
    {
        // A purchase exists only in 1002, so 1001 gets no result. An emptied purchases table gives
        // no result either.
        addPurchase("1002", "AAA", 40, 9);
        QVERIFY(summary.locate(QStringLiteral("AccountNo;Symbol"), { "1001", "AAA" }));
        QVERIFY(!HoldingAverageCost(purchases, summary));
        purchases.close();
        purchases.createDataSet();
        QVERIFY(!HoldingAverageCost(purchases, summary));
    }

    void aHoldingNotInTheTableIsNotWritten()
    {
        // No summary row has key 1003, so the write returns false. It leaves the table in Browse
        // state with no edit open, and no row gets a quantity.
        QVERIFY(!WriteAverageCost(summary, { "1003", "AAA" }, AverageCost { 5, 50, 10 }));
        QCOMPARE(summary.state(), DataSet::State::Browse);
        for (summary.first(); !summary.eof(); summary.next())
            QVERIFY(summary.isNull(SumQuantity));
    }
};

LEDGER_TEST_MAIN(HoldingCostTest)
#include "holdingcost_test.moc"
