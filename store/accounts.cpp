// Accounts: the account nodes and the start-account list, the current
// account, the account panel's save, and the two delete commands.

#include "platform/dataset/dataset.h"
#include "store/renumber.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/accounttree.h"
#include "window/ledgerwind.h"
#include "window/messagewin.h"
#include "window/widgets.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>

using namespace FieldPos;

namespace {

QString accountNodeText(const DataSet *accounts)
{
    return AccountTree::accountNodeText(accounts->text(AccAccountNo),
        accounts->text(AccAccountName), accounts->text(AccAccountDesc));
}

// Date and time of a save as the account row keeps it: short date, a blank,
// the long time form (without a time-zone name, which the field has no room for).
QString savedAtText(const QDateTime &moment)
{
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(moment.time(), timeFormat.trimmed());
}

} // namespace

void TLedgerwind1::GetAccounts()
{
    TreeView1->clear();
    OpenDataFile4();
    ClientDataSet4->first();
    if (ClientDataSet4->recordCount() > 0) {
        CURRENT_ACCOUNT = ClientDataSet4->text(AccAccountNo);
        FIRST_ACCOUNT = ClientDataSet4->text(AccFrstAccountNo);
    } else {
        CreateNewAccount();
    }
    CMBSTRTACCNT->clear();
    while (!ClientDataSet4->eof()) {
        try {
            auto *node = new QTreeWidgetItem(TreeView1);
            node->setText(0, accountNodeText(ClientDataSet4));
            CMBSTRTACCNT->addItem(ClientDataSet4->text(AccAccountName));
        } catch (...) {
            // A row that cannot be shown is left out; the others still are.
        }
        ClientDataSet4->next();
    }
    SelectStoredStartAccount();
    ClientDataSet4->first();
    ClientDataSet4->close();
}

void TLedgerwind1::FillStartAccountList()
{
    const QString chosen
        = CMBSTRTACCNT->currentIndex() >= 0 ? CMBSTRTACCNT->currentText() : QString();
    CMBSTRTACCNT->clear();
    for (int row = 0; row < ClientDataSet4->recordCount(); ++row)
        CMBSTRTACCNT->addItem(ClientDataSet4->valueAt(row, AccAccountName).toString());
    const int entry = chosen.isEmpty() ? -1 : CMBSTRTACCNT->findText(chosen);
    if (entry >= 0)
        CMBSTRTACCNT->setCurrentIndex(entry);
    else
        SelectStoredStartAccount();
}

bool TLedgerwind1::LocateAccount(const QString &number)
{
    DataSet &accounts = *ClientDataSet4;
    if (accounts.locate(QStringLiteral("AccountNo"), { number }))
        return true;
    const QString shown = number.trimmed();
    for (int row = 0; row < accounts.recordCount(); ++row) {
        if (accounts.valueAt(row, AccAccountNo).toString().trimmed() == shown) {
            accounts.setRecNo(row);
            return true;
        }
    }
    return false;
}

bool TLedgerwind1::RenumberAccount(const QString &from, const QString &to)
{
    OpenDataFile4();
    const bool taken = ClientDataSet4->locate(QStringLiteral("AccountNo"), { to });
    ClientDataSet4->close();
    if (to.isEmpty() || taken) {
        MESSAGEWIN_MSG
            = (to.isEmpty() ? QStringLiteral("An Account Number cannot be empty")
                            : QStringLiteral("The Account Number \"%1\" is already used by "
                                             "another Account")
                                  .arg(to))
            + QStringLiteral(": the Account keeps its number \"%1\".").arg(from);
        MessageWin1->ShowModal();
        return false;
    }
    if (!StorePendingEntries())
        return false;

    // The views write what they hold, the files are renumbered, and the views
    // and the tree show the files again, also when one could not be written.
    QString failure;
    try {
        for (DataSet *view : { ClientDataSet1, ClientDataSet2, ClientDataSet3 })
            if (view->isActive() && view->isModified())
                view->saveToFile();
        for (const QString &file : { Tables::AccountsFile, Tables::SummaryFile,
                 Tables::PurchasesFile, Tables::HistoryFile }) {
            const QString path = ROOTPATH + FILE_DELIM + file;
            if (QFile::exists(path))
                AccountNumbers::renumberFile(path, from, to);
        }
    } catch (const DataSetError &error) {
        failure = error.message();
    }
    // A view whose file is not written yet (a first run) holds no rows.
    for (DataSet *view : { ClientDataSet1, ClientDataSet6, ClientDataSet2, ClientDataSet3 })
        if (view->isActive() && QFile::exists(view->fileName()))
            ViewSync::reload(*view);

    GetAccounts();
    ClientDataSet1->setFilter(QString());
    LoadSummary();
    OpenDataFile4();
    if (LocateAccount(failure.isEmpty() ? to : from)) {
        CURRENT_ACCOUNT = ClientDataSet4->text(AccAccountNo);
        FIRST_ACCOUNT = ClientDataSet4->text(AccFrstAccountNo);
    }
    ClientDataSet4->close();
    ClientDataSet1->setFilter(Tables::accountFilter(CURRENT_ACCOUNT));
    SelectAccountNode(CURRENT_ACCOUNT);
    if (!failure.isEmpty())
        throw DataSetError(failure);
    return true;
}

