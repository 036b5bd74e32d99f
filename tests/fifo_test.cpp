/*
 * Checks the first-in first-out average cost of a holding worked out from its transaction rows,
 * and the account totals and their formatting. Each sale, given as a negative quantity, uses up
 * shares from the oldest purchase still held, and the remaining purchases give cost and average.
 * Held is the sum of purchase and sale quantities, while Split rows and a lowercase "sell" add
 * nothing.
 */
#include "store/fifo.h"
#include "testsupport.h"

using Rows = QList<CostTransaction>;
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(QList<HoldingAmount>)

namespace {
// Rows are type, quantity and price; sales and splits carry price 0.
CostTransaction buy(double q, double p)
{
    return { QStringLiteral("Purchase"), q, p };
}
CostTransaction sell(double q)
{
    return { QStringLiteral("Sell"), q, 0 };
}
CostTransaction split(double q)
{
    return { QStringLiteral("Split"), q, 0 };
}
} // namespace

class FifoTest : public QObject
{
    Q_OBJECT
private slots:
    void averageCost_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<double>("held");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("average");
        const Rows three { buy(100, 10), buy(50, 16), buy(40, 20) };
        QTest::newRow("two purchases, no sales")
            << Rows { buy(100, 10), buy(50, 16) } << 150.0 << 1800.0 << 12.0;
        QTest::newRow("one purchase partly sold")
            << Rows { buy(100, 10), sell(-30) } << 70.0 << 700.0 << 10.0;
        QTest::newRow("sale from the first of two")
            << Rows { buy(100, 10), buy(50, 16), sell(-30) } << 120.0 << 1500.0 << 12.5;
        QTest::newRow("a purchase used up exactly")
            << (three + Rows { sell(-100) }) << 90.0 << 1600.0 << 1600.0 / 90;
        QTest::newRow("two purchases used up exactly")
            << (three + Rows { sell(-100), sell(-50) }) << 40.0 << 800.0 << 20.0;
        // Selling 120 from 100 at 10, 50 at 16 and 40 at 20 uses up the first purchase and 20 of
        // the second. That leaves 30 at 16 and 40 at 20: 480 + 800 = 1280 over 70 shares.
        QTest::newRow("sale larger than its purchase")
            << (three + Rows { sell(-120) }) << 70.0 << 1280.0 << 1280.0 / 70;
        QTest::newRow("two sales from the first purchase")
            << (three + Rows { sell(-30), sell(-20) }) << 140.0 << 2100.0 << 15.0;
        QTest::newRow("a sale reaching the second purchase")
            << (three + Rows { sell(-100), sell(-20) }) << 70.0 << 1280.0 << 1280.0 / 70;
        QTest::newRow("as many sales as purchases")
            << Rows { buy(100, 10), buy(50, 16), sell(-30), sell(-20) } << 100.0 << 1300.0 << 13.0;
        // With nothing held, or less than nothing, both cost and average are 0.
        QTest::newRow("everything sold") << Rows { buy(100, 10), sell(-100) } << 0.0 << 0.0 << 0.0;
        QTest::newRow("sale only") << Rows { sell(-50) } << -50.0 << 0.0 << 0.0;
        QTest::newRow("split ignored")
            << Rows { buy(100, 10), split(100) } << 100.0 << 1000.0 << 10.0;
        QTest::newRow("split only") << Rows { split(100), split(50) } << 0.0 << 0.0 << 0.0;
        // Sales are matched to purchases whatever their place among the rows.
        QTest::newRow("sale before its purchase in view order")
            << Rows { sell(-30), buy(100, 10), buy(50, 16) } << 120.0 << 1500.0 << 12.5;
        QTest::newRow("type compared exactly")
            << Rows { buy(100, 10), { QStringLiteral("sell"), -30, 0 } } << 100.0 << 1000.0 << 10.0;
    }
    void averageCost()
    {
        QFETCH(Rows, rows);
        QFETCH(double, held);
        QFETCH(double, cost);
        QFETCH(double, average);
        const AverageCost result = FifoAverageCost(rows);
        QCOMPARE(result.held, held);
        QCOMPARE(result.cost, cost);
        QCOMPARE(result.average, average);
    }

    void moreThan128PurchasesAndSales()
    {
        // Purchase i: 10 shares at i + 1; 200 sales of 10 use up the first 200 purchases.
        Rows rows;
        // Two of every three purchases are followed by a sale of 10, giving 300 purchases and 200
        // sales; no sale comes before enough shares are held.
        for (int i = 0; i < 300; ++i) {
            rows << buy(10, i + 1);
            if (i % 3 != 2)
                rows << sell(-10);
        }
        QCOMPARE(rows.size(), 500);
        const AverageCost result = FifoAverageCost(rows);
        QCOMPARE(result.held, 1000.0);
        // Purchases 201 to 300 remain: 10 × 25050 = 250500 over 1000 shares, an average of 250.5.
        QCOMPARE(result.cost, 10.0 * (201 + 300) * 100 / 2); // 10 × (201 + ... + 300)
        QCOMPARE(result.average, 250.5);
    }

    void sums_data()
    {
        // The first and third values of a HoldingAmount multiply to its cost. With 1500 in amounts
        // and 1400 in costs, the difference is 100 and the percent is 100 / 1500 × 100.
        QTest::addColumn<QList<HoldingAmount>>("holdings");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("difference");
        QTest::addColumn<double>("percent");
        // Amounts 1000 and 500 with costs 800 and 600.
        QTest::newRow("two holdings") << QList<HoldingAmount> { { 10, 1000, 80 }, { 5, 500, 120 } }
                                      << 1500.0 << 100.0 << 100.0 / 1500 * 100;
        // A total of 0 gives percent 0, while the difference is still 0 − 10 × 5 = −50.
        QTest::newRow("total 0 gives percent 0")
            << QList<HoldingAmount> { { 10, 0, 5 } } << 0.0 << -50.0 << 0.0;
        QTest::newRow("no holdings") << QList<HoldingAmount> {} << 0.0 << 0.0 << 0.0;
    }
    void sums()
    {
        QFETCH(QList<HoldingAmount>, holdings);
        QFETCH(double, total);
        QFETCH(double, difference);
        QFETCH(double, percent);
        const AccountSums sums = SumHoldings(holdings);
        QCOMPARE(sums.total, total);
        QCOMPARE(sums.difference, difference);
        QCOMPARE(sums.percent, percent);
    }

    void format_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Sums get two decimals and comma grouping; 6.666… rounds to 6.67, and the minus sign
        // leads the grouped digits.
        QTest::newRow("thousands") << 1500.0 << "1,500.00";
        QTest::newRow("rounded") << 100.0 / 1500 * 100 << "6.67";
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("negative millions") << -1234567.891 << "-1,234,567.89";
    }
    void format()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatSum(value), text);
    }
};

LEDGER_TEST_MAIN(FifoTest)
#include "fifo_test.moc"
