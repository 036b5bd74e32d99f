/*
 * A non-modal dialog that narrows Ledgerwind1's ClientDataSet3 to one holding and a span of days,
 * then redraws the value chart. The holding is the current row of ClientDataSet6. OKBtnClick turns
 * both calendar dates into day keys, orders and filters ClientDataSet3, and calls ChartSetup only
 * when rows remain. A DataSetError or a missing holding ends without drawing. The style follows
 * the main window at each show, and Close only hides the dialog.
 */
#include "window/selectdate.h"

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/chartdata.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QCalendarWidget>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSelectDate1 *SelectDate1 = nullptr;

TSelectDate1::TSelectDate1(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDate1"));
    setWindowTitle(QStringLiteral("Select To and From Date"));
    setModal(false);

    // Sets the object name and returns the widget with its own type, so each member is created,
    // named and assigned in one expression.
    auto named = [this](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    Label1 = named(new QLabel(QStringLiteral("From Date"), this), "Label1");
    Label2 = named(new QLabel(QStringLiteral("To Date"), this), "Label2");
    Calendar1 = named(new Calendar(this), "Calendar1");
    Calendar2 = named(new Calendar(this), "Calendar2");
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CloseBtn = named(new QPushButton(QStringLiteral("Close"), this), "CloseBtn");
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    for (QLabel *l : { Label1, Label2 })
        l->setAlignment(Qt::AlignCenter);

    auto *calendars = new QGridLayout;
    calendars->addWidget(Label1, 0, 0);
    calendars->addWidget(Label2, 0, 1);
    calendars->addWidget(Calendar1, 1, 0);
    calendars->addWidget(Calendar2, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    buttons->addStretch();
    buttons->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(calendars);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TSelectDate1::OKBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TSelectDate1::CloseBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TSelectDate1::HelpBtnClick);
    // Both calendars start on today; with the To day excluded, an immediate OK selects no days and
    // draws nothing.
    FormCreate();
}

void TSelectDate1::FormCreate()
{
    Calendar1->setSelectedDate(QDate::currentDate());
    Calendar2->setSelectedDate(QDate::currentDate());
}

void TSelectDate1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TSelectDate1::FormShow()
{
    // Copied at every show, because the dialog lives between uses and the main window's theme may
    // have changed.
    setStyleSheet(Ledgerwind1->styleSheet());
}

void TSelectDate1::OKBtnClick()
{
    TLedgerwind1 *w = Ledgerwind1;
    try {
        // Day keys: the From day is included, the To day is not.
        const QString fromKey = ChartData::dayKey(Calendar1->selectedDate());
        const QString toKey = ChartData::dayKey(Calendar2->selectedDate());
        // The order is set before the holding check, so it stays set even when nothing is drawn.
        w->ClientDataSet3->setIndexFieldNames(QStringLiteral("AccountNo;Symbol;DateCreated"));
        // The holding selected on the History tab; none selected, nothing to draw.
        DataSet *holdings = w->ClientDataSet6;
        if (!holdings->isActive() || holdings->recNo() < 0)
            return;
        const QString account = holdings->value(FieldPos::SumAccountNo).toString();
        const QString symbol = holdings->value(FieldPos::SumSymbol).toString();
        w->ClientDataSet3->setFilter(ChartData::dateRangeFilter(account, symbol, fromKey, toKey));
        w->ClientDataSet3->first();
        if (w->ClientDataSet3->recordCount() == 0)
            return;
    } catch (const DataSetError &) {
        // The draw is abandoned, though an order or filter already applied stays on
        // ClientDataSet3.
        return;
    }
    // m_drawingDateRange is true only for the duration of this ChartSetup call.
    w->m_drawingDateRange = true;
    w->ChartSetup();
    w->m_drawingDateRange = false;
}

void TSelectDate1::CloseBtnClick()
{
    hide();
}

void TSelectDate1::HelpBtnClick()
{
    // No flag: the help topic follows the main window's active tab.
    ShowHelpWindow();
}