void TLedgerwind1::LoadSummary()
{
    // The rows come by account: each account's node is sought once and
    // takes its holdings in one insertion.
    int node = -1;
    QList<QTreeWidgetItem *> holdings;
    auto addHoldings = [&] {
        if (!holdings.isEmpty())
            TreeView1->topLevelItem(node)->addChildren(holdings);
        holdings.clear();
    };
    try {
        if (ClientDataSet1->recordCount() > 0) {
            const QIcon upArrow(Image1->pixmap());
            const QIcon downArrow(Image2->pixmap());
            QString nodeAccount;
            ClientDataSet1->first();
            // Read by row, not by moving the current row: every move redraws
            // the fields that show the current holding.
            const DataSet &summary = *ClientDataSet1;
            for (int row = 0; row < summary.recordCount(); ++row) {
                FIRST_ACCOUNT = summary.valueAt(row, SumFrstAccountNo).toString();
                CURRENT_ACCOUNT = summary.valueAt(row, SumAccountNo).toString();
                if (node < 0 || CURRENT_ACCOUNT != nodeAccount) {
                    addHoldings();
                    node = FindAccountinTree(CURRENT_ACCOUNT);
                    nodeAccount = CURRENT_ACCOUNT;
                }
                if (node >= 0)
                    holdings.append(MakeHoldingNode(upArrow, downArrow, row));
            }
            addHoldings();
        }
        ClientDataSet1->first();
        if (ClientDataSet1->recordCount() == 0)
            return; // no first row to take the account from
        FIRST_ACCOUNT = ClientDataSet1->text(SumFrstAccountNo);
        CURRENT_ACCOUNT = ClientDataSet1->text(SumAccountNo);
        SetGrid1();
    } catch (...) {
        // Holding nodes are a convenience: a failure keeps the nodes made
        // before it and leaves the rest of the tree as it is.
        addHoldings();
    }
}

void TLedgerwind1::CreateNewAccount()
{
    try {
        // A new account starts from empty fields, not the last account's.
        m_panelAccount.clear();
        for (QLineEdit *field : { Edit1, Edit2, Edit3 })
            field->clear();
        Panel1->show();
        Panel1->raise();
        auto *node = new QTreeWidgetItem(TreeView1);
        node->setText(0, AccountTree::NewAccountText);
        Edit1->setFocus();
    } catch (...) {
    }
}

void TLedgerwind1::TNewBtnClick()
{
    CreateNewAccount();
}

