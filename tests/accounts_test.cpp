/*
 * Tests the main window's account tree and account panel: how node texts are built and read back,
 * which account is current at start, what a click on a node changes, and how accounts are saved,
 * renumbered and deleted in the data files. Each window test writes the tables into a scratch
 * folder, starts a session, calls the window's handlers directly and checks the tree, the window
 * title, the summary view's filter and the file contents. A Session made with a bool answers
 * confirmations with it, and records in asked the texts it was shown.
 */
#include "startupfixture.h"
#include "testsupport.h"
#include "window/accounttree.h"
#include "window/messagewin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace Startup;
using namespace FieldPos;

namespace {

// Top-level nodes are the accounts and any "New Account" nodes; holdings are their children.
QTreeWidgetItem *accountNode(int index)
{
    return Ledgerwind1->TreeView1->topLevelItem(index);
}

// Clears first so the node ends up the only selected one, then makes it both current and selected,
// as a click does.
void select(QTreeWidgetItem *node)
{
    Ledgerwind1->TreeView1->clearSelection();
    Ledgerwind1->TreeView1->setCurrentItem(node);
    node->setSelected(true);
}

// Account numbers in file order, read from the saved table rather than from the window.
QStringList accountNumbersOnFile()
{
    QStringList numbers;
    for (const QVariantList &row : readTable("Accounts.cds"))
        numbers << row[AccAccountNo].toString();
    return numbers;
}

} // namespace

class AccountsTest : public QObject
{
    Q_OBJECT

private slots:
    // --- node texts and keys (no window)

