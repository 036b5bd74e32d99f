/*
 * Tests the dialog that copies one account's summary, purchase and history rows into another
 * account. Each window test seeds the data files in a scratch folder, starts a session, drives the
 * dialog the way the user does (choose both lists, press OK) and reads the files back to count and
 * compare rows. The seeded sizes make the expected counts traceable: summary 3, purchases 4 and
 * history 4 rows, of which account 100 owns 2, 3 and 4. Data-driven cases also pin how a list
 * entry is cut to its account number and when OK copies at all.
 */
#include "startupfixture.h"
#include "store/mergeacc.h"
#include "store/rules.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyle>

using namespace Startup;
using namespace FieldPos;

namespace {

// A fixed stamp long past, so that rows written by a copy, stamped with the current time, can be
// told apart from the seeded ones.
const QDateTime seeded(QDate(2016, 3, 5), QTime(9, 7, 3));

// Account 100: two holdings, three purchase rows, four history rows.
// Account 200 (first saved as 199): one holding, one purchase row.
void seedDataFiles()
{
    // The second row is spelled out so that its first account number (199) differs from its
    // account number (200); every copied row must carry 199. "A-1" gives an account whose number
    // holds a dash.
    writeTable(Tables::AccountsFile, Tables::accountFields(),
        { account("100", "Brokerage"), { QVariant(), "199", "200", "IRA", "", 0.0, 0.0 },
            account("A-1", "Dash") });
    QVariantList ibm = holding("100", "IBM", "Intl Business", 10.0, 100.0, 1000.0, 250.0);
    QVariantList msft = holding("100", "MSFT", "Microsoft", 4.0, 50.0, 200.0, -20.0);
    QVariantList t = holding("200", "T", "AT&T", 5.0, 20.0, 100.0, 0.0);
    // Appends the two summary fields the holding helper leaves off, so each row has the full
    // summary length.
    for (QVariantList *row : { &ibm, &msft, &t })
        *row << 12.5 << seeded; // PercentDiff, LastUpdated
    writeTable(Tables::SummaryFile, Tables::summaryFields(), { ibm, msft, t });
    QList<QVariantList> purchases;
    // Three purchases for account 100 (IBM, IBM, MSFT, priced 10, 11 and 12, on successive days),
    // so each copied row can be matched to its source by position.
    for (int i = 0; i < 3; ++i)
        purchases << QVariantList { QVariant(), "100", "100", i < 2 ? "IBM" : "MSFT", "n", 5.0,
            10.0 + i, 50.0, seeded.addDays(i), "Purchase",
            QStringLiteral("2016030%1000").arg(5 + i), seeded };
    // Account 200's own purchase: after the copy it must still be the first 200 row and unchanged.
    purchases << QVariantList { QVariant(), "200", "200", "T", "AT&T", 5.0, 20.0, 100.0, seeded,
        "Purchase", "20160305000", seeded };
    writeTable(Tables::PurchasesFile, Tables::purchaseFields(), purchases);
    QList<QVariantList> history;
    // Four IBM history rows for 100 with PercentDiff 33.25 to 36.25 and distinct creation texts.
    // Account 200 has none, so after a copy every 200 history row is a copy.
    for (int i = 0; i < 4; ++i)
        history << QVariantList { QVariant(), "100", "100", "IBM", "n", 1.0, 2.0, 2.0, 1.5, 0.5,
            33.25 + i, seeded, "Chart", QStringLiteral("2016030%1123").arg(i + 1) };
    writeTable(Tables::HistoryFile, Tables::historyFields(), history);
}

// Keeps one account's rows in file order. AccountNo sits at the same position in the summary,
// purchase and history field lists, so the summary's name serves all three tables.
QList<QVariantList> rowsOf(const QList<QVariantList> &rows, const QString &account)
{
    QList<QVariantList> out;
    for (const QVariantList &row : rows)
        if (row.value(SumAccountNo).toString() == account)
            out << row;
    return out;
}

// Picks the two list entries and presses OK, as the user does.
void copyByDialog(const QString &fromItem, const QString &toItem)
{
    // Shown first so the dialog fills its lists; the entries are then found by their text.
    MergeAcc1->show();
    MergeAcc1->CMBFRACC->setCurrentIndex(MergeAcc1->CMBFRACC->findText(fromItem));
    MergeAcc1->CMBTOACC->setCurrentIndex(MergeAcc1->CMBTOACC->findText(toItem));
    // A missing entry fails here instead of pressing OK with nothing chosen, which copies nothing
    // and could let a count check pass by accident.
    QVERIFY(MergeAcc1->CMBFRACC->currentIndex() >= 0 && MergeAcc1->CMBTOACC->currentIndex() >= 0);
    MergeAcc1->OKBtnClick();
}

// "account:symbol" of every row of a table file, sorted.
QStringList holdingKeys(const QString &file)
{
    QStringList keys;
    for (const QVariantList &row : readTable(file))
        keys << row.value(SumAccountNo).toString() + ":" + row.value(SumSymbol).toString();
    // Sorted, so the comparison does not depend on the order in which the views wrote their rows.
    keys.sort();
    return keys;
}

} // namespace

