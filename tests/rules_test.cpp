/*
 * Exercises the store's pre-post, new-record and number-entry rules on three in-memory DataSets
 * whose field lists mirror the summary, purchase and history tables. Before each test, init
 * rebuilds all three tables empty and routes each beforePost signal to that table's rule, so every
 * post() in a test passes through it. Tests that need a new-record rule connect it themselves, and
 * the next init drops it again. SteppingClock replaces the store clock with one that advances a
 * second per reading, which makes stamps and date keys exact. It must stay alive across the posts
 * it governs.
 */
#include "platform/dataset/dataset.h"
#include "store/datekey.h"
#include "store/rules.h"
#include "testsupport.h"

using namespace FieldPos;

namespace {

// Fields are read and written by FieldPos positions such as SumQuantity, so this order is what
// those positions count; moving an entry shifts every later position.
QList<FieldDef> summaryFields()
{
    return { { "ID", FieldType::AutoInc }, { "FrstAccountNo", FieldType::Text, 20 },
        { "AccountNo", FieldType::Text, 20 }, { "Symbol", FieldType::Text, 10 },
        { "Name", FieldType::Text, 100 }, { "Quantity", FieldType::Float },
        { "Price", FieldType::Float }, { "Extension", FieldType::Float },
        { "AveCost", FieldType::Float }, { "Difference", FieldType::Float },
        { "PercentDiff", FieldType::Float }, { "LastUpdated", FieldType::DateTime } };
}

QList<FieldDef> purchaseFields()
{
    // Unlike the summary list, Quantity, Price and Extension carry two further numbers, 0 and 4.
    // TransactionDate is text and holds the key the purchase rule derives from TransDateDsp.
    return { { "ID", FieldType::AutoInc }, { "FrstAccountNo", FieldType::Text, 20 },
        { "AccountNo", FieldType::Text, 20 }, { "Symbol", FieldType::Text, 10 },
        { "Name", FieldType::Text, 100 }, { "Quantity", FieldType::Float, 0, 4 },
        { "Price", FieldType::Float, 0, 4 }, { "Extension", FieldType::Float, 0, 4 },
        { "TransDateDsp", FieldType::DateTime }, { "Transaction", FieldType::Text, 20 },
        { "TransactionDate", FieldType::Text, 22 }, { "LastUpdated", FieldType::DateTime } };
}

QList<FieldDef> historyFields()
{
    // History starts with the whole summary list, which is why the history test can use
    // SumQuantity and SumAveCost; the two appended fields are reached through HisTranType and
    // HisDateCreated.
    QList<FieldDef> fields = summaryFields();
    fields << FieldDef { "TranType", FieldType::Text, 10 }
           << FieldDef { "DateCreated", FieldType::Text, 26 };
    return fields;
}

// A clock that moves on by one second on every reading.
struct SteppingClock
{
    // The first reading returns this instant; newSummaryRow copies it before any reading, to know
    // which stamp to expect.
    QDateTime next { QDate(2016, 3, 5), QTime(9, 7, 3) };
    SteppingClock()
    {
        // The callable captures this, so the clock must stay where it was built while installed.
        // Each reading returns next and then advances it: 09:07:03 on the first reading, 09:07:04
        // on the second.
        SetStoreClock([this] {
            const QDateTime now = next;
            next = next.addSecs(1);
            return now;
        });
    }
    // Installing an empty callable on destruction keeps later tests from calling into a destroyed
    // object.
    ~SteppingClock() { SetStoreClock({}); }
};

// Far from every stepping-clock instant, so any stamp the rule writes to LastUpdated shows up as a
// change.
const QDateTime kOld(QDate(2000, 1, 1), QTime(12, 0, 0));

} // namespace

class RulesTest : public QObject
{
    Q_OBJECT

    DataSet summary, purchases, history;

private slots:
    // QtTest calls init before every test function and every data row. The close, setFieldDefs,
    // createDataSet sequence leaves each table empty. disconnect(this) removes every lambda this
    // object connected earlier, including newRecord rules added inside tests; without it, the
    // rules would pile up and run once for each earlier test.
    void init()
    {
        summary.close();
        purchases.close();
        history.close();
        summary.setFieldDefs(summaryFields());
        purchases.setFieldDefs(purchaseFields());
        history.setFieldDefs(historyFields());
        summary.createDataSet();
        purchases.createDataSet();
        history.createDataSet();
        summary.disconnect(this);
        purchases.disconnect(this);
        history.disconnect(this);
        connect(&summary, &DataSet::beforePost, this, [this] { SummaryBeforePostRule(summary); });
        connect(
            &purchases, &DataSet::beforePost, this, [this] { PurchaseBeforePostRule(purchases); });
        connect(&history, &DataSet::beforePost, this, [this] { HistoryBeforePostRule(history); });
    }

