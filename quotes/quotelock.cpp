/*
 * Puts the main window into a busy state and records each disabled control's earlier enabled state
 * in two lists, toolbar buttons and views. The constructor sets the lock flag, wait cursors, busy
 * animation and read-only grids. releaseToolbar gives back the cursors, the indicator and the
 * toolbar list. release also gives back the views, the grids' edit mode and the flag. Both are
 * guarded by flags, so the destructor's call after an explicit release changes nothing.
 */
#include "quotes/quotelock.h"

#include "platform/datalink/gridlink.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

QuoteLock::QuoteLock(TLedgerwind1 *window)
    : m_window(window)
{
    TLedgerwind1 *w = m_window;
    w->m_quoteLocked = true;
    w->setCursor(Qt::WaitCursor);
    w->StringGrid1->setCursor(Qt::WaitCursor);
    w->TQuoteBtn->setCursor(Qt::WaitCursor);
    w->AniIndicator1->setAnimating(true);
    w->LinkGridToDataSource1->setReadOnly(true);
    w->LinkGridToDataSource2->setReadOnly(true);
    for (QPushButton *b :
        { w->TQuoteBtn, w->TNewBtn, w->TSaveBtn, w->TAddRowBtn, w->TDelBtn, w->TUpBtn, w->TDwnBtn,
            w->TPrintBtn, w->TMergeBtn, w->TRenameBtn, w->TMenuBtn, w->TTotalBtn, w->TClcAveCst })
        disable(m_toolbar, b);
    for (QObject *control : std::initializer_list<QObject *> {
             w->TabControl1, w->TreeView1, w->TSortBtn, w->TSinglQtBtn })
        disable(m_views, control);
    // The grid menu's actions go through the same list one by one, so each gets back its own
    // earlier state.
    for (QAction *a : w->PopupMenu2->actions())
        disable(m_views, a);
}

QuoteLock::~QuoteLock()
{
    release();
}

void QuoteLock::disable(QList<Held> &held, QObject *control)
{
    // Only widgets and actions are recorded; any other object is neither disabled nor restored.
    if (auto *widget = qobject_cast<QWidget *>(control)) {
        held.append({ control, widget->isEnabled() });
        widget->setEnabled(false);
    } else if (auto *action = qobject_cast<QAction *>(control)) {
        held.append({ control, action->isEnabled() });
        action->setEnabled(false);
    }
}

void QuoteLock::restore(QList<Held> &held)
{
    for (const Held &h : std::as_const(held)) {
        // A control destroyed meanwhile reads as null through its QPointer, and both casts then
        // skip it.
        if (auto *widget = qobject_cast<QWidget *>(h.control.data()))
            widget->setEnabled(h.enabled);
        else if (auto *action = qobject_cast<QAction *>(h.control.data()))
            action->setEnabled(h.enabled);
    }
    held.clear();
}

void QuoteLock::releaseToolbar()
{
    if (!m_toolbarHeld)
        return;
    m_toolbarHeld = false;
    TLedgerwind1 *w = m_window;
    w->unsetCursor();
    w->StringGrid1->unsetCursor();
    restore(m_toolbar);
    w->TQuoteBtn->unsetCursor();
    w->AniIndicator1->setAnimating(false);
}

void QuoteLock::release()
{
    if (!m_held)
        return;
    releaseToolbar();
    m_held = false;
    TLedgerwind1 *w = m_window;
    w->LinkGridToDataSource1->setReadOnly(false);
    w->LinkGridToDataSource2->setReadOnly(false);
    restore(m_views);
    w->m_quoteLocked = false;
}
