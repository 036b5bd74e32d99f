// The tab switch with its button sets and panel marks, the Menu, Print and
// Help buttons, and the entry panels' open and close handlers.

#include "platform/dataset/dataset.h"
#include "reports/prntprmt.h"
#include "window/dialogkeys.h"
#include "window/gridsetup.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

using TabRules::Button;
using TabRules::ButtonSet;

namespace {

// Every menu of the Menu button opens at this screen point.
const QPoint menuPoint(150, 150);

void showPanel(Panel *panel)
{
    panel->show();
    panel->raise();
}

} // namespace

static QPushButton *toolButton(TLedgerwind1 *w, Button b)
{
    switch (b) {
    case Button::New:
        return w->TNewBtn;
    case Button::Quote:
        return w->TQuoteBtn;
    case Button::Save:
        return w->TSaveBtn;
    case Button::AddRow:
        return w->TAddRowBtn;
    case Button::Delete:
        return w->TDelBtn;
    case Button::Up:
        return w->TUpBtn;
    case Button::Down:
        return w->TDwnBtn;
    case Button::Print:
        return w->TPrintBtn;
    case Button::Merge:
        return w->TMergeBtn;
    case Button::Help:
        return w->THelpBtn;
    }
    return nullptr;
}

static void applyButtonSet(TLedgerwind1 *w, ButtonSet set)
{
    for (int i = 0; i < TabRules::buttonCount; ++i) {
        const std::optional<bool> on = TabRules::buttonState(set, Button(i));
        if (on)
            toolButton(w, Button(i))->setEnabled(*on);
    }
}

void TLedgerwind1::EnableButtons()
{
    applyButtonSet(this, ButtonSet::Enable);
}

void TLedgerwind1::DisableButtons()
{
    applyButtonSet(this, ButtonSet::Disable);
}

void TLedgerwind1::SetOffButns()
{
    applyButtonSet(this, ButtonSet::SetOff);
}

void TLedgerwind1::SetOnButns()
{
    applyButtonSet(this, ButtonSet::SetOn);
}

void TLedgerwind1::TabControl1Change()
{
    EnableButtons();
    Panel3->hide();
    Panel5->hide();
    Panel6->hide();

    const int page = TabControl1->currentIndex();
    const bool summaryEmpty = ClientDataSet1->recordCount() == 0;
    const TabRules::TabSwitch t
        = TabRules::tabSwitch(page, summaryEmpty, Panel6->Tag, Panel3->Tag, Panel5->Tag);
    if (t.disableButtons)
        DisableButtons();
    if (t.showHoldingPanel)
        showPanel(Panel6);
    if (t.showCalendarPanel)
        showPanel(Panel3);
    if (t.showTransactionPanel)
        showPanel(Panel5);
    if (t.redrawCharts)
        ChartSetup();
    // The page shows the current theme. A style sheet reaches every widget
    // of the window, new ones included, so applying it once is enough;
    // applying another theme first only repolished the window twice.
    if (t.applyTheme)
        SetStyle(STYLE_INDEX);
}

void TLedgerwind1::TMenuBtnClick()
{
    const TabRules::MenuAction a
        = TabRules::menuButton(TabControl1->currentIndex(), FOCUSEDCONTROL);
    QMenu *menu = nullptr;
    switch (a.menu) {
    case TabRules::Menu::Tree:
        menu = PopupMenu1;
        break;
    case TabRules::Menu::Quotes:
        menu = PopupMenu2;
        break;
    case TabRules::Menu::Transactions:
        menu = PopupMenu3;
        break;
    case TabRules::Menu::Chart:
        menu = PopupMenu4;
        break;
    case TabRules::Menu::None:
        break;
    }
    if (menu)
        menu->popup(menuPoint);
    if (a.panel == TabRules::EntryPanel::Holding)
        StringGrid1DblClick();
    else if (a.panel == TabRules::EntryPanel::Transaction)
        StringGrid2DblClick();
}

void TLedgerwind1::StringGrid1DblClick()
{
    showPanel(Panel6);
    Panel6->Tag = 1;
}

void TLedgerwind1::StringGrid2DblClick()
{
    showPanel(Panel5);
    Panel5->Tag = 1;
}

void TLedgerwind1::TPrintBtnClick()
{
    // The print dialog is made at start-up; only a run without it makes one.
    if (!PRINT_FLG)
        PrntPrmt1 = new TPrntPrmt1;
    DialogKeys::present(PrntPrmt1);
}

void TLedgerwind1::THelpBtnClick()
{
    ShowHelpWindow();
}

void TLedgerwind1::Edit7DblClick()
{
    showPanel(Panel3);
    Panel3->Tag = 1;
}

void TLedgerwind1::pmnuDateClick()
{
    // Shown without its mark: a tab switch does not bring it back.
    showPanel(Panel3);
}

void TLedgerwind1::CanPurDteBtnClick()
{
    Panel3->hide();
    Panel3->Tag = 0;
}

void TLedgerwind1::CalCloseBtnClick()
{
    Panel3->hide();
    Panel3->Tag = 0;
}

void TLedgerwind1::PCloseBtnClick()
{
    Panel1->hide();
}

void TLedgerwind1::Panel4DblClick()
{
    Panel4->hide();
}