    void holdingNodeText_data()
    {
        // The text is symbol, name, then quantity x price = amount. A missing quantity leaves a
        // blank before "x"; 0.1 + 0.2 shows as 0.3, so numbers are written in a short form;
        // 1234567 gets no group separators.
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole and fraction")
            << QVariant(100.0) << QVariant(12.5) << QVariant(1250.0)
            << "IBM - International Business Machines - 100 x 12.5 = 1250";
        QTest::newRow("no quantity") << QVariant() << QVariant(12.5) << QVariant(1250.0)
                                     << "IBM - International Business Machines -  x 12.5 = 1250";
        QTest::newRow("no thousands separator")
            << QVariant(1234567.0) << QVariant(0.1 + 0.2) << QVariant(370370.1)
            << "IBM - International Business Machines - 1234567 x 0.3 = 370370.1";
    }
    void holdingNodeText()
    {
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, price);
        QFETCH(QVariant, amount);
        QFETCH(QString, text);
        QCOMPARE(AccountTree::holdingNodeText(
                     "IBM", "International Business Machines", quantity, price, amount),
            text);
    }

    void nodeKeys_data()
    {
        // nodeKey is the text before the first " - ", or the whole text when it has none, so "New
        // Account" is its own key; accountNumberOf gives the same part but is empty when there is
        // no separator. " -  - " yields empty parts for both.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("number");
        QTest::newRow("account node") << "1001 - Main - Brokerage"
                                      << "1001"
                                      << "1001";
        QTest::newRow("empty parts") << " -  - "
                                     << ""
                                     << "";
        QTest::newRow("new account") << "New Account"
                                     << "New Account"
                                     << "";
        QTest::newRow("dash in name") << "7 - Roth-IRA - Long term"
                                      << "7"
                                      << "7";
    }
    void nodeKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, number);
        QCOMPARE(AccountTree::nodeKey(text), key);
        QCOMPARE(AccountTree::accountNumberOf(text), number);
    }

    // --- the window

    void firstStartThenSaveFirstAccount()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        // An empty folder gives one "New Account" node, the panel open for it and focus in the
        // number field.
        QCOMPARE(w->TreeView1->topLevelItemCount(), 1);
        QCOMPARE(accountNode(0)->text(0), QString("New Account"));
        QVERIFY(w->Panel1->isVisible());
        QCOMPARE(w->focusWidget(), w->Edit1);
        QVERIFY(w->CURRENT_ACCOUNT.isEmpty());

        w->Edit1->setText("1001");
        w->Edit2->setText("Main");
        w->Edit3->setText("Brokerage");
        w->PSaveBtn->click();
        // Saving fills the existing node instead of adding one, and selects it.
        QCOMPARE(w->TreeView1->topLevelItemCount(), 1);
        QCOMPARE(accountNode(0)->text(0), QString("1001 - Main - Brokerage"));
        QVERIFY(accountNode(0)->isSelected());
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1001"));
        // A new account's first number is the number typed.
        QCOMPARE(w->FIRST_ACCOUNT, QString("1001"));
        QCOMPARE(w->windowTitle(), QString("Windledger - 1001 - Main - Brokerage"));
        // The summary view now shows only the account just saved.
        QCOMPARE(w->ClientDataSet1->filter(), QString("[AccountNo] = '1001'"));
        QVERIFY(w->Panel1->isVisible()); // the panel stays open
        QCOMPARE(accountNumbersOnFile(), QStringList({ "1001" }));
    }

    // The "New Account" node selected in the tree opens the panel for a new
    // account, also after another account was saved through the panel: its
    // Save adds the account and leaves the saved one as it is.
    void newAccountNodeAfterASaveAddsAnAccount()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        // Node 1 is a second "New Account" node; the first save must go into node 0 and leave node
        // 1 as it is.
        w->TNewBtnClick(); // a second "New Account" node
        w->Edit1->setText("1001");
        w->Edit2->setText("Main");
        w->Edit3->setText("Brokerage");
        w->PSaveBtn->click();
        select(accountNode(1));
        w->TreeView1Click();
        QCOMPARE(accountNode(1)->text(0), QString("New Account"));
        w->Edit1->setText("2002");
        w->Edit2->setText("Other");
        w->Edit3->setText("Savings");
        w->PSaveBtn->click();

        // Neither save asked anything: the second one adds 2002 and does not overwrite 1001.
        QCOMPARE(session.asked, QStringList());
        QCOMPARE(accountNumbersOnFile(), QStringList({ "1001", "2002" }));
        QCOMPARE(accountNode(0)->text(0), QString("1001 - Main - Brokerage"));
        QCOMPARE(accountNode(1)->text(0), QString("2002 - Other - Savings"));
        QCOMPARE(w->windowTitle(), QString("Windledger - 2002 - Other - Savings"));
    }

    // Renumbering on a first run, before the purchase and history files are
    // written: the account takes its new number and the window shows it.
    void renumberBeforeTheFilesAreWritten()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        w->Edit1->setText("1001");
        w->Edit2->setText("Main");
        w->Edit3->setText("Brokerage");
        w->PSaveBtn->click();
        // Editing the account just saved and typing a new number renumbers it although the
        // purchase and history files are not written yet; nothing is asked and only the new number
        // is on file.
        w->pmnuEditClick();
        w->Edit1->setText("9009");
        w->PSaveBtn->click();

        QCOMPARE(session.asked, QStringList());
        QCOMPARE(accountNumbersOnFile(), QStringList({ "9009" }));
        QCOMPARE(w->TreeView1->topLevelItemCount(), 1);
        QCOMPARE(accountNode(0)->text(0), QString("9009 - Main - Brokerage"));
        QCOMPARE(w->CURRENT_ACCOUNT, QString("9009"));
        QCOMPARE(w->windowTitle(), QString("Windledger - 9009 - Main - Brokerage"));
    }

    void currentAccountAtStart_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QStringList>("holdingAccounts");
        QTest::addColumn<QString>("current");
        // Without holdings the first account in text order is current: "1000" sorts before "200".
        // With holdings the first in text order among those with holdings wins: holdings in 3 and
        // 2 give 2.
        QTest::newRow("text order without holdings")
            << QStringList { "200", "1000" } << QStringList {} << "1000";
        QTest::newRow("first account with holdings")
            << QStringList { "100", "200" } << QStringList { "200" } << "200";
        QTest::newRow("smallest with holdings")
            << QStringList { "1", "2", "3" } << QStringList { "3", "2" } << "2";
    }
    void currentAccountAtStart()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, holdingAccounts);
        QFETCH(QString, current);
        TestSupport::ScopedWorkDir dir;
        QList<QVariantList> accountRows, holdingRows;
        for (const QString &a : accounts)
            accountRows << account(a, "Name " + a, "Desc");
        for (const QString &a : holdingAccounts)
            holdingRows << holding(a, "SYM" + a, "Name", 1.0, 2.0, 2.0, 0.0);
        writeTable("Accounts.cds", Tables::accountFields(), accountRows);
        writeTable("Summary.cds", Tables::summaryFields(), holdingRows);
        Session session;
        session.start();
        QCOMPARE(Ledgerwind1->CURRENT_ACCOUNT, current);
        // Every account is offered as start account.
        QCOMPARE(Ledgerwind1->CMBSTRTACCNT->count(), accounts.size());
        // Account nodes in index (text) order, each holding under its account.
        QStringList sorted = accounts;
        sorted.sort();
        for (int i = 0; i < sorted.size(); ++i) {
            QCOMPARE(AccountTree::nodeKey(accountNode(i)->text(0)), sorted[i]);
            // A holding is listed under its own account; count() gives how many holding rows that
            // account owns.
            QCOMPARE(accountNode(i)->childCount(), int(holdingAccounts.count(sorted[i])));
        }
    }

    void holdingNodesAndArrows()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(), { account("1001", "Main", "B") });
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding("1001", "A", "Up", 100.0, 12.5, 1250.0, 50.0),
                holding("1001", "B", "Even", 1.0, 1.0, 1.0, 0.0),
                holding("1001", "C", "Down", 1.0, 1.0, 1.0, -0.01),
                holding("1001", "D", "Unknown", 1.0, 1.0, 1.0, QVariant()),
                holding("9999", "E", "Orphan", 1.0, 1.0, 1.0, 1.0) });
        Session session;
        session.start();
        QTreeWidgetItem *node = accountNode(0);
        QCOMPARE(Ledgerwind1->TreeView1->topLevelItemCount(), 1);
        // 9999 has no Accounts row, so its holding gets no node and there is still one top-level
        // node.
        QCOMPARE(node->childCount(), 4); // the orphan gets no node
        {
            // The text is the one of the moment the node was made, even when
            // it is first read later.
            const QLocale made;
            // A German default locale would write 12,5; the text keeps 12.5 because it was formed
            // when the node was made.
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            const QString text = node->child(0)->text(0);
            QLocale::setDefault(made);
            QCOMPARE(text, QString("A - Up - 100 x 12.5 = 1250"));
        }
        // A text set later replaces the stored one.
        node->child(1)->setText(0, "Set later");
        QCOMPARE(node->child(1)->text(0), QString("Set later"));
        // Arrows follow Difference: 50 and 0.0 both give Up, -0.01 gives Down, and a missing
        // Difference gives None and no icon.
        const QList<AccountTree::Arrow> arrows = { AccountTree::Arrow::Up, AccountTree::Arrow::Up,
            AccountTree::Arrow::Down, AccountTree::Arrow::None };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(
                node->child(i)->data(0, AccountTree::HoldingArrowRole).toInt(), int(arrows[i]));
            QCOMPARE(node->child(i)->icon(0).isNull(), arrows[i] == AccountTree::Arrow::None);
        }
    }

    void findAccountInTree()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(),
            { account("1001", "Main", "B"), account("2002", "Second", "C") });
        Session session;
        session.start();
        // The results are positions of top-level nodes; "100" does not match "1001", and no match
        // gives -1.
        QCOMPARE(Ledgerwind1->FindAccountinTree("1001"), 0);
        QCOMPARE(Ledgerwind1->FindAccountinTree("2002"), 1);
        QCOMPARE(Ledgerwind1->FindAccountinTree("100"), -1);
        QCOMPARE(Ledgerwind1->FindAccountinTree("New Account"), -1);
        Ledgerwind1->TNewBtnClick();
        // After TNewBtnClick the "New Account" node is found, at index 2 behind the two accounts.
        QCOMPARE(Ledgerwind1->FindAccountinTree("New Account"), 2);
    }

    void treeSelection()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(),
            { account("1001", "Main", "Brokerage"), account("2002", "A=B", "x"),
                { QVariant(), "F3003", "3003", "Third", "" } });
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding("1001", "IBM", "Intl", 1.0, 1.0, 1.0, 0.0) });
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();

        select(accountNode(0)->child(0)); // a holding node: only the focus mark changes
        w->FOCUSEDCONTROL = "StringGrid1";
        const QString before = w->windowTitle();
        w->TreeView1Click();
        QCOMPARE(w->FOCUSEDCONTROL, QString("TreeView1"));
        QCOMPARE(w->windowTitle(), before);

        select(accountNode(1)); // "=" in the text: nothing but the focus mark
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1001"));

        // This row has first number F3003 and an empty description, hence the trailing " - " in
        // the title; with no holdings its filtered summary view is empty.
        select(accountNode(2));
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("3003"));
        QCOMPARE(w->FIRST_ACCOUNT, QString("F3003"));
        QCOMPARE(w->windowTitle(), QString("Windledger - 3003 - Third - "));
        QCOMPARE(w->ClientDataSet1->filter(), QString("[AccountNo] = '3003'"));
        QCOMPARE(w->ClientDataSet1->recordCount(), 0);

        // Going back to 1001 restores its title and its one holding in the view.
        select(accountNode(0));
        w->TreeView1Click();
        QCOMPARE(w->windowTitle(), QString("Windledger - 1001 - Main - Brokerage"));
        QCOMPARE(w->ClientDataSet1->recordCount(), 1);

        w->TQuoteBtn->setEnabled(false); // a quote run: nothing at all happens
        w->FOCUSEDCONTROL = "StringGrid1";
        select(accountNode(2));
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1001"));
        // Not even the focus mark changes while the Quote button is off.
        QCOMPARE(w->FOCUSEDCONTROL, QString("StringGrid1"));
    }

    void selectionOfAnAccountWithoutRowKeepsFirstAccount()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable(
            "Accounts.cds", Tables::accountFields(), { { QVariant(), "F1", "1", "One", "" } });
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->SetOnButns(); // no holdings switched the row buttons (Quote among them) off
        // The node is renamed to a number with no Accounts row: the current account follows the
        // node text, while FIRST_ACCOUNT keeps the value it had.
        accountNode(0)->setText(0, "77 - Gone - ");
        select(accountNode(0));
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("77"));
        QCOMPARE(w->FIRST_ACCOUNT, QString("F1"));
    }

    void editAccountInformation()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable(
            "Accounts.cds", Tables::accountFields(), { account("1001", "Roth-IRA", "Long term") });
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        w->TreeView1->clearSelection();
        w->pmnuEditClick();
        QVERIFY(w->Panel1->isHidden()); // nothing selected

        select(accountNode(0));
        w->pmnuEditClick();
        QVERIFY(w->Panel1->isVisible());
        QCOMPARE(w->Edit1->text(), QString("1001"));
        QCOMPARE(w->Edit2->text(), QString("Roth-IRA"));
        QCOMPARE(w->Edit3->text(), QString("Long term"));

        w->Panel1->hide();
        w->pmnuAddNewClick(); // "New Account" node and empty fields
        for (QLineEdit *field : { w->Edit1, w->Edit2, w->Edit3 })
            QCOMPARE(field->text(), QString());
        select(accountNode(1));
        w->pmnuEditClick(); // the node holds no number: nothing is set
        QVERIFY(w->Panel1->isVisible());
        QCOMPARE(w->Edit1->text(), QString());
    }

    // An account saved during the run is offered as start account at once.
    void savedAccountJoinsStartAccountList()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(), { account("1001", "Main", "B") });
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        // A start account is chosen before the save; it must still be chosen afterwards.
        w->CMBSTRTACCNT->setCurrentIndex(0);
        w->TNewBtnClick();
        w->Edit1->setText("2002");
        w->Edit2->setText("Second");
        w->PSaveBtnClick();
        QStringList entries;
        for (int i = 0; i < w->CMBSTRTACCNT->count(); ++i)
            entries << w->CMBSTRTACCNT->itemText(i);
        // The list shows account names, the new one after the existing one.
        QCOMPARE(entries, QStringList({ "Main", "Second" }));
        QCOMPARE(w->CMBSTRTACCNT->currentText(), QString("Main")); // the choice stays
    }

    // A new number typed for an account opened with "Edit Account
    // Information" renumbers it in every table; a number another account has
    // is refused and nothing changes.
    void renumberAccount_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("notice");
        QTest::newRow("free number") << "9009"
                                     << "";
        QTest::newRow("number in use") << "2002"
                                       << "The Account Number \"2002\" is already used by another "
                                          "Account: the Account keeps its number \"1001\".";
        // A blank is no number: " " is refused as empty, so blanks at the ends do not count.
        QTest::newRow("no number") << " "
                                   << "An Account Number cannot be empty: the Account keeps its "
                                      "number \"1001\".";
    }
    void renumberAccount()
    {
        QFETCH(QString, number);
        QFETCH(QString, notice);
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(),
            { account("1001", "Main", "B"), account("2002", "Other", "C") });
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding("1001", "IBM", "Intl", 1.0, 1.0, 1.0, 0.0),
                holding("2002", "KO", "Coke", 1.0, 1.0, 1.0, 0.0) });
        writeTable("Purchases.cds", Tables::purchaseFields(),
            { { QVariant(), "1001", "1001", "IBM", "Intl", 1.0, 1.0, 1.0 } });
        writeTable("History.cds", Tables::historyFields(),
            { { QVariant(), "1001", "1001", "IBM", "Intl", 1.0, 1.0, 1.0 } });
        // The three tables whose rows carry the account number; their bytes are kept to check that
        // a refusal writes nothing.
        const QStringList files { "Summary.cds", "Purchases.cds", "History.cds" };
        QList<QByteArray> before;
        for (const QString &file : files)
            before << fileBytes(file);
        Session session(true);
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        select(accountNode(0));
        // The click makes 1001 current before its panel is opened for editing.
        w->TreeView1Click();
        w->pmnuEditClick();
        w->Edit1->setText(number);
        w->PSaveBtnClick();

        // On refusal the notice is the only text shown; a free number asks nothing.
        QCOMPARE(session.asked, notice.isEmpty() ? QStringList() : QStringList { notice });
        if (!notice.isEmpty()) {
            for (int i = 0; i < files.size(); ++i)
                QCOMPARE(fileBytes(files[i]), before[i]);
            QCOMPARE(accountNumbersOnFile(), QStringList({ "1001", "2002" }));
            QCOMPARE(accountNode(0)->text(0), QString("1001 - Main - B"));
            return;
        }
        QStringList numbers = accountNumbersOnFile();
        numbers.sort();
        QCOMPARE(numbers, QStringList({ "2002", "9009" }));
        for (const QString &file : files) {
            QStringList owners;
            // Positions 1 to 3 are FrstAccountNo, AccountNo and Symbol in all three field lists,
            // so the summary names serve each file. Both numbers of the IBM row must become 9009
            // and no 1001 may remain.
            for (const QVariantList &row : readTable(file))
                owners << row[SumFrstAccountNo].toString() + "/" + row[SumAccountNo].toString()
                        + "/" + row[SumSymbol].toString();
            owners.sort();
            QVERIFY2(
                !owners.join(',').contains("1001"), qPrintable(file + ": " + owners.join(',')));
            QVERIFY2(owners.contains("9009/9009/IBM"), qPrintable(file + ": " + owners.join(',')));
        }
        // The tree still has two accounts; the renamed node keeps its holding and is current, and
        // the summary view shows that row.
        QCOMPARE(w->TreeView1->topLevelItemCount(), 2);
        const int node = w->FindAccountinTree("9009");
        QVERIFY(node >= 0);
        QCOMPARE(accountNode(node)->text(0), QString("9009 - Main - B"));
        QCOMPARE(accountNode(node)->childCount(), 1);
        QCOMPARE(w->CURRENT_ACCOUNT, QString("9009"));
        QCOMPARE(w->ClientDataSet1->recordCount(), 1);
    }

    // With no holdings anywhere, the start account chosen and saved is the
    // current account after a restart.
    void startAccountWithoutHoldings()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(),
            { account("1001", "First", "A"), account("2002", "Second", "B") });
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        // The Save button on this tab stores the start account chosen in the list.
        w->TabControl1->setCurrentWidget(w->TabItem5);
        w->CMBSTRTACCNT->setCurrentIndex(w->CMBSTRTACCNT->findText("Second"));
        w->TSaveBtnClick();
        session.stop();
        session.start();
        // The window is fetched again after the restart instead of reusing the pointer from the
        // stopped session.
        w = Ledgerwind1;
        w->show();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("2002"));
        QCOMPARE(w->ClientDataSet1->filter(), QString("[AccountNo] = '2002'"));
    }

    // An account number stored with blanks at either end is the account its
    // node shows: selected and deleted like any other.
    void accountNumberWithBlanksFound()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(),
            { account("1001", "Main", "B"), account(" 2002 ", "Other", "C") });
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding("1001", "IBM", "Intl", 1.0, 1.0, 1.0, 0.0) });
        Session session(true);
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        // The look-up uses the stored number with its blanks, and the current account keeps them
        // too.
        const int node = w->FindAccountinTree(" 2002 ");
        QVERIFY(node >= 0);
        select(accountNode(node));
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, QString(" 2002 "));
        // Session(true) confirms the delete; the account has no holdings, so it goes.
        w->pmnuDeleteClick();
        QCOMPARE(accountNumbersOnFile(), QStringList({ "1001" }));
        QCOMPARE(w->TreeView1->topLevelItemCount(), 1);
    }

    void savingExistingAccountResetsTotals()
    {
        TestSupport::ScopedWorkDir dir;
        // Total 5000, NetAmt 250 and a DateCreated text that saving the account must replace.
        writeTable("Accounts.cds", Tables::accountFields(),
            { { QVariant(), "1001", "1001", "Main", "B", 5000.0, 250.0, "old text" } });
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        select(accountNode(0));
        w->pmnuEditClick();
        w->Edit2->setText("Renamed");
        w->PSaveBtnClick();
        const QList<QVariantList> rows = readTable("Accounts.cds");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][AccAccountName].toString(), QString("Renamed"));
        QCOMPARE(rows[0][AccTotal].toDouble(), 0.0);
        QCOMPARE(rows[0][AccNetAmt].toDouble(), 0.0);
        QVERIFY(rows[0][AccDateCreated].toString() != "old text");
        QVERIFY(!rows[0][AccDateCreated].toString().isEmpty());
        QCOMPARE(accountNode(0)->text(0), QString("1001 - Renamed - B"));
    }

    void deleteAccountWithHoldingsIsRefused()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(), { account("1001", "Main", "B") });
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding("1001", "IBM", "Intl", 1.0, 1.0, 1.0, 0.0) });
        Session session(true);
        session.start();
        Ledgerwind1->show();
        const QByteArray before = fileBytes("Accounts.cds");
        // 1001 is current and owns a holding, so delete shows only the refusal, as a confirmation,
        // and writes nothing.
        Ledgerwind1->pmnuDeleteClick();
        QCOMPARE(
            session.asked, QStringList({ "You cannot Delete an Account with Summary Records." }));
        QCOMPARE(session.kinds, QList<DialogRequest::Kind>({ DialogRequest::Confirmation }));
        QCOMPARE(fileBytes("Accounts.cds"), before);
        QCOMPARE(Ledgerwind1->TreeView1->topLevelItemCount(), 1);
    }

    void deleteAccount_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK deletes") << true;
        QTest::newRow("Cancel keeps") << false;
    }
    void deleteAccount()
    {
        QFETCH(bool, ok);
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(),
            { account("1001", "Main", "B"), account("2002", "Other", "C") });
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding("2002", "IBM", "Intl", 1.0, 1.0, 1.0, 0.0) });
        Session session(ok);
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        select(accountNode(0));
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, QString("1001"));
        w->pmnuDeleteClick();
        // The question names the account; with Cancel the file and the tree stay as they were.
        QCOMPARE(session.asked, QStringList({ "Do You want to Delete: 1001 ? " }));
        if (!ok) {
            QCOMPARE(accountNumbersOnFile(), QStringList({ "1001", "2002" }));
            QCOMPARE(w->TreeView1->topLevelItemCount(), 2);
            return;
        }
        QCOMPARE(accountNumbersOnFile(), QStringList({ "2002" }));
        QCOMPARE(w->TreeView1->topLevelItemCount(), 1);
        // After OK 2002 is current, its one holding is back under its node, and its total is 1.00,
        // that holding's amount.
        QCOMPARE(accountNode(0)->childCount(), 1); // holdings rebuilt
        QCOMPARE(w->CURRENT_ACCOUNT, QString("2002"));
        QCOMPARE(w->ClientDataSet1->filter(), QString("[AccountNo] = '2002'"));
        // The window names the account now current, not the deleted one.
        QCOMPARE(w->windowTitle(), QString("Windledger - 2002 - Other - C"));
        QCOMPARE(w->Label5->text(), QString("Total: 1.00"));
    }

    void deleteAllHoldingsReachesFileOnClose()
    {
        TestSupport::ScopedWorkDir dir;
        writeTable("Accounts.cds", Tables::accountFields(),
            { account("1001", "Main", "B"), account("2002", "Other", "C") });
        writeTable("Summary.cds", Tables::summaryFields(),
            { holding("1001", "IBM", "Intl", 1.0, 1.0, 1.0, 0.0),
                holding("1001", "KO", "Coke", 1.0, 1.0, 1.0, 0.0),
                holding("2002", "T", "ATT", 1.0, 1.0, 1.0, 0.0) });
        Session session(true);
        session.start();
        Ledgerwind1->show();
        // 1001 is current because it is the first number with holdings.
        QCOMPARE(Ledgerwind1->CURRENT_ACCOUNT, QString("1001"));
        Ledgerwind1->pmnuDeleteAll1Click();
        QCOMPARE(session.asked,
            QStringList({ "Do You want to Delete All Stocks from: 1001 in the Account ?" }));
        // Delete All empties the view at once and updates the tree and total, leaving 2002's
        // holding alone.
        QCOMPARE(Ledgerwind1->ClientDataSet1->recordCount(), 0);
        // The tree and the totals no longer show the holdings deleted.
        QCOMPARE(Ledgerwind1->TreeView1->topLevelItem(0)->childCount(), 0);
        QCOMPARE(Ledgerwind1->TreeView1->topLevelItem(1)->childCount(), 1);
        QCOMPARE(Ledgerwind1->Label5->text(), QString("Total: 0.00"));
        // The file changes only after the session stops: only T remains.
        session.stop();
        const QList<QVariantList> rows = readTable("Summary.cds");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][SumSymbol].toString(), QString("T"));
    }

    // --- the confirmation window itself (shown without a modal loop)

    void confirmationWindowAnswers()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        TLedgerwind1 *w = Ledgerwind1;
        w->show();
        w->move(140, 90);
        w->MESSAGEWIN_MSG = "Do You want to Delete: X ?";
        // Set to false so that the show below must set it.
        w->CANCEL_FLG = false;

        MessageWin1->show(); // shown: the text, the place, cancelled until OK
        QCOMPARE(MessageWin1->Label1->text(), QString("Do You want to Delete: X ?"));
        // The window opens at the main window's position.
        QCOMPARE(MessageWin1->pos(), w->pos());
        QVERIFY(w->CANCEL_FLG);
        MessageWin1->close(); // the window's own close control
        QVERIFY(w->CANCEL_FLG);

        MessageWin1->show();
        MessageWin1->OKBtn->click();
        QVERIFY(!w->CANCEL_FLG);
        QVERIFY(!MessageWin1->isVisible());

        MessageWin1->show();
        MessageWin1->CancelBtn->click();
        QVERIFY(w->CANCEL_FLG);
    }

    void showModalGoesThroughTheHook()
    {
        TestSupport::ScopedWorkDir dir;
        Session session;
        session.start();
        // Through the session's answer hook ShowModal returns without a modal loop: true is taken
        // as OK, false as Cancel.
        session.answer = [](const DialogRequest &) { return DialogAnswer { true, {} }; };
        Ledgerwind1->MESSAGEWIN_MSG = "Sure?";
        MessageWin1->ShowModal();
        QVERIFY(!Ledgerwind1->CANCEL_FLG);
        session.answer = [](const DialogRequest &) { return DialogAnswer { false, {} }; };
        MessageWin1->ShowModal();
        QVERIFY(Ledgerwind1->CANCEL_FLG);
        // Both calls passed the message text to the hook.
        QCOMPARE(session.asked, QStringList({ "Sure?", "Sure?" }));
    }
};

LEDGER_TEST_MAIN(AccountsTest)
#include "accounts_test.moc"
