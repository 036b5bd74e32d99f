#include "platform/dataset/dataset.h"
#include "quotes/quoterunsteps.h"
#include "store/tables.h"
#include "tablefiles.h"
#include "testsupport.h"

using namespace FieldPos;

class QuoteRunStepsTest : public QObject
{
    Q_OBJECT

    DataSet summary, purchases;

    void addHolding(const QString &account, const QString &symbol, double quantity)
    {
        TestSupport::appendRow(summary,
            { { SumAccountNo, account }, { SumSymbol, symbol }, { SumQuantity, quantity } });
    }
    void addPurchase(const QString &account, const QString &symbol, double quantity)
    {
        TestSupport::appendRow(purchases,
            { { PurAccountNo, account }, { PurSymbol, symbol }, { PurQuantity, quantity } });
    }

private slots:
    void init()
    {
        summary.close();
        purchases.close();
        summary.setFilter(QString());
        purchases.setFilter(QString());
        summary.setFieldDefs(Tables::summaryFields());
        purchases.setFieldDefs(Tables::purchaseFields());
        summary.createDataSet();
        purchases.createDataSet();
    }

    // Which holdings the walk before a run gives an average cost, each seen
    // with the purchases view filtered to its own transactions.
    void averageCostWalk()
    {
        addHolding("1001", "AAA", 5); // due
        addHolding("1001", "BBB", 0); // quantity 0
        addHolding("1001", "CCC", 7); // first transaction 0
        addHolding("1001", "DDD", 3); // no transactions: due, nothing to find
        addPurchase("1001", "AAA", 100);
        addPurchase("1001", "AAA", 50);
        addPurchase("1001", "BBB", 50);
        addPurchase("1001", "CCC", 0);
        addPurchase("1001", "CCC", 9);
        addPurchase("1002", "DDD", 4);
        summary.first();
        QStringList visited;
        Quotes::WalkHoldingsForAverageCost(summary, purchases, [&](bool due) {
            visited << summary.text(SumSymbol) + (due ? "+" : "-")
                    + QString::number(purchases.recordCount());
        });
        QCOMPARE(visited, QStringList({ "AAA+2", "BBB-1", "CCC-2", "DDD+0" }));
        QVERIFY(summary.eof());
    }

    // A price goes to the row the request was made for, found by its ID when
    // the view moved meanwhile, and nowhere when that row is gone or is no
    // longer the holding.
    void postPriceFindsTheHolding()
    {
        summary.setIndexFieldNames(QStringLiteral("Symbol"));
        addHolding("1001", "BBB", 2.123456);
        addHolding("1001", "CCC", 1);
        const QList<Quotes::HoldingKey> taken = Quotes::HoldingsInView(summary);
        QCOMPARE(taken.size(), 2);
        addHolding("1001", "AAA", 1); // sorts first: every taken row moves down

        QVERIFY(Quotes::PostPrice(summary, taken[0], 12.5));
        QCOMPARE(summary.text(SumSymbol), QStringLiteral("BBB"));
        QCOMPARE(summary.value(SumPrice).toDouble(), 12.5);
        QCOMPARE(summary.value(SumQuantity).toDouble(), 2.1235); // as the grid shows it

        QVERIFY(Quotes::LocateHolding(summary, taken[1]));
        summary.edit();
        summary.setValue(SumSymbol, QStringLiteral("CCX"));
        summary.post();
        QVERIFY(!Quotes::PostPrice(summary, taken[1], 3)); // CCC is now CCX
        QVERIFY(Quotes::LocateHolding(summary, taken[0]));
        summary.deleteRecord();
        QVERIFY(!Quotes::PostPrice(summary, taken[0], 3));
    }
};

LEDGER_TEST_MAIN(QuoteRunStepsTest)
#include "quoterunsteps_test.moc"
