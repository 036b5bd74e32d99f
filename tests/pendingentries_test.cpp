// A holding being typed in is never lost nor swapped for another one: the
// commands that reload or reorder the views store it first, as its panel's
// stop button does, or do not run; what is typed into a grid is kept at Quit.
#include "store/rules.h"
#include "storewindow.h"
#include "testsupport.h"
#include "window/widgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace FieldPos;

namespace {

const QString kMsgNoSymbol = "You cannot Save a Stock Entry without a Valid Symbol.";

// Account 1001 holds AAA and BBB, account 2002 holds CCC.
void writeFixture()
{
    StoreFixture::writeAccounts({ "1001", "2002" });
    StoreFixture::writeSummary({ { "1001", "AAA", "Alpha", 40, 20, 10 },
        { "1001", "BBB", "Beta", 10, 5, 4 }, { "2002", "CCC", "Gamma", 1, 1, 1 } });
    StoreFixture::writePurchases({ { "1001", "AAA", "Purchase", 40, 10, QDate(2016, 3, 5) } });
}

void type(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

// Runs one of the commands that reload or reorder the views.
void run(WindowSession &w, const QString &command)
{
    if (command == "Sort button") {
        w->TSortBtnClick();
    } else if (command == "Sort by Price") {
        w->pmnuSortPriceClick();
    } else if (command == "Up") {
        w->TUpBtnClick();
    } else if (command == "Down") {
        w->TDwnBtnClick();
    } else if (command == "Quote") {
        w->TQuoteBtnClick();
    } else if (command == "tree click") {
        w->TreeView1->clearSelection();
        w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(w->FindAccountinTree("2002")));
        w->TreeView1Click();
    } else if (command == "tab change") {
        showTab(w, w->TabItem2);
        showTab(w, w->TabItem1);
    } else {
        QFAIL(qPrintable("no command " + command));
    }
}

QStringList symbolsOnFile()
{
    QStringList out;
    for (const QVariantList &row : StoreFixture::readRows(Tables::SummaryFile))
        out << row.value(SumSymbol).toString();
    out.sort();
    return out;
}

} // namespace

class PendingEntriesTest : public QObject
{
    Q_OBJECT
private slots:
    // A new holding typed into its panel, then a command: with a symbol it is
    // stored and the panel closes; without one the notice of Save is shown,
    // the command does not run, and the panel still edits the new row.
    void pendingHoldingAcrossCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("symbol");
        for (const char *command : { "Sort button", "Sort by Price", "Up", "Down", "tree click" })
            QTest::newRow(qPrintable(QString(command) + ", stored")) << command << "NEW";
        for (const char *command :
            { "Sort button", "Sort by Price", "Up", "Down", "tree click", "Quote" })
            QTest::newRow(qPrintable(QString(command) + ", refused")) << command << "";
    }
    void pendingHoldingAcrossCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, symbol);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        addRowOn(w, w->TabItem1, "1001", "BBB");
        type(w->Edit8, symbol);
        type(w->Edit10, "7");
        const QString indexBefore = w->ClientDataSet1->indexFieldNames();
        run(w, command);

        if (!symbol.isEmpty()) {
            QCOMPARE(answers.texts(), QStringList());
            QCOMPARE(symbolsOnFile(), QStringList({ "AAA", "BBB", "CCC", "NEW" }));
            QCOMPARE(StoreFixture::summaryRow("1001", "NEW").value(SumQuantity).toDouble(), 7.0);
            QVERIFY(w->Panel6->isHidden());
            QCOMPARE(w->Panel6->Tag, 0);
            if (command == "tree click")
                QCOMPARE(w->CURRENT_ACCOUNT, QString("2002"));
            return;
        }
        QCOMPARE(answers.texts(), QStringList({ kMsgNoSymbol }));
        QCOMPARE(w->ClientDataSet1->state(), DataSet::State::Insert);
        QCOMPARE(w->ClientDataSet1->indexFieldNames(), indexBefore);
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1001"));
        QVERIFY(!w->Panel6->isHidden());
        QCOMPARE(w->Edit10->text(), QString("7"));
        QCOMPARE(w->Edit8->text(), QString());
        // The panel still edits the new row: given a symbol, it is stored and
        // no other holding changed.
        type(w->Edit8, "NEW");
        w->QuoteInputExitBtnClick();
        QCOMPARE(symbolsOnFile(), QStringList({ "AAA", "BBB", "CCC", "NEW" }));
        QCOMPARE(StoreFixture::summaryRow("1001", "NEW").value(SumQuantity).toDouble(), 7.0);
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumQuantity).toDouble(), 40.0);
        QCOMPARE(StoreFixture::summaryRow("1001", "BBB").value(SumQuantity).toDouble(), 10.0);
    }

    // A visit to another tab keeps the pending holding and its open panel.
    void tabChangeKeepsPendingHolding()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        addRowOn(w, w->TabItem1, "1001", "BBB");
        type(w->Edit10, "7");
        for (QWidget *page : { w->TabItem2, w->TabItem3, w->TabItem4, w->TabItem5, w->TabItem1 })
            showTab(w, page);
        QCOMPARE(answers.texts(), QStringList());
        QCOMPARE(w->ClientDataSet1->state(), DataSet::State::Insert);
        QVERIFY(!w->Panel6->isHidden());
        QCOMPARE(w->Edit10->text(), QString("7"));
    }

    // A price typed into the Quotes grid is stored when the program quits; a
    // new holding without a symbol keeps the window open with Save's notice.
    void typedValueKeptAtQuit()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        Answers answers;
        w->show();
        selectHolding(w, "1001", "AAA");
        QAbstractItemModel *grid = w->StringGrid1->model();
        QVERIFY(grid->setData(grid->index(w->ClientDataSet1->recNo(), SumPrice), "25"));
        QVERIFY(w->close());
        QCOMPARE(answers.texts(), QStringList());
        w.restart();
        QCOMPARE(StoreFixture::summaryRow("1001", "AAA").value(SumPrice).toDouble(), 25.0);

        w->show();
        w.showAccount("1001");
        showTab(w, w->TabItem1);
        w->TAddRowBtnClick();
        type(w->Edit10, "7");
        QVERIFY(!w->close());
        QCOMPARE(answers.texts(), QStringList({ kMsgNoSymbol }));
        QVERIFY(w->isVisible());
        QCOMPARE(w->ClientDataSet1->state(), DataSet::State::Insert);
    }
};

LEDGER_TEST_MAIN(PendingEntriesTest)
#include "pendingentries_test.moc"
