#pragma once

// Helpers of the store's window tests: scripted answers to the modal
// questions, and putting the window on one holding.

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "storefixture.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"
#include "windowsession.h"

#include <QCalendarWidget>
#include <QList>
#include <QTabWidget>

// Answers the questions in order from `replies` (No / Cancel once they run
// out) and records every request.
struct Answers
{
    explicit Answers(QList<bool> answersInOrder = {})
        : replies(std::move(answersInOrder))
    {
    }

    QList<bool> replies;
    QList<DialogRequest> asked;
    ScopedDialogHandler handler { [this](const DialogRequest &r) {
        asked << r;
        return DialogAnswer { replies.isEmpty() ? false : replies.takeFirst(), {} };
    } };

    QStringList texts() const
    {
        QStringList out;
        for (const DialogRequest &r : asked)
            out << r.text;
        return out;
    }
};

// The current account, the holding selected in the per-account view and the
// transactions filtered to it, as a selection in the grids leaves them.
inline void selectHolding(WindowSession &w, const QString &account, const QString &symbol)
{
    w.showAccount(account);
    QVERIFY(w->ClientDataSet1->locate(QStringLiteral("AccountNo;Symbol"), { account, symbol }));
    w->ClientDataSet2->setFilter(Tables::holdingFilter(account, symbol));
    w->ClientDataSet2->first();
    w->WKFRSTTRANDATE = w->ClientDataSet2->eof()
        ? QString()
        : w->ClientDataSet2->text(FieldPos::PurTransactionDate);
}

inline void showTab(WindowSession &w, QWidget *page)
{
    w->TabControl1->setCurrentWidget(page);
}

// A new row begun with Add on the tab `page`, the holding selected first.
inline void addRowOn(WindowSession &w, QWidget *page, const QString &account, const QString &symbol)
{
    showTab(w, page);
    selectHolding(w, account, symbol);
    w->TAddRowBtnClick();
}

// Quantity and price typed into the new purchase, its date picked in the
// calendar.
inline void typePurchase(WindowSession &w, double quantity, double price, const QDate &date)
{
    w->ClientDataSet2->setValue(FieldPos::PurQuantity, quantity);
    w->ClientDataSet2->setValue(FieldPos::PurPrice, price);
    w->Calendar1->setSelectedDate(date);
    w->CalOKBtnClick();
}
