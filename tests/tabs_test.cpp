/*
 * Drives the main window through WindowSession to check what switching tabs does. It covers which
 * toolbar buttons end up disabled, which popup menu and side panel the menu button brings up on
 * each page, and when the holding and calendar panels come back. It also checks that the options
 * page reapplies the theme and that print and help reuse one dialog each. Every test starts in a
 * fresh working folder holding the account files that writeFixture() writes, shows an account, and
 * changes pages through switchTo().
 */
#include "gridfixture.h"
#include "reports/prntprmt.h"
#include "testsupport.h"
#include "window/helpwin.h"
#include "window/themes.h"
#include "window/widgets.h"
#include "windowsession.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The values are passed as page indexes of TabControl1, so their order must follow its pages.
enum TabPage { QuotesTab, PurchasesTab, GraphsTab, HistoryTab, OptionsTab };

// Account 1001 holds one holding, account 1003 none.
void writeFixture()
{
    StoreFixture::writeAccounts({ "1001", "1003" });
    GridFixture::writeSummary(
        { { "1001", "IBM", "International Business Machines", 100, 12.5, 1250, 12, 50, {} } });
    StoreFixture::writePurchases({ { "1001", "IBM", "Purchase", 100, 12, QDate(2019, 5, 1) } });
}

void switchTo(WindowSession &w, int page)
{
    // QTabWidget emits no change when the index is already current, so the handler is called
    // directly. Either way, every switchTo() runs the tab change logic once.
    if (w->TabControl1->currentIndex() == page)
        w->TabControl1Change();
    else
        w->TabControl1->setCurrentIndex(page);
}

// The ten buttons a tab switch sets, as names of the disabled ones.
QStringList disabledButtons(WindowSession &w)
{
    QStringList off;
    // The names come out in the order of this list, and the expected lists in the tests follow it.
    for (QPushButton *b : { w->TNewBtn, w->TQuoteBtn, w->TSaveBtn, w->TAddRowBtn, w->TDelBtn,
             w->TUpBtn, w->TDwnBtn, w->TPrintBtn, w->TMergeBtn, w->THelpBtn })
        if (!b->isEnabled())
            off << b->objectName();
    return off;
}

QMenu *openMenu(WindowSession &w)
{
    QMenu *open = nullptr;
    // Each visible menu is hidden so that none stays open into the next check. If several were
    // open, the one returned is the last of them in this list.
    for (QMenu *m : { w->PopupMenu1, w->PopupMenu2, w->PopupMenu3, w->PopupMenu4 })
        if (m->isVisible()) {
            open = m;
            m->hide();
        }
    return open;
}

} // namespace

class TabsTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonSetsForAccountWithoutHoldings()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1003");
        w->SetOffButns(); // as loading an empty view does
        // With no holdings, every button except New, Save and Help is off.
        QCOMPARE(disabledButtons(w),
            QStringList({ "TQuoteBtn", "TAddRowBtn", "TDelBtn", "TUpBtn", "TDwnBtn", "TPrintBtn",
                "TMergeBtn" }));
        for (int page : { PurchasesTab, HistoryTab }) {
            switchTo(w, page);
            // On the purchases and history pages only Save, Add Row and Delete stay off for this
            // account.
            QCOMPARE(disabledButtons(w), QStringList({ "TSaveBtn", "TAddRowBtn", "TDelBtn" }));
        }
        switchTo(w, QuotesTab);
        // Quotes and graphs turn every button back on, even though the account holds nothing.
        QCOMPARE(disabledButtons(w), QStringList());
        switchTo(w, GraphsTab);
        QCOMPARE(disabledButtons(w), QStringList());

        // The same pages of an account with holdings enable everything.
        w.showAccount("1001");
        switchTo(w, PurchasesTab);
        QCOMPARE(disabledButtons(w), QStringList());
        // Turning everything off and on again must bring back the full set, so SetOnButns()
        // re-enables each button that SetOffButns() disabled.
        w->SetOffButns();
        w->SetOnButns();
        QCOMPARE(disabledButtons(w), QStringList());
    }

    void holdingPanelSurvivesTabSwitches()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        switchTo(w, QuotesTab);
        // On the quotes page the menu button shows Panel6 and sets its Tag to 1. openMenu() closes
        // any popup that came with it.
        w->TMenuBtn->click();
        openMenu(w);
        QVERIFY(!w->Panel6->isHidden());
        // Tag 1 brings the panel back: leaving the page hides it, and returning shows it again.
        QCOMPARE(w->Panel6->Tag, 1);
        switchTo(w, PurchasesTab);
        QVERIFY(w->Panel6->isHidden());
        switchTo(w, QuotesTab);
        QVERIFY(!w->Panel6->isHidden());
        w->QuoteInputExitBtn->click();
        // The exit button clears the Tag, so after a round trip the panel stays hidden.
        QCOMPARE(w->Panel6->Tag, 0);
        switchTo(w, PurchasesTab);
        switchTo(w, QuotesTab);
        QVERIFY(w->Panel6->isHidden());
    }

    void calendarMarks()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        switchTo(w, PurchasesTab);
        // From the transactions menu: shown, but gone after the next switch.
        w->pmnuDate->trigger();
        QVERIFY(!w->Panel3->isHidden());
        // Opened from the menu, the panel keeps Tag 0, which is why the next visit leaves it
        // hidden.
        QCOMPARE(w->Panel3->Tag, 0);
        switchTo(w, QuotesTab);
        switchTo(w, PurchasesTab);
        QVERIFY(w->Panel3->isHidden());
        // From a double click on the date field: back on every visit.
        w->Edit7DblClick();
        // The double click sets Tag 1. The loop runs twice to show that the panel returns on every
        // visit, not only on the first.
        QCOMPARE(w->Panel3->Tag, 1);
        for (int i = 0; i < 2; ++i) {
            switchTo(w, HistoryTab);
            QVERIFY(w->Panel3->isHidden());
            switchTo(w, PurchasesTab);
            QVERIFY(!w->Panel3->isHidden());
        }
        // Its stop button ends that.
        w->CanPurDteBtn->click();
        QVERIFY(w->Panel3->isHidden());
        switchTo(w, QuotesTab);
        switchTo(w, PurchasesTab);
        QVERIFY(w->Panel3->isHidden());
        // The hidden Close button does the same.
        w->Edit7DblClick();
        // Called directly, CalCloseBtnClick() clears the Tag just as the stop button does.
        w->CalCloseBtnClick();
        QCOMPARE(w->Panel3->Tag, 0);
    }

    void menuButton_data()
    {
        // The columns are: page, the tab shown; focused, the control name put in FOCUSEDCONTROL;
        // menu, the object name of the popup expected open, or empty for none; and panel, Panel5
        // or Panel6 expected shown with Tag 1, or empty for neither.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("panel");
        // On the quotes page the popup follows the last focused control (tree or grid), and the
        // transactions grid gives none, while Panel6 shows in all three cases.
        QTest::newRow("quotes, tree last") << int(QuotesTab) << "TreeView1"
                                           << "PopupMenu1"
                                           << "Panel6";
        QTest::newRow("quotes, grid last") << int(QuotesTab) << "StringGrid1"
                                           << "PopupMenu2"
                                           << "Panel6";
        QTest::newRow("quotes, transactions last") << int(QuotesTab) << "StringGrid2"
                                                   << ""
                                                   << "Panel6";
        // Purchases gives PopupMenu3 and Panel5, graphs gives PopupMenu4 without a panel, and
        // history and options give nothing.
        QTest::newRow("purchases") << int(PurchasesTab) << "TreeView1"
                                   << "PopupMenu3"
                                   << "Panel5";
        QTest::newRow("graphs") << int(GraphsTab) << "StringGrid1"
                                << "PopupMenu4"
                                << "";
        QTest::newRow("history") << int(HistoryTab) << "StringGrid1"
                                 << ""
                                 << "";
        QTest::newRow("options") << int(OptionsTab) << "TreeView1"
                                 << ""
                                 << "";
    }
    void menuButton()
    {
        QFETCH(int, page);
        QFETCH(QString, focused);
        QFETCH(QString, menu);
        QFETCH(QString, panel);
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        w.showAccount("1001");
        switchTo(w, page);
        // Set directly, so the test chooses the last focused control without moving keyboard
        // focus.
        w->FOCUSEDCONTROL = focused;
        w->TMenuBtn->click();
        QMenu *open = openMenu(w);
        QCOMPARE(open ? open->objectName() : QString(), menu);
        QString shown;
        // A panel counts only when it is shown with Tag 1. Were both panels to qualify, Panel6
        // would win by coming last.
        for (Panel *p : { w->Panel5, w->Panel6 })
            if (!p->isHidden() && p->Tag == 1)
                shown = p->objectName();
        QCOMPARE(shown, panel);
    }

    void optionsPageReappliesTheme()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // With style 4 chosen and the sheet cleared, a matching sheet afterwards can only come
        // from the options page reapplying the chosen theme.
        w->STYLE_INDEX = 4;
        w->setStyleSheet(QString());
        switchTo(w, OptionsTab);
        QCOMPARE(w->styleSheet(), themeStyleSheet(themePalettes().at(4)));
    }

    void printAndHelpShowTheSameDialog()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // The global dialog pointers are taken before any click, and the loop presses both buttons
        // twice, so a second press must reuse and show the same objects.
        TPrntPrmt1 *print = PrntPrmt1;
        THelpWin1 *help = HelpWin1;
        for (int i = 0; i < 2; ++i) {
            w->TPrintBtn->click();
            w->THelpBtn->click();
            QCOMPARE(PrntPrmt1, print);
            QCOMPARE(HelpWin1, help);
            QVERIFY(PrntPrmt1->isVisible());
            QVERIFY(HelpWin1->isVisible());
        }
        PrntPrmt1->hide();
        HelpWin1->hide();
        // "Print Accounts" of the tree menu is the same button.
        w->pmnuPrint->trigger();
        QCOMPARE(PrntPrmt1, print);
        QVERIFY(PrntPrmt1->isVisible());
        PrntPrmt1->hide();
    }

    void smallPanelsClose()
    {
        TestSupport::ScopedWorkDir dir;
        writeFixture();
        WindowSession w;
        // Panel1 closes through its close button, and Panel4 through a double click, emitted here
        // as the signal rather than as mouse events.
        w->Panel1->show();
        w->PCloseBtn->click();
        QVERIFY(w->Panel1->isHidden());
        w->Panel4->show();
        emit w->Panel4->doubleClicked();
        QVERIFY(w->Panel4->isHidden());
    }
};

LEDGER_TEST_MAIN(TabsTest)
#include "tabs_test.moc"
