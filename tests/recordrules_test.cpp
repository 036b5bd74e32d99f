/*
 * Runs the store window's record rules on a small fixture: one account 1001 holding 100 AAA at a
 * price of 20 and an average cost of 10, bought as one purchase of 100 at 10. Each test makes a
 * scoped work directory, writes the fixture files into it, and only then opens a WindowSession, so
 * the window loads those files. The tests then drive the summary (ClientDataSet1), purchase
 * (ClientDataSet2) and history (ClientDataSet3) views through append, cancel, edit and post. They
 * check how ADD_FLG hands a new tree node to the next post, how SKIP_FLG holds back the summary
 * recompute, and how a history row is keyed from an injected clock.
 */
#include "store/rules.h"
#include "storewindow.h"
#include "testsupport.h"

#include <QTreeWidget>

using namespace FieldPos;

namespace {

// The summary row's numbers are quantity 100, price 20 and average cost 10; the later checks rest
// on these values.
void writeFixture()
{
    StoreFixture::writeAccounts({ "1001" });
    StoreFixture::writeSummary({ { "1001", "AAA", "Alpha", 100, 20, 10 } });
    StoreFixture::writePurchases({ { "1001", "AAA", "Purchase", 100, 10, QDate(2016, 1, 4) } });
}

// Holding nodes under the node of an account.
int holdingNodes(WindowSession &w, const QString &account)
{
    // Finds the top-level node whose text starts with the account followed by " - ", and counts
    // its holding children.
    for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = w->TreeView1->topLevelItem(i);
        if (node->text(0).startsWith(account + QStringLiteral(" - ")))
            return node->childCount();
    }
    // With no node for the account the result is -1, which the tests rule out before comparing
    // counts.
    return -1;
}

} // namespace

class RecordRulesWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void addFlagHandsOverToTheNextPost()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        // The expected first account of a new row below is this value.
        w->FIRST_ACCOUNT = "1001";
        const int nodes = holdingNodes(w, "1001");
        QVERIFY(nodes >= 0);

        // A new row takes the current account and marks itself for a node.
        w->ClientDataSet1->append();
        QVERIFY(w->ADD_FLG);
        QCOMPARE(w->ClientDataSet1->text(SumAccountNo), QString("1001"));
        QCOMPARE(w->ClientDataSet1->text(SumFrstAccountNo), QString("1001"));
        w->ClientDataSet1->setValue(SumSymbol, "NEW");
        w->ClientDataSet1->setValue(SumQuantity, 10.0);
        w->ClientDataSet1->setValue(SumPrice, 20.0);
        w->ClientDataSet1->setValue(SumAveCost, 15.0);
        w->ClientDataSet1->post();
        QVERIFY(!w->ADD_FLG);
        // The post consumed the mark set by the append and added exactly one holding node.
        QCOMPARE(holdingNodes(w, "1001"), nodes + 1);
        // The summary rule ran on the post.
        QCOMPARE(w->ClientDataSet1->value(SumExtension).toDouble(), 200.0);
        // Difference is amount less cost: 10 × 20 = 200, less 10 × 15 = 150, gives 50; the percent
        // is 50 of the 150 cost, about 33.3.
        QCOMPARE(w->ClientDataSet1->value(SumDifference).toDouble(), 50.0);
        QCOMPARE(w->ClientDataSet1->value(SumPercentDiff).toDouble(), 50.0 / 150 * 100);

        // An abandoned append leaves the mark for the next post of any row.
        w->ClientDataSet1->append();
        // The cancelled append leaves ADD_FLG set, so the edit of the existing AAA row below adds
        // a second node when it posts.
        w->ClientDataSet1->cancel();
        QVERIFY(w->ADD_FLG);
        QVERIFY(w->ClientDataSet1->locate("AccountNo;Symbol", { "1001", "AAA" }));
        w->ClientDataSet1->edit();
        w->ClientDataSet1->setValue(SumPrice, 21.0);
        w->ClientDataSet1->post();
        QVERIFY(!w->ADD_FLG);
        QCOMPARE(holdingNodes(w, "1001"), nodes + 2);

        // A post without a preceding append adds nothing.
        w->ClientDataSet1->edit();
        w->ClientDataSet1->setValue(SumPrice, 22.0);
        w->ClientDataSet1->post();
        // The mark was cleared by the previous post, so this post leaves the node count where it
        // was.
        QCOMPARE(holdingNodes(w, "1001"), nodes + 2);
    }

    void skipFlagSuppressesTheRecompute()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        selectHolding(w, "1001", "AAA");
        DataSet *purchases = w->ClientDataSet2;

        // New transaction rows copy the selected holding and the type in use.
        w->WKTRANSACTION = "Purchase";
        // With SKIP_FLG set, the purchase post must leave the stored summary row at its fixture
        // values of 100 and 10.
        w->SKIP_FLG = true;
        purchases->append();
        QCOMPARE(purchases->text(PurSymbol), QString("AAA"));
        QCOMPARE(purchases->text(PurName), QString("Alpha"));
        QCOMPARE(purchases->text(PurTransaction), QString("Purchase"));
        purchases->setValue(PurQuantity, 50.0);
        purchases->setValue(PurPrice, 16.0);
        purchases->setValue(PurTransDateDsp, QDateTime(QDate(2016, 1, 5), QTime(0, 0)));
        purchases->post();
        // The row is read back from the store's files rather than from the view.
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumQuantity).toDouble(), 100.0);
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumAveCost).toDouble(), 10.0);

        w->SKIP_FLG = false;
        QVERIFY(w->ClientDataSet1->locate("AccountNo;Symbol", { "1001", "AAA" }));
        // The purchase view is narrowed to AAA's transactions before the sell is appended.
        purchases->setFilter(Tables::holdingFilter("1001", "AAA"));
        purchases->append();
        purchases->setValue(PurTransaction, "Sell");
        purchases->setValue(PurQuantity, 30.0);
        purchases->setValue(PurPrice, 18.0);
        purchases->post();
        // 100 at 10 and 50 at 16, 30 sold from the first: 120 held for 1500.
        const QVariantList row = StoreFixture::summaryRow("1001", "AAA");
        // Selling 30 of the 100 bought at 10 leaves 70 at 10 = 700, plus 50 at 16 = 800: 120 held
        // for 1500, an average of 12.5; the amount is 120 at the price of 20.
        QCOMPARE(row.value(SumQuantity).toDouble(), 120.0);
        QCOMPARE(row.value(SumAveCost).toDouble(), 12.5);
        QCOMPARE(row.value(SumExtension).toDouble(), 120.0 * 20);
    }

    void historyRowGetsANewKeyOnEveryPost()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // A fixed clock, so the key written on each post is known in advance.
        QDateTime now(QDate(2016, 12, 25), QTime(14, 30, 0));
        SetStoreClock([&now] { return now; });
        DataSet *history = w->ClientDataSet3;
        history->append();
        history->setValue(SumSymbol, "AAA");
        history->setValue(SumQuantity, 3.0);
        history->setValue(SumPrice, 4.0);
        history->post();
        // The key runs the date together with the hour 14, minute 30 and second 0, with no
        // padding.
        QCOMPARE(history->text(HisDateCreated), QString("2016122514300"));
        QCOMPARE(history->value(SumExtension).toDouble(), 12.0);
        // One day later at the same time: an edit and post with no changed values must still
        // rewrite the key.
        now = now.addDays(1);
        history->edit();
        history->post();
        QCOMPARE(history->text(HisDateCreated), QString("2016122614300"));
        // Handing back an empty clock ends the fixed time set above.
        SetStoreClock({});
    }
};

LEDGER_TEST_MAIN(RecordRulesWindowTest)
#include "recordrules_test.moc"
