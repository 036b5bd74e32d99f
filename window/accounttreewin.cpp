// The account tree: holding nodes, finding account nodes, the account
// selection and the tree's popup commands.

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/accounttree.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace FieldPos;

namespace {
// A holding node that makes its text when the text is first read. The tree
// gets a node for every holding at start-up and after each quote run, mostly
// under collapsed accounts whose holding texts nobody reads meanwhile. The
// text is the one it would have had when the node was made.
class HoldingNode : public QTreeWidgetItem
{
public:
    HoldingNode(const DataSet &summary, int viewRow)
        : m_symbol(summary.valueAt(viewRow, SumSymbol).toString())
        , m_name(summary.valueAt(viewRow, SumName).toString())
        , m_quantity(summary.valueAt(viewRow, SumQuantity))
        , m_price(summary.valueAt(viewRow, SumPrice))
        , m_amount(summary.valueAt(viewRow, SumExtension))
    {
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0 && !m_textSet && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            if (m_text.isNull()) // never made yet: a made text is never null
                m_text = AccountTree::holdingNodeText(
                    m_symbol, m_name, m_quantity, m_price, m_amount, m_locale);
            return m_text;
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant &value) override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
            m_textSet = true; // a text set later is the node's text from then on
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    QString m_symbol, m_name;
    QVariant m_quantity, m_price, m_amount;
    QLocale m_locale;
    mutable QString m_text;
    bool m_textSet = false;
};

} // namespace

void TLedgerwind1::AddToTreeView()
{
    const int accountIndex = FindAccountinTree(CURRENT_ACCOUNT);
    if (accountIndex >= 0)
        TreeView1->topLevelItem(accountIndex)
            ->addChild(MakeHoldingNode(
                QIcon(Image1->pixmap()), QIcon(Image2->pixmap()), ClientDataSet1->recNo()));
}

void TLedgerwind1::ShowCurrentHoldings()
{
    const DataSet &summary = *ClientDataSet1;
    const int accountIndex = FindAccountinTree(CURRENT_ACCOUNT);
    if (accountIndex >= 0) {
        QTreeWidgetItem *account = TreeView1->topLevelItem(accountIndex);
        qDeleteAll(account->takeChildren());
        const QIcon upArrow(Image1->pixmap());
        const QIcon downArrow(Image2->pixmap());
        QList<QTreeWidgetItem *> holdings;
        for (int row = 0; row < summary.recordCount(); ++row)
            holdings.append(MakeHoldingNode(upArrow, downArrow, row));
        account->addChildren(holdings);
    }
    // The totals walk the view; the holding selected stays selected.
    const int selected = ClientDataSet1->recNo();
    CalcTotals(CURRENT_ACCOUNT);
    if (selected >= 0 && selected < ClientDataSet1->recordCount())
        ClientDataSet1->setRecNo(selected);
}

QTreeWidgetItem *TLedgerwind1::MakeHoldingNode(
    const QIcon &upArrow, const QIcon &downArrow, int viewRow) const
{
    const DataSet &summary = *ClientDataSet1;
    const AccountTree::Arrow arrow = AccountTree::arrowFor(summary.valueAt(viewRow, SumDifference));

    auto *node = new HoldingNode(summary, viewRow);
    if (arrow == AccountTree::Arrow::Up)
        node->setIcon(0, upArrow);
    else if (arrow == AccountTree::Arrow::Down)
        node->setIcon(0, downArrow);
    node->setData(0, AccountTree::HoldingArrowRole, int(arrow));
    return node;
}

int TLedgerwind1::FindAccountinTree(const QString &accountNo)
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        if (AccountTree::nodeKey(TreeView1->topLevelItem(i)->text(0)) == accountNo)
            return i;
    }
    return -1;
}

bool TLedgerwind1::SelectAccountNode(const QString &accountNo)
{
    const int index = FindAccountinTree(accountNo);
    if (index < 0)
        return false;
    QTreeWidgetItem *node = TreeView1->topLevelItem(index);
    TreeView1->clearSelection();
    TreeView1->setCurrentItem(node);
    node->setSelected(true);
    return true;
}