    // Price is always 20. With cost: Extension 10 × 20 = 200, Difference 200 − 10 × 15 = 50,
    // PercentDiff 50 / 150 × 100, and the row is stamped. With cost 0 the Difference is 200, but
    // neither a percentage nor a stamp follows. An empty AveCost stops the rule after Extension.
    // An empty Quantity gives Extension 0 and Difference 0.
    void summaryPost_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("aveCost");
        QTest::addColumn<double>("extension");
        QTest::addColumn<QVariant>("difference");
        QTest::addColumn<QVariant>("percent");
        QTest::addColumn<bool>("stamped");
        const QVariant keep(-1.0); // the value the row held before the post
        QTest::newRow("with cost") << QVariant(10.0) << QVariant(15.0) << 200.0 << QVariant(50.0)
                                   << QVariant(50.0 / 150 * 100) << true;
        QTest::newRow("cost 0 keeps percent and time")
            << QVariant(10.0) << QVariant(0.0) << 200.0 << QVariant(200.0) << keep << false;
        QTest::newRow("empty AveCost ends before Difference")
            << QVariant(10.0) << QVariant() << 200.0 << keep << keep << false;
        QTest::newRow("empty Quantity counts as 0")
            << QVariant() << QVariant(15.0) << 0.0 << QVariant(0.0) << keep << false;
    }
    void summaryPost()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, aveCost);
        QFETCH(double, extension);
        QFETCH(QVariant, difference);
        QFETCH(QVariant, percent);
        QFETCH(bool, stamped);
        SteppingClock clock;
        summary.append();
        summary.setValue(SumQuantity, quantity);
        summary.setValue(SumPrice, 20.0);
        summary.setValue(SumAveCost, aveCost);
        summary.setValue(SumExtension, 999.0);
        summary.setValue(SumDifference, -1.0);
        summary.setValue(SumPercentDiff, -1.0);
        summary.setValue(SumLastUpdated, kOld);
        summary.post();
        QCOMPARE(summary.value(SumQuantity).toDouble(), quantity.toDouble());
        QCOMPARE(summary.value(SumExtension).toDouble(), extension);
        QCOMPARE(summary.value(SumDifference).toDouble(), difference.toDouble());
        QCOMPARE(summary.value(SumPercentDiff).toDouble(), percent.toDouble());
        // Only whether LastUpdated left kOld is checked, not which reading it got.
        QCOMPARE(summary.value(SumLastUpdated).toDateTime() != kOld, stamped);
    }

    // The newRecord rule is connected for this test only. append() fires newRecord, so the rule
    // fills the row before any setValue. The account text with an apostrophe must arrive
    // unchanged.
    void newSummaryRow()
    {
        SteppingClock clock;
        const QDateTime expected = clock.next;
        connect(&summary, &DataSet::newRecord, this,
            [this] { SummaryNewRecordRule(summary, "F-1", "A'1"); });
        summary.append();
        QCOMPARE(summary.value(SumFrstAccountNo).toString(), QString("F-1"));
        QCOMPARE(summary.value(SumAccountNo).toString(), QString("A'1"));
        QCOMPARE(summary.text(SumSymbol), QString());
        QCOMPARE(summary.text(SumName), QString());
        // Each numeric field must hold 0, not null; the failure message names the position.
        for (int f :
            { SumQuantity, SumPrice, SumExtension, SumAveCost, SumDifference, SumPercentDiff }) {
            QVERIFY2(!summary.isNull(f), qPrintable(QString::number(f)));
            QCOMPARE(summary.value(f).toDouble(), 0.0);
        }
        QCOMPARE(summary.value(SumLastUpdated).toDateTime(), expected);
    }

    // Extension is the stored quantity times price 12.5, so 30 gives 375 and −30 gives −375. Only
    // the exact text Sell turns a positive quantity negative. A negative sale stays negative and 0
    // stays 0. Purchase, Split and lower-case sell keep the typed sign, even a negative one.
    void saleSign_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("extension");
        QTest::newRow("sale typed positive") << "Sell" << 30.0 << -30.0 << -375.0;
        QTest::newRow("sale typed negative") << "Sell" << -30.0 << -30.0 << -375.0;
        QTest::newRow("sale of 0") << "Sell" << 0.0 << 0.0 << 0.0;
        QTest::newRow("purchase typed negative") << "Purchase" << -30.0 << -30.0 << -375.0;
        QTest::newRow("purchase") << "Purchase" << 30.0 << 30.0 << 375.0;
        QTest::newRow("split keeps its sign") << "Split" << 30.0 << 30.0 << 375.0;
        QTest::newRow("lower-case sell is not a sale") << "sell" << 30.0 << 30.0 << 375.0;
    }
    void saleSign()
    {
        QFETCH(QString, type);
        QFETCH(double, typed);
        QFETCH(double, stored);
        QFETCH(double, extension);
        purchases.append();
        purchases.setValue(PurTransaction, type);
        purchases.setValue(PurQuantity, typed);
        purchases.setValue(PurPrice, 12.5);
        purchases.setValue(PurTransDateDsp, QDateTime(QDate(2016, 12, 25), QTime(0, 0)));
        purchases.post();
        QCOMPARE(purchases.value(PurQuantity).toDouble(), stored);
        QCOMPARE(purchases.value(PurExtension).toDouble(), extension);
        // The key comes from the TransDateDsp set above, 25 December 2016 at midnight, whatever
        // the transaction type.
        QCOMPARE(purchases.text(PurTransactionDate), QString("20161225000"));
    }

    // Without TransDateDsp the rule leaves TransactionDate empty and LastUpdated unstamped, yet
    // still computes Extension as 5 × empty price = 0.
    void purchaseWithoutDateKeepsItsKey()
    {
        SteppingClock clock;
        purchases.append();
        purchases.setValue(PurTransaction, "Purchase");
        purchases.setValue(PurQuantity, 5.0);
        purchases.setValue(PurTransactionDate, QString());
        purchases.setValue(PurLastUpdated, kOld);
        purchases.post();
        QCOMPARE(purchases.value(PurExtension).toDouble(), 0.0); // empty price counts as 0
        QCOMPARE(purchases.text(PurTransactionDate), QString());
        QCOMPARE(purchases.value(PurLastUpdated).toDateTime(), kOld);
    }

    // The holding is posted first, so it is the summary's current row when the purchase row is
    // appended. The rule copies its account numbers, symbol and name, sets Quantity 0 and
    // Transaction to the type passed in, and leaves the date and Extension null.
    void newPurchaseRowCopiesTheHolding()
    {
        summary.append();
        summary.setValue(SumFrstAccountNo, "F1");
        summary.setValue(SumAccountNo, "A1");
        summary.setValue(SumSymbol, "IBM");
        summary.setValue(SumName, "Intl Business");
        summary.post();
        connect(&purchases, &DataSet::newRecord, this,
            [this] { PurchaseNewRecordRule(purchases, summary, "Sell"); });
        purchases.append();
        QCOMPARE(purchases.text(PurFrstAccountNo), QString("F1"));
        QCOMPARE(purchases.text(PurAccountNo), QString("A1"));
        QCOMPARE(purchases.text(PurSymbol), QString("IBM"));
        QCOMPARE(purchases.text(PurName), QString("Intl Business"));
        QCOMPARE(purchases.value(PurQuantity).toDouble(), 0.0);
        QCOMPARE(purchases.text(PurTransaction), QString("Sell"));
        QVERIFY(purchases.isNull(PurTransDateDsp));
        QVERIFY(purchases.isNull(PurExtension));
    }

    // With an empty summary there is no row to copy, and the rule fills nothing, not even the
    // transaction type.
    void newPurchaseRowWithoutHolding()
    {
        connect(&purchases, &DataSet::newRecord, this,
            [this] { PurchaseNewRecordRule(purchases, summary, "Sell"); });
        purchases.append(); // nothing to copy from: the row stays empty, no error
        QVERIFY(purchases.isNull(PurTransaction));
        QVERIFY(purchases.isNull(PurQuantity));
    }

    // One post reads the clock twice: LastUpdated takes the first reading, and DateCreated takes a
    // key made from the second. Extension is 4 × 2.5 = 10, and AveCost and TranType survive the
    // rule. The later edit and post, which change no field, still rewrite DateCreated from a later
    // reading.
    void historyDateCreatedOnEveryPost()
    {
        SteppingClock clock;
        history.append();
        history.setValue(SumQuantity, 4.0);
        history.setValue(SumPrice, 2.5);
        history.setValue(SumAveCost, 7.0);
        history.setValue(HisTranType, "Chart");
        history.post();
        QCOMPARE(history.value(SumExtension).toDouble(), 10.0);
        QCOMPARE(history.value(HisLastUpdated).toDateTime(),
            QDateTime(QDate(2016, 3, 5), QTime(9, 7, 3)));
        QCOMPARE(
            history.text(HisDateCreated), QString("20160305974")); // second reading of the clock
        QCOMPARE(history.value(SumAveCost).toDouble(), 7.0);
        QCOMPARE(history.text(HisTranType), QString("Chart"));

        history.edit();
        history.post();
        QCOMPARE(history.text(HisDateCreated), QString("20160305976"));
    }

    // A typed number is refused where the pre-post rule's arithmetic with it
    // in place would store a number that is not finite.
    void numberEntryChecks_data()
    {
        QTest::addColumn<bool>("holding"); // the summary view, else the purchases view
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("aveCost");
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("typed");
        QTest::addColumn<QString>("refusal");
        // An empty refusal means the number is accepted. A refusal names the product or derived
        // field that would overflow.
        const QString product = "Quantity × Price would be too large to store";
        QTest::newRow("holding: ordinary quantity")
            << true << 10.0 << 20.0 << 15.0 << int(SumQuantity) << 1e6 << "";
        QTest::newRow("holding: large quantity at price 0")
            << true << 10.0 << 0.0 << 0.0 << int(SumQuantity) << 1e308 << "";
        // 1e308 × 20 = 2e309, above the double maximum near 1.8e308, so Extension would be
        // infinite. In the row before, price 0 makes the product 0.
        QTest::newRow("holding: quantity × price overflows")
            << true << 10.0 << 20.0 << 0.0 << int(SumQuantity) << 1e308 << product;
        QTest::newRow("holding: price × quantity overflows")
            << true << 1e308 << 0.0 << 0.0 << int(SumPrice) << 10.0 << product;
        QTest::newRow("holding: quantity × cost overflows")
            << true << 10.0 << 0.0 << 20.0 << int(SumQuantity) << 1e308
            << "Quantity × AveCost would be too large to store";
        // Extension 1e308 × 1.5 and cost 1e308 × −1.5 both fit, but Difference 1.5e308 −
        // (−1.5e308) = 3e308 does not.
        QTest::newRow("holding: difference overflows")
            << true << 1e308 << 1.5 << -1.5 << int(SumPrice) << 1.5
            << "the Difference would be too large to store";
        // Extension is 1e300 and the cost 1e−300, so the percentage comes to about 1e300 / 1e−300
        // × 100 = 1e602.
        QTest::newRow("holding: percentage overflows")
            << true << 1.0 << 1e300 << 0.0 << int(SumAveCost) << 1e-300
            << "the PercentDiff would be too large to store";
        // The rule recomputes Extension, so any value typed there is accepted; 1e300 × 10 still
        // fits.
        QTest::newRow("holding: other fields are free")
            << true << 1e300 << 10.0 << 0.0 << int(SumExtension) << 1e308 << "";
        QTest::newRow("trade: ordinary price")
            << false << 40.0 << 10.0 << 0.0 << int(PurPrice) << 12.5 << "";
        // −1e307 × 1e307 = −1e614, which overflows to minus infinity.
        QTest::newRow("trade: quantity × price overflows")
            << false << 40.0 << 1e307 << 0.0 << int(PurQuantity) << -1e307 << product;
        // 1e200 × 1e200 = 1e400.
        QTest::newRow("trade: price × quantity overflows")
            << false << 1e200 << 0.0 << 0.0 << int(PurPrice) << 1e200 << product;
    }
    void numberEntryChecks()
    {
        QFETCH(bool, holding);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, aveCost);
        QFETCH(int, field);
        QFETCH(double, typed);
        QFETCH(QString, refusal);
        // field is a plain int, so one column serves both FieldPos sets; the table chosen decides
        // which positions it names.
        DataSet &table = holding ? summary : purchases;
        table.disconnect(this); // the row as stored, without the rule
        table.append();
        table.setValue(holding ? int(SumQuantity) : int(PurQuantity), quantity);
        table.setValue(holding ? int(SumPrice) : int(PurPrice), price);
        if (holding)
            table.setValue(SumAveCost, aveCost);
        // The row being entered, and the same row once posted.
        const auto check = holding ? SummaryNumberEntryCheck : PurchaseNumberEntryCheck;
        QCOMPARE(check(table, table.recNo(), field, typed), refusal);
        table.post();
        QCOMPARE(check(table, 0, field, typed), refusal);
    }
};

LEDGER_TEST_MAIN(RulesTest)
#include "rules_test.moc"