class AccountCopyTest : public QObject
{
    Q_OBJECT

private slots:
    // The expected numbers follow one rule: the characters before the first "-" except the one
    // right before it (the blank of " - "). In "12-34 - X" the first dash is at position 2, so
    // only "1" is kept; "A-1" keeps nothing, and an entry with no dash or a leading dash gives an
    // empty number.
    void accountNumberOfItem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("number");
        QTest::newRow("plain") << "100 - Brokerage"
                               << "100";
        QTest::newRow("empty name") << "200 - "
                                    << "200";
        QTest::newRow("dash inside the number") << "A-1 - Dash"
                                                << "";
        QTest::newRow("dash later in the number") << "12-34 - X"
                                                  << "1";
        QTest::newRow("no dash") << "100"
                                 << "";
        QTest::newRow("dash first") << "- x"
                                    << "";
    }
    void accountNumberOfItem()
    {
        QFETCH(QString, item);
        QFETCH(QString, number);
        QCOMPARE(TMergeAcc1::accountNumberOfItem(item), number);
    }

    void listsAndCopyText()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        session.start();
        MergeAcc1->show();
        // Three seeded accounts give three entries; each entry joins number and name with " - ".
        QCOMPARE(MergeAcc1->CMBFRACC->count(), 3);
        QCOMPARE(MergeAcc1->CMBTOACC->itemText(1), QStringLiteral("200 - IRA"));
        // Showing the dialog does not open its own table.
        QVERIFY(!MergeAcc1->ClientDataSet1->isActive());
        MergeAcc1->CMBFRACC->setCurrentIndex(0);
        MergeAcc1->CMBTOACC->setCurrentIndex(1);
        QVERIFY(MergeAcc1->Label3->isVisible());
        QCOMPARE(MergeAcc1->Label3->text(),
            QStringLiteral("You are Copying Account: 100 - Brokerage into Account: 200 - IRA"));
        // A press on the source list, as when the user opens it to choose again, hides the copy
        // text. The popup it opens is closed at once so it does not stay up for the steps that
        // follow.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5),
            MergeAcc1->CMBFRACC->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(MergeAcc1->CMBFRACC, &press);
        MergeAcc1->CMBFRACC->hidePopup();
        QVERIFY(!MergeAcc1->Label3->isVisible());
        MergeAcc1->CloseBtnClick();
        QVERIFY(!MergeAcc1->isVisible());
    }

    // OK copies only once the user chose both entries and the copy text
    // for them shows; the lists open with nothing chosen.
    void okCopiesOnlyWhatTheCopyTextShows_data()
    {
        QTest::addColumn<QStringList>("choices"); // "from:" or "to:" and the entry, in order
        // 3 summary rows after OK means nothing was copied; 5 means account 100's two holdings
        // were added, into 200 or into 100 itself.
        QTest::addColumn<int>("summaryRows"); // after OK
        const QString brokerage = "100 - Brokerage", ira = "200 - IRA";
        QTest::newRow("nothing chosen") << QStringList {} << 3;
        QTest::newRow("source only") << QStringList { "from:" + brokerage } << 3;
        QTest::newRow("target only") << QStringList { "to:" + ira } << 3;
        QTest::newRow("target, then source")
            << QStringList { "to:" + ira, "from:" + brokerage } << 3;
        // Choosing a new source after the text showed cancels the copy: the count stays 3, where
        // copying either pair would have added rows.
        QTest::newRow("source changed after the text")
            << QStringList { "from:" + brokerage, "to:" + ira, "from:" + ira } << 3;
        QTest::newRow("source, then target")
            << QStringList { "from:" + brokerage, "to:" + ira } << 5;
        QTest::newRow("into itself, chosen")
            << QStringList { "from:" + brokerage, "to:" + brokerage } << 5;
    }
    void okCopiesOnlyWhatTheCopyTextShows()
    {
        QFETCH(QStringList, choices);
        QFETCH(int, summaryRows);
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        session.start();
        // Opened through the main window's button, as the user does, so both lists start with
        // nothing chosen.
        Ledgerwind1->TMergeBtnClick();
        QCOMPARE(MergeAcc1->CMBFRACC->currentIndex(), -1);
        QCOMPARE(MergeAcc1->CMBTOACC->currentIndex(), -1);
        for (const QString &choice : choices) {
            QComboBox *list
                = choice.startsWith("from:") ? MergeAcc1->CMBFRACC : MergeAcc1->CMBTOACC;
            // section(':', 1) drops the "from:" or "to:" prefix, leaving the entry text.
            list->setCurrentIndex(list->findText(choice.section(':', 1)));
        }
        MergeAcc1->OKBtnClick();
        QCOMPARE(readTable(Tables::SummaryFile).size(), summaryRows);
    }

    // Shown again, the lists are filled afresh: nothing chosen, no copy text.
    void reshownDialogStartsOver()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        session.start();
        copyByDialog("100 - Brokerage", "200 - IRA");
        MergeAcc1->CloseBtnClick();
        Ledgerwind1->TMergeBtnClick();
        QCOMPARE(MergeAcc1->CMBFRACC->currentIndex(), -1);
        QCOMPARE(MergeAcc1->CMBTOACC->currentIndex(), -1);
        QVERIFY(MergeAcc1->Label3->isHidden());
        // OK with nothing chosen copies nothing: the count stays at the 5 of the first copy
        // instead of growing to 7.
        MergeAcc1->OKBtnClick();
        QCOMPARE(readTable(Tables::SummaryFile).size(), 5);
    }

    // The open list shows each entry whole, however narrow the closed list,
    // also in a style that does not widen it by itself.
    void openListShowsWholeEntries_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion") << "Fusion";
        QTest::newRow("Windows") << "Windows";
    }
    void openListShowsWholeEntries()
    {
        QFETCH(QString, style);
        // The style is global to the application; the scope guard sets the earlier one back even
        // when a check below fails and returns early.
        const QString previousStyle = QApplication::style()->name();
        QApplication::setStyle(style);
        const auto restoreStyle = qScopeGuard([&] { QApplication::setStyle(previousStyle); });
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        // The accounts are replaced so that entry 1 is the long name, the one the checks measure.
        writeTable(Tables::AccountsFile, Tables::accountFields(),
            { account("100", "Brokerage"),
                account("1001", "Retirement Savings of the Whole Household") });
        Session session;
        session.start();
        Ledgerwind1->TMergeBtnClick();
        for (QComboBox *list : { MergeAcc1->CMBFRACC, MergeAcc1->CMBTOACC }) {
            list->showPopup();
            QAbstractItemView *view = list->view();
            QVERIFY(view->isVisible());
            // The width the entry's text needs in the view's font; the visible area must be wider,
            // or the text is cut.
            const int needed = view->fontMetrics().horizontalAdvance(list->itemText(1));
            QVERIFY2(view->viewport()->width() > needed,
                qPrintable(QStringLiteral("%1 <= %2").arg(view->viewport()->width()).arg(needed)));
            list->hidePopup();
        }
    }

    // Both summary views hold their own copy of Summary.cds; the copy writes
    // through the all-accounts view, the Quotes tab through the per-account
    // one. A change made through either view, before or after the copy, is in
    // the file at the end together with the copies. The same for a purchase
    // deleted in the main window and the dialog's own purchases table.
    void changesThroughTheOtherViewSurviveTheCopy_data()
    {
        // Worked counts: account 100 starts with IBM, MSFT and three purchases (IBM, IBM, MSFT). A
        // 100:NEW saved before the copy is copied too, giving three new 200 holdings. Deleting
        // 100:MSFT first leaves only IBM to copy, yet all three purchases are still copied (4 + 3
        // = 7). Deleting the MSFT purchase first leaves 3 + 2 = 5; deleting it after the copy
        // gives 7 - 1 = 6.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("afterCopy");
        QTest::addColumn<QStringList>("holdings");
        QTest::addColumn<int>("purchases");
        const QStringList seeded { "100:IBM", "100:MSFT", "200:T" };
        QTest::newRow("saved on the Quotes tab, then copy")
            << "save" << false
            << (seeded + QStringList { "100:NEW", "200:IBM", "200:MSFT", "200:NEW" }) << 7;
        QTest::newRow("deleted, then copy")
            << "delete" << false << QStringList { "100:IBM", "200:T", "200:IBM" } << 7;
        QTest::newRow("quote input, then copy")
            << "input" << false
            << (seeded + QStringList { "100:NEW", "200:IBM", "200:MSFT", "200:NEW" }) << 7;
        QTest::newRow("purchase deleted, then copy")
            << "purchase" << false << (seeded + QStringList { "200:IBM", "200:MSFT" }) << 5;
        QTest::newRow("copy, then saved on the Quotes tab")
            << "save" << true << (seeded + QStringList { "100:NEW", "200:IBM", "200:MSFT" }) << 7;
        QTest::newRow("copy, then deleted")
            << "delete" << true << QStringList { "100:IBM", "200:T", "200:IBM", "200:MSFT" } << 7;
        QTest::newRow("copy, then purchase deleted")
            << "purchase" << true << (seeded + QStringList { "200:IBM", "200:MSFT" }) << 6;
    }
    void changesThroughTheOtherViewSurviveTheCopy()
    {
        QFETCH(QString, change);
        QFETCH(bool, afterCopy);
        QFETCH(QStringList, holdings);
        QFETCH(int, purchases);
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        // true answers yes to every confirmation the session is asked, so deletes go ahead.
        Session session(true);
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        // The change goes through the main window's tables, not the dialog's: ClientDataSet1 is
        // the per-account summary view, ClientDataSet2 the purchases view. Their filters are
        // cleared so the 100 rows can be found whichever account is current.
        auto makeChange = [&] {
            DataSet *summary = w->ClientDataSet1;
            summary->setFilter(QString());
            if (change == "save" || change == "input") {
                // The Quotes tab is made current so the save or quote input acts on that tab's
                // view.
                w->TabControl1->setCurrentWidget(w->TabItem1);
                summary->append();
                summary->setValue(SumFrstAccountNo, "100");
                summary->setValue(SumAccountNo, "100");
                summary->setValue(SumSymbol, "NEW");
                // Either the Save button or leaving the quote input writes the new holding through
                // that view.
                change == "save" ? w->TSaveBtnClick() : w->QuoteInputExitBtnClick();
            } else if (change == "delete") {
                QVERIFY(summary->locate("AccountNo;Symbol", { "100", "MSFT" }));
                summary->deleteRecord();
            } else {
                DataSet *bought = w->ClientDataSet2;
                bought->setFilter(QString());
                QVERIFY(bought->locate("AccountNo;Symbol", { "100", "MSFT" }));
                bought->deleteRecord();
            }
        };
        // The change comes before or after the copy according to the row; in both orders every
        // change and every copy must end up in the files.
        if (!afterCopy)
            makeChange();
        copyByDialog("100 - Brokerage", "200 - IRA");
        if (afterCopy)
            makeChange();
        // The files are read only after the session stops, so what the views still hold and write
        // on closing is counted as well.
        session.stop();
        holdings.sort();
        QCOMPARE(holdingKeys(Tables::SummaryFile), holdings);
        QCOMPARE(readTable(Tables::PurchasesFile).size(), purchases);
    }

    void copyAccountIntoAnother()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        session.start();
        const QList<QVariantList> summaryBefore = readTable(Tables::SummaryFile);
        const QList<QVariantList> purchasesBefore = readTable(Tables::PurchasesFile);
        const QList<QVariantList> historyBefore = readTable(Tables::HistoryFile);
        // One second back, so a stamp written in this same second still counts as fresh even at
        // whole-second resolution.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);

        copyByDialog("100 - Brokerage", "200 - IRA");

        const QList<QVariantList> summary = readTable(Tables::SummaryFile);
        const QList<QVariantList> purchases = readTable(Tables::PurchasesFile);
        const QList<QVariantList> history = readTable(Tables::HistoryFile);
        QCOMPARE(summary.size(), 5);
        QCOMPARE(purchases.size(), 7);
        QCOMPARE(history.size(), 8);
        // The source and the target's own rows are unchanged.
        QCOMPARE(rowsOf(summary, "100"), rowsOf(summaryBefore, "100"));
        QCOMPARE(rowsOf(purchases, "100"), rowsOf(purchasesBefore, "100"));
        QCOMPARE(rowsOf(history, "100"), rowsOf(historyBefore, "100"));
        // Only the first 200 purchase is the target's own; the rest are copies.
        QCOMPARE(rowsOf(purchases, "200").first(), rowsOf(purchasesBefore, "200").first());

        // New rows: the target's numbers, the source's fields, a fresh time stamp.
        const QList<QVariantList> newSummary = rowsOf(summary, "200").mid(1);
        const QList<QVariantList> sourceSummary = rowsOf(summaryBefore, "100");
        QCOMPARE(newSummary.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QVariantList &row = newSummary[i], &src = sourceSummary[i];
            // The first account number comes from the target's Accounts row (199), not from the
            // source.
            QCOMPARE(row[SumFrstAccountNo].toString(), QStringLiteral("199"));
            QCOMPARE(row.mid(SumSymbol, 8), src.mid(SumSymbol, 8)); // Symbol .. PercentDiff
            QVERIFY(row[SumLastUpdated].toDateTime() >= start);
            QVERIFY(row[SumID].toInt() > 3); // a new ID
        }
        const QList<QVariantList> newPurchases = rowsOf(purchases, "200").mid(1);
        const QList<QVariantList> sourcePurchases = rowsOf(purchasesBefore, "100");
        QCOMPARE(newPurchases.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(newPurchases[i][PurFrstAccountNo].toString(), QStringLiteral("199"));
            QCOMPARE(newPurchases[i].mid(PurSymbol, 8),
                sourcePurchases[i].mid(PurSymbol, 8)); // .. TransactionDate
            QVERIFY(newPurchases[i][PurLastUpdated].toDateTime() >= start);
        }
        const QList<QVariantList> newHistory = rowsOf(history, "200");
        const QList<QVariantList> sourceHistory = rowsOf(historyBefore, "100");
        QCOMPARE(newHistory.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QVariantList &src = sourceHistory[i];
            QCOMPARE(newHistory[i][HisPercentDiff].toDouble(),
                src[HisPercentDiff].toDouble()); // PercentDiff kept
            QCOMPARE(
                newHistory[i].mid(HisTranType), src.mid(HisTranType)); // TranType, DateCreated kept
            // Copies get a fresh LastUpdated even in history, where PercentDiff, TranType and
            // DateCreated are kept.
            QVERIFY(newHistory[i][HisLastUpdated].toDateTime() >= start);
        }
        // The main window's views were reloaded with the copied rows.
        Ledgerwind1->ClientDataSet6->setFilter(Tables::accountFilter("200"));
        QCOMPARE(Ledgerwind1->ClientDataSet6->recordCount(), 3);
    }

    void copyAccountIntoItselfDoublesIt()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        session.start();
        copyByDialog("100 - Brokerage", "100 - Brokerage");
        // Each count is the source's own count twice: 2 holdings, 3 purchases and 4 history rows
        // become 4, 6 and 8.
        QCOMPARE(rowsOf(readTable(Tables::SummaryFile), "100").size(), 4);
        QCOMPARE(rowsOf(readTable(Tables::PurchasesFile), "100").size(), 6);
        QCOMPARE(rowsOf(readTable(Tables::HistoryFile), "100").size(), 8);
    }

    // "A-1" is cut to "" at its first "-": no account has that number, so
    // nothing is copied, either way round.
    void dashCutFindsNoAccount()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        // A summary row that belongs to A-1 gives the cut number something to miss: copying from
        // "A-1 - Dash" must not pick it up.
        writeTable(Tables::SummaryFile, Tables::summaryFields(),
            { holding("A-1", "X", "", 1.0, 1.0, 1.0, 0.0),
                holding("100", "IBM", "", 1.0, 1.0, 1.0, 0.0) });
        Session session;
        session.start();
        const int summary = readTable(Tables::SummaryFile).size();
        const int purchases = readTable(Tables::PurchasesFile).size();
        const int history = readTable(Tables::HistoryFile).size();
        copyByDialog("A-1 - Dash", "200 - IRA");
        copyByDialog("100 - Brokerage", "A-1 - Dash");
        QCOMPARE(readTable(Tables::SummaryFile).size(), summary);
        QCOMPARE(readTable(Tables::PurchasesFile).size(), purchases);
        QCOMPARE(readTable(Tables::HistoryFile).size(), history);
        // The failed look-up ends quietly: no message dialog was asked for.
        QVERIFY(!session.kinds.contains(DialogRequest::Message)); // no error on the way
    }

    void mergeButtonShowsTheDialog()
    {
        TestSupport::ScopedWorkDir dir;
        seedDataFiles();
        Session session;
        session.start();
        TMergeAcc1 *made = MergeAcc1;
        // The flag is already set once the session has started.
        QVERIFY(Ledgerwind1->MERGE_FLG);
        Ledgerwind1->TMergeBtnClick();
        QCOMPARE(MergeAcc1, made); // made at start-up, only shown
        QVERIFY(MergeAcc1->isVisible());
        QCOMPARE(MergeAcc1->windowTitle(), QStringLiteral("Merge Accounts"));
    }
};

LEDGER_TEST_MAIN(AccountCopyTest)
#include "accountcopy_test.moc"
