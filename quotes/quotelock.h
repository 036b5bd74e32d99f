#pragma once

#include <QList>
#include <QPointer>

class QObject;
class TLedgerwind1;

// Locks the main window while quote pages are requested (quote run, single
// quote, names run): the request waits in a local event loop, so without the
// lock the user could move to, type into or add another holding meanwhile.
// Hourglass cursors and the busy indicator; the toolbar's editing buttons,
// Quote, Sort, Single Quote, the Quotes grid's menu, the tabs and the tree
// disabled; the Quotes and Purchases grids read-only. Help and Quit stay
// usable. Every control gets back the state it had, when the lock is released
// or, whatever happens, when it goes out of scope.
class QuoteLock
{
public:
    explicit QuoteLock(TLedgerwind1 *window);
    ~QuoteLock();
    QuoteLock(const QuoteLock &) = delete;
    QuoteLock &operator=(const QuoteLock &) = delete;

    // Gives back the cursors, the busy indicator and the toolbar only: the
    // quote run does so before it reloads the window.
    void releaseToolbar();
    // Gives back everything still held.
    void release();

private:
    struct Held
    {
        QPointer<QObject> control;
        bool enabled;
    };
    static void disable(QList<Held> &held, QObject *control);
    static void restore(QList<Held> &held);

    TLedgerwind1 *m_window;
    QList<Held> m_toolbar;
    QList<Held> m_views;
    bool m_toolbarHeld = true;
    bool m_held = true;
};
