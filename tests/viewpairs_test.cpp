// Tables loaded twice from one file: the two summary views (per-account and
// all-accounts) over Summary.cds, and the main window's purchases and history
// views beside the account-copy dialog's own tables over Purchases.cds and
// History.cds. Each view holds its own copy of the rows, so a command that
// writes through one of them must never write back rows that a change through
// the other has altered or removed since. Every pair of a change through one
// view and a command through the other, in both orders, must leave both in
// the files when the program has ended.

#include "httpsserver.h"
#include "platform/http/httpclient.h"
#include "quotefixture.h"
#include "quotes/rename.h"
#include "startupfixture.h"
#include "store/mergeacc.h"
#include "store/rules.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <map>

using namespace Startup;
using namespace FieldPos;

namespace {

// Every seeded date and LastUpdated value is this fixed moment, or this moment plus a few days, so
// the rows come out the same on each run.
const QDateTime seeded(QDate(2016, 3, 5), QTime(9, 7, 3));

// Account 100: IBM (two purchases, 5 at 10 and 5 at 11) and MSFT (one, 5 at
// 12); account 200: T (one purchase, one history row); account 300: empty.
// Account 100 has two history rows.
void seedDataFiles()
{
    // Account 300 has no rows in any table, so copying account 200 into it gives exactly one
    // holding, one purchase and one history row to look for afterwards.
    writeTable(Tables::AccountsFile, Tables::accountFields(),
        { account("100", "Brokerage"), account("200", "IRA"), account("300", "Spare") });
    // The fourth argument of holding() is the quantity: 10 for IBM and 5 for T are the figures
    // that the quantity checks build on.
    QList<QVariantList> holdings { holding(
                                       "100", "IBM", "Intl Business", 10.0, 100.0, 1000.0, 250.0),
        holding("100", "MSFT", "Microsoft", 5.0, 50.0, 250.0, -20.0),
        holding("200", "T", "AT&T", 5.0, 20.0, 100.0, 0.0) };
    // Each row from holding() is completed with the two trailing summary columns before it is
    // written.
    for (QVariantList &row : holdings)
        row << 12.5 << seeded; // PercentDiff, LastUpdated
    writeTable(Tables::SummaryFile, Tables::summaryFields(), holdings);
    // Each purchase is 5 shares at the given price with a total of 5 × price, dated the given
    // number of days after the seeded moment. Its key is formatted from the day: day 0 gives
    // "20160305000" and day 1 gives "20160306000". The IBM purchases at 10 and 11 make the average
    // cost 10.5; with the one at 10 deleted, it becomes 11.
    auto purchase = [](const QString &account, const QString &symbol, double price, int day) {
        return QVariantList { QVariant(), account, account, symbol, symbol, 5.0, price, 5 * price,
            seeded.addDays(day), "Purchase", QStringLiteral("2016030%1000").arg(5 + day), seeded };
    };
    writeTable(Tables::PurchasesFile, Tables::purchaseFields(),
        { purchase("100", "IBM", 10, 0), purchase("100", "IBM", 11, 1),
            purchase("100", "MSFT", 12, 2), purchase("200", "T", 20, 0) });
    // Each history row is a snapshot with fixed figures, and its key is formatted from the day
    // argument (day 1 gives "20160301123"). The two 100/IBM rows let a single deletion leave
    // exactly one row.
    auto snapshot = [](const QString &account, const QString &symbol, int day) {
        return QVariantList { QVariant(), account, account, symbol, symbol, 1.0, 2.0, 2.0, 1.5, 0.5,
            33.25, seeded, "Chart", QStringLiteral("2016030%1123").arg(day) };
    };
    writeTable(Tables::HistoryFile, Tables::historyFields(),
        { snapshot("100", "IBM", 1), snapshot("100", "IBM", 2), snapshot("200", "T", 3) });
}

// Reads the whole file and keeps the rows with this account and symbol. The same summary field
// positions are used for the Purchases and History files, whose rows also carry the ID, then the
// account twice, then the symbol.
QList<QVariantList> rowsOf(const QString &file, const QString &accountNo, const QString &symbol)
{
    QList<QVariantList> out;
    for (const QVariantList &row : readTable(file))
        if (row.value(SumAccountNo).toString() == accountNo
            && row.value(SumSymbol).toString() == symbol)
            out << row;
    return out;
}

// The summary row of a holding in the file; empty when there is none.
QVariantList holdingInFile(const QString &accountNo, const QString &symbol)
{
    return rowsOf(Tables::SummaryFile, accountNo, symbol).value(0);
}

// Puts the per-account view on a holding of account 100, as a click in the tree and the grid does.
void selectHolding(TLedgerwind1 *w, const QString &symbol)
{
    // The account and its filter are set first, so that locate searches only the rows the
    // per-account view shows.
    w->CURRENT_ACCOUNT = QStringLiteral("100");
    w->ClientDataSet1->setFilter(Tables::accountFilter(QStringLiteral("100")));
    // A QVERIFY failure here returns only from this helper, which is why the test checks
    // QTest::currentTestFailed() after each change.
    QVERIFY(w->ClientDataSet1->locate(QStringLiteral("AccountNo;Symbol"), { "100", symbol }));
}

// Leaves a new row with symbol and quantity 3 in the summary view but does not post it; the
// caller's Save or panel exit is what has to write it.
void appendHolding(TLedgerwind1 *w, const QString &symbol)
{
    w->CURRENT_ACCOUNT = QStringLiteral("100");
    w->ClientDataSet1->setFilter(Tables::accountFilter(QStringLiteral("100")));
    // The Add button works on the table of the current tab (on the Purchases tab it adds a
    // purchase), so the Quotes tab is selected first.
    w->TabControl1->setCurrentWidget(w->TabItem1);
    w->TAddRowBtnClick();
    w->ClientDataSet1->setValue(SumSymbol, symbol);
    w->ClientDataSet1->setValue(SumQuantity, 3.0);
}

void copyAccount(const QString &fromItem, const QString &toItem)
{
    // The dialog is made through the main window's Merge button only the first time. Later calls
    // reuse it.
    if (!MergeAcc1)
        Ledgerwind1->TMergeBtnClick();
    MergeAcc1->show();
    // Items are matched by their displayed text, such as "200 - IRA". findText returns -1 when no
    // item matches, and the QVERIFY below catches that before OK is pressed.
    MergeAcc1->CMBFRACC->setCurrentIndex(MergeAcc1->CMBFRACC->findText(fromItem));
    MergeAcc1->CMBTOACC->setCurrentIndex(MergeAcc1->CMBTOACC->findText(toItem));
    QVERIFY(MergeAcc1->CMBFRACC->currentIndex() >= 0 && MergeAcc1->CMBTOACC->currentIndex() >= 0);
    MergeAcc1->OKBtnClick();
}

// A change made through one view, and how the files show it at the end.
struct Change
{
    // make acts through the running windows. check runs only after the program has stopped and
    // reads nothing but the files.
    std::function<void(TLedgerwind1 *)> make;
    std::function<void()> check;
};

const std::map<QString, Change> &changes()
{
    // Built once and shared by every data row; at() throws for a name that is not a key here. The
    // two sort changes have empty checks, so what guards them is the final check that the
    // untouched holding of account 200 is still in the file.
    static const std::map<QString, Change> all {
        // Through the per-account summary view.
        { "holding saved on the Quotes tab",
            { [](TLedgerwind1 *w) {
                 appendHolding(w, "NEW");
                 w->TSaveBtnClick();
             },
                [] {
                    QCOMPARE(holdingInFile("100", "NEW").value(SumQuantity).toDouble(), 3.0);
                } } },
        { "holding added through the holding panel",
            { [](TLedgerwind1 *w) {
                 appendHolding(w, "PNL");
                 w->QuoteInputExitBtnClick();
             },
                [] {
                    QCOMPARE(holdingInFile("100", "PNL").value(SumQuantity).toDouble(), 3.0);
                } } },
        { "holding deleted on the Quotes tab",
            { [](TLedgerwind1 *w) {
                 selectHolding(w, "MSFT");
                 w->TabControl1->setCurrentWidget(w->TabItem1);
                 w->TDelBtnClick();
             },
                [] { QVERIFY(holdingInFile("100", "MSFT").isEmpty()); } } },
        { "price edited in the Quotes grid",
            { [](TLedgerwind1 *w) {
                 selectHolding(w, "MSFT");
                 w->ClientDataSet1->edit();
                 w->ClientDataSet1->setValue(SumPrice, 77.0);
                 w->ClientDataSet1->post();
             },
                [] { QCOMPARE(holdingInFile("100", "MSFT").value(SumPrice).toDouble(), 77.0); } } },
        { "quote run",
            { [](TLedgerwind1 *w) {
                 selectHolding(w, "IBM");
                 w->CHKAVCST->setChecked(false);
                 w->TQuoteBtnClick();
             },
                [] {
                    // 321 and 45 are the prices the test server serves. MSFT changes as well, so
                    // the run covers the whole account and not just the selected holding.
                    QCOMPARE(holdingInFile("100", "IBM").value(SumPrice).toDouble(), 321.0);
                    QCOMPARE(holdingInFile("100", "MSFT").value(SumPrice).toDouble(), 45.0);
                } } },
        { "quote run with average costs first",
            { [](TLedgerwind1 *w) {
                 selectHolding(w, "IBM");
                 w->CHKAVCST->setChecked(true);
                 w->TQuoteBtnClick();
             },
                [] {
                    QCOMPARE(holdingInFile("100", "IBM").value(SumPrice).toDouble(), 321.0);
                    // MSFT has a single purchase, at 12, so its average cost is 12.
                    QCOMPARE(holdingInFile("100", "MSFT").value(SumAveCost).toDouble(), 12.0);
                } } },
        { "names run",
            { [](TLedgerwind1 *w) {
                 selectHolding(w, "IBM");
                 if (!ReName1)
                     w->TRenameBtnClick();
                 // The name run queries the uppercase symbol path, which the server answers with a
                 // title naming "Big Blue".
                 ReName1->RDName2->setChecked(true);
                 ReName1->GetStockNames();
             },
                [] {
                    QCOMPARE(holdingInFile("100", "IBM").value(SumName).toString(),
                        QStringLiteral("Big Blue"));
                } } },
        { "summary sorted by name", { [](TLedgerwind1 *w) { w->pmnuSortNameClick(); }, [] {} } },
        { "summary sorted by the Sort button",
            { [](TLedgerwind1 *w) { w->TSortBtnClick(); }, [] {} } },
        // Through the all-accounts summary view, and the dialog's own tables.
        { "account copied",
            { [](TLedgerwind1 *) { copyAccount("200 - IRA", "300 - Spare"); },
                [] {
                    // Copying 200 to 300 has to carry the holding, its one purchase and its one
                    // history row into the dialog's tables and from there into the files.
                    QCOMPARE(holdingInFile("300", "T").value(SumQuantity).toDouble(), 5.0);
                    QCOMPARE(rowsOf(Tables::PurchasesFile, "300", "T").size(), 1);
                    QCOMPARE(rowsOf(Tables::HistoryFile, "300", "T").size(), 1);
                } } },
        { "transaction deleted (average cost of the holding)",
            { [](TLedgerwind1 *w) {
                 selectHolding(w, "IBM");
                 w->TabControl1->setCurrentWidget(w->TabItem2);
                 // Selecting the purchase grid makes the holding's first purchase current. The
                 // comparison confirms it is the one at 10 before that row is deleted.
                 w->StringGrid4Click();
                 QCOMPARE(w->ClientDataSet2->value(PurPrice).toDouble(), 10.0);
                 w->TDelBtnClick();
             },
                [] {
                    // Only the purchase at 11 is left, so the average cost is 11.
                    QCOMPARE(holdingInFile("100", "IBM").value(SumAveCost).toDouble(), 11.0);
                    QCOMPARE(rowsOf(Tables::PurchasesFile, "100", "IBM").size(), 1);
                } } },
        { "Ave Cost of the account",
            { [](TLedgerwind1 *w) {
                 selectHolding(w, "IBM");
                 w->TClcAveCstClick();
             },
                [] {
                    // (5 × 10 + 5 × 11) / 10 shares gives 10.5.
                    QCOMPARE(holdingInFile("100", "IBM").value(SumAveCost).toDouble(), 10.5);
                } } },
        // Through the purchases and history views.
        { "transaction saved on the Purchases tab",
            { [](TLedgerwind1 *w) {
                 selectHolding(w, "IBM");
                 w->TabControl1->setCurrentWidget(w->TabItem2);
                 w->StringGrid4Click();
                 w->TAddRowBtnClick();
                 // A new purchase of 10 shares at 13. The holding's quantity goes from 10 to 20,
                 // and saving also adds one history row to the two already there, making 3.
                 w->ClientDataSet2->setValue(PurQuantity, 10.0);
                 w->ClientDataSet2->setValue(PurPrice, 13.0);
                 w->ClientDataSet2->setValue(PurTransDateDsp, seeded.addDays(5));
                 w->TSaveBtnClick();
             },
                [] {
                    QCOMPARE(rowsOf(Tables::PurchasesFile, "100", "IBM").size(), 3);
                    QCOMPARE(holdingInFile("100", "IBM").value(SumQuantity).toDouble(), 20.0);
                    QCOMPARE(rowsOf(Tables::HistoryFile, "100", "IBM").size(), 3);
                } } },
        { "history row deleted",
            { [](TLedgerwind1 *w) {
                 // The history view is filtered to 100/IBM and put on its first row, so the delete
                 // takes one of the two IBM snapshots.
                 w->ClientDataSet3->setFilter(Tables::holdingFilter("100", "IBM"));
                 w->ClientDataSet3->first();
                 w->TabControl1->setCurrentWidget(w->TabItem4);
                 w->TDelBtnClick();
             },
                [] { QCOMPARE(rowsOf(Tables::HistoryFile, "100", "IBM").size(), 1); } } },
    };
    return all;
}

} // namespace