void TLedgerwind1::PSaveBtnClick()
{
    const QString number = Tables::accountNumberToStore(Edit1->text());
    // A panel opened on an account and saved with another number renumbers
    // that account, or says why it cannot; it never adds a second account.
    if (!m_panelAccount.isEmpty() && number != m_panelAccount
        && !RenumberAccount(m_panelAccount, number))
        return;
    m_panelAccount = number;
    OpenDataFile4();
    ClientDataSet4->setIndexFieldNames(QStringLiteral("AccountNo"));
    if (ClientDataSet4->locate(QStringLiteral("AccountNo"), { number }))
        ClientDataSet4->edit();
    else
        ClientDataSet4->append();
    const QDateTime now = QDateTime::currentDateTime();
    ClientDataSet4->setValue(AccFrstAccountNo, number);
    ClientDataSet4->setValue(AccAccountNo, number);
    ClientDataSet4->setValue(AccAccountName, Edit2->text());
    ClientDataSet4->setValue(AccAccountDesc, Edit3->text());
    ClientDataSet4->setValue(AccTotal, 0.0);
    ClientDataSet4->setValue(AccNetAmt, 0.0);
    ClientDataSet4->setValue(AccDateCreated, savedAtText(now));
    ClientDataSet4->setValue(AccLastUpdated, now);
    ClientDataSet4->post();

    const QString nodeText = accountNodeText(ClientDataSet4);
    int index = FindAccountinTree(number);
    if (index >= 0) {
        TreeView1->topLevelItem(index)->setText(0, nodeText);
    } else {
        index = FindAccountinTree(AccountTree::NewAccountText);
        if (index >= 0) {
            QTreeWidgetItem *node = TreeView1->topLevelItem(index);
            node->setText(0, nodeText);
            TreeView1->clearSelection();
            TreeView1->setCurrentItem(node);
            node->setSelected(true);
        }
    }
    if (CURRENT_ACCOUNT.isEmpty()) {
        CURRENT_ACCOUNT = number;
        if (FIRST_ACCOUNT.isEmpty())
            FIRST_ACCOUNT = number;
    }
    FillStartAccountList();
    ClientDataSet4->close();
    SetOnButns();
    TreeView1Click();
}

void TLedgerwind1::pmnuDeleteClick()
{
    if (ClientDataSet1->recordCount() > 0) {
        MESSAGEWIN_MSG = QStringLiteral("You cannot Delete an Account with Summary Records.");
        MessageWin1->ShowModal();
        return;
    }
    MESSAGEWIN_MSG
        = QStringLiteral("Do You want to Delete: ") + CURRENT_ACCOUNT + QStringLiteral(" ? ");
    MessageWin1->ShowModal();
    if (CANCEL_FLG)
        return;

    const QString deleted = CURRENT_ACCOUNT;
    OpenDataFile4();
    if (LocateAccount(CURRENT_ACCOUNT))
        ClientDataSet4->deleteRecord();
    ClientDataSet4->close();

    GetAccounts();
    ClientDataSet1->setFilter(QString());
    ClientDataSet1->first();
    while (!ClientDataSet1->eof()) {
        FIRST_ACCOUNT = ClientDataSet1->text(SumFrstAccountNo);
        CURRENT_ACCOUNT = ClientDataSet1->text(SumAccountNo);
        AddToTreeView();
        ClientDataSet1->next();
    }
    if (ClientDataSet1->recordCount() > 0) {
        ClientDataSet1->first();
        FIRST_ACCOUNT = ClientDataSet1->text(SumFrstAccountNo);
        CURRENT_ACCOUNT = ClientDataSet1->text(SumAccountNo);
    }
    if (CURRENT_ACCOUNT == deleted) { // no account took its place
        CURRENT_ACCOUNT.clear();
        FIRST_ACCOUNT.clear();
    }
    ClientDataSet1->setFilter(Tables::accountFilter(CURRENT_ACCOUNT));
    // The window turns to the account now current, as selecting its node
    // does: the deleted one stays named nowhere.
    setWindowTitle(QStringLiteral("Windledger - ") + CURRENT_ACCOUNT);
    if (SelectAccountNode(CURRENT_ACCOUNT))
        TreeView1Click();
}

void TLedgerwind1::pmnuDeleteAll1Click()
{
    const QString first
        = ClientDataSet1->recordCount() > 0 ? ClientDataSet1->text(SumFrstAccountNo) : QString();
    MESSAGEWIN_MSG = QStringLiteral("Do You want to Delete All Stocks from: ") + first
        + QStringLiteral(" in the Account ?");
    MessageWin1->ShowModal();
    if (CANCEL_FLG)
        return;
    ClientDataSet1->first();
    while (ClientDataSet1->recordCount() > 0)
        ClientDataSet1->deleteRecord();
    ShowCurrentHoldings();
}