int TLedgerwind1::FindIndexinTreeView()
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        if (TreeView1->topLevelItem(i)->isSelected())
            return i;
    }
    return -1;
}

void TLedgerwind1::TreeView1Click()
{
    if (TreeView1->topLevelItemCount() == 0 || !TQuoteBtn->isEnabled())
        return;
    SelectTreeAccount();
}

void TLedgerwind1::SelectTreeAccount()
{
    if (TreeView1->topLevelItemCount() == 0)
        return;
    FOCUSEDCONTROL = QStringLiteral("TreeView1");
    const int index = FindIndexinTreeView();
    if (index < 0)
        return;
    const QString text = TreeView1->topLevelItem(index)->text(0);
    if (text.contains(QLatin1Char('=')))
        return;
    if (!StorePendingEntries()) {
        // The account stays current: its node is shown selected again.
        SelectAccountNode(CURRENT_ACCOUNT);
        return;
    }
    // The panel now makes a new account: its Save must not renumber the
    // account it saved or edited before.
    if (text == AccountTree::NewAccountText)
        m_panelAccount.clear();

    try {
        // The node shows the number without the blanks a stored one may
        // have at either end; the account is the stored one.
        CURRENT_ACCOUNT = AccountTree::accountNumberOf(text);
        OpenDataFile4();
        if (LocateAccount(CURRENT_ACCOUNT)) {
            CURRENT_ACCOUNT = ClientDataSet4->text(AccAccountNo);
            FIRST_ACCOUNT = ClientDataSet4->text(AccFrstAccountNo);
        }
        ClientDataSet4->close();
        GRPHACCNT = CURRENT_ACCOUNT;

        const int at = int(text.indexOf(QStringLiteral(" - ")));
        if (at >= 0)
            setWindowTitle(QStringLiteral("Windledger - ") + CURRENT_ACCOUNT + QStringLiteral(" - ")
                + text.mid(at + 3));
        else
            setWindowTitle(QStringLiteral("Windledger - ") + CURRENT_ACCOUNT);

        ClientDataSet1->setFilter(Tables::accountFilter(CURRENT_ACCOUNT));
        SetSummaryFilter();
        StringGrid4Click();
        // The History tab and the charts follow the selected account, also
        // where the all-accounts view shows every account: its first holding
        // of this account, else the account's own history.
        if (ClientDataSet6->locate(QStringLiteral("AccountNo"), { CURRENT_ACCOUNT })) {
            StringGrid5Click();
        } else {
            ClientDataSet3->setFilter(Tables::accountFilter(CURRENT_ACCOUNT));
            ClientDataSet3->first();
        }
    } catch (...) {
        // The rest of the selection still runs: first row and totals.
    }
    ClientDataSet1->first();
    CalcTotals(CURRENT_ACCOUNT);
}

void TLedgerwind1::pmnuEditClick()
{
    if (TreeView1->topLevelItemCount() == 0)
        return;
    const int index = FindIndexinTreeView();
    if (index < 0)
        return;
    const AccountTree::PanelFields fields
        = AccountTree::panelFieldsOf(TreeView1->topLevelItem(index)->text(0));
    // The panel edits this account: a Save with another number renumbers it.
    m_panelAccount.clear();
    if (fields.hasNumber) {
        Edit1->setText(fields.number);
        OpenDataFile4();
        if (LocateAccount(fields.number))
            m_panelAccount = ClientDataSet4->text(AccAccountNo);
        ClientDataSet4->close();
    }
    if (fields.hasNameAndDesc) {
        Edit2->setText(fields.name);
        Edit3->setText(fields.desc);
    }
    Panel1->show();
    Panel1->raise();
}

void TLedgerwind1::pmnuExpandClick()
{
    TreeView1->expandAll();
}

void TLedgerwind1::pmnuCollapseClick()
{
    TreeView1->collapseAll();
}

void TLedgerwind1::pmnuAddNewClick()
{
    TNewBtnClick();
}