// Each data row runs two changes on one freshly seeded data folder and then checks that both
// reached the files.
class ViewPairsTest : public QObject
{
    Q_OBJECT

    HttpsTestServer m_server;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(HttpsTestServer::trustTestAuthority(&error), qPrintable(error));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // Quote prices are served on lowercase symbol paths; these values are the ones the
        // quote-run checks expect.
        m_server.setPage("/quote/stock/ibm", QuoteFixture::pricePage("321"));
        m_server.setPage("/quote/stock/msft", QuoteFixture::pricePage("45"));
        // Names are asked for with the symbol as typed.
        m_server.setPage(
            "/quote/stock/IBM", "<title>Quote News - Big Blue - Stock Price Today</title>");
    }

    // Each of the 9 per-account changes is paired with each of the 3 all-accounts changes, in both
    // orders, which gives 54 rows. The two purchases/history pairs add 4 more, for 58 in all.
    void bothChangesReachTheFiles_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QStringList perAccount { "holding saved on the Quotes tab",
            "holding added through the holding panel", "holding deleted on the Quotes tab",
            "price edited in the Quotes grid", "quote run", "quote run with average costs first",
            "names run", "summary sorted by name", "summary sorted by the Sort button" };
        const QStringList allAccounts { "account copied",
            "transaction deleted (average cost of the holding)", "Ave Cost of the account" };
        auto add = [](const QString &a, const QString &b) {
            // The row name records the order, so "a, then b" and "b, then a" are separate rows.
            QTest::newRow(qPrintable(a + ", then " + b)) << a << b;
            QTest::newRow(qPrintable(b + ", then " + a)) << b << a;
        };
        for (const QString &a : perAccount)
            for (const QString &b : allAccounts)
                add(a, b);
        // Purchases and history: the main window's views and the dialog's tables.
        add("transaction saved on the Purchases tab", "account copied");
        add("history row deleted", "account copied");
    }
    void bothChangesReachTheFiles()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Each row gets its own working folder and newly written files, so no row sees another's
        // changes.
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        // OK to every question, except No to deleting all history.
        session.answer = [](const DialogRequest &request) {
            return DialogAnswer { !request.text.contains(QStringLiteral("Delete All History")),
                {} };
        };
        session.start();
        QVERIFY(!session.failed());
        // The window exists only after start(), so its HTTP client can be pointed at the test
        // server only now.
        Ledgerwind1->HTTP1->setHost(m_server.hostSetting());
        changes().at(first).make(Ledgerwind1);
        // A failed QVERIFY inside make() returns only from that function, so the test stops here
        // instead of running the second change on a broken state.
        QVERIFY(!QTest::currentTestFailed());
        changes().at(second).make(Ledgerwind1);
        QVERIFY(!QTest::currentTestFailed());
        // Stopping the program before the checks makes them see the files as the program leaves
        // them.
        session.stop();
        // Any message dialog during the run fails the row; the text of every question asked is
        // shown with the failure.
        QVERIFY2(
            !session.kinds.contains(DialogRequest::Message), qPrintable(session.asked.join('\n')));
        changes().at(first).check();
        changes().at(second).check();
        // Nothing else lost: the untouched holding of account 200 is still there.
        QCOMPARE(holdingInFile("200", "T").value(SumQuantity).toDouble(), 5.0);
    }
};

LEDGER_TEST_MAIN(ViewPairsTest)
#include "viewpairs_test.moc"
