#pragma once

// The program's windows made and destroyed around one test, in the test's own
// temporary folder, with every modal question answered "no" and recorded.

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/appwindows.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTableView>
#include <QTest>

class WindowSession
{
public:
    WindowSession()
        : m_answers([this](const DialogRequest &r) {
            asked << r.text;
            return DialogAnswer {};
        })
    {
        start();
    }
    ~WindowSession() { stop(); }

    void start()
    {
        CreateProgramWindows();
        QVERIFY2(Ledgerwind1 && !Ledgerwind1->StartupFailed(), qPrintable(asked.join('\n')));
        // The history is read in the background: the window takes it over
        // from its event loop, as it does for a user.
        QTRY_VERIFY(!Ledgerwind1->ClientDataSet3->isOpening());
    }
    void stop()
    {
        if (Ledgerwind1)
            DestroyProgramWindows();
    }
    void restart()
    {
        stop();
        start();
    }

    TLedgerwind1 *operator->() const { return Ledgerwind1; }

    // Shows the main window and waits until it is the active window, as a
    // user's window is when keys are typed into it.
    bool showActive() const
    {
        Ledgerwind1->show();
        Ledgerwind1->activateWindow();
        return QTest::qWaitForWindowActive(Ledgerwind1);
    }

    // What the first display does to the per-account view.
    void showAccount(const QString &account) const
    {
        Ledgerwind1->CURRENT_ACCOUNT = account;
        Ledgerwind1->ClientDataSet1->setFilter(Tables::accountFilter(account));
    }

    QStringList asked;

private:
    ScopedDialogHandler m_answers;
};

// The grid row whose Symbol cell reads symbol, or -1.
inline int gridRowOf(QTableView *grid, const QString &symbol)
{
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, FieldPos::SumSymbol).data().toString() == symbol)
            return r;
    return -1;
}

// Selects a cell as a click would: the grid's current cell changes, or, when
// the cell is current already, the grid is clicked there.
inline void selectCell(QTableView *grid, int row, int column = 3)
{
    const QModelIndex cell = grid->model()->index(row, column);
    if (grid->currentIndex() != cell) {
        grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
        return;
    }
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

// The symbols of a view in view order.
inline QStringList symbols(DataSet *view)
{
    QStringList out;
    for (int r = 0; r < view->recordCount(); ++r)
        out << view->valueAt(r, FieldPos::SumSymbol).toString();
    return out;
}
