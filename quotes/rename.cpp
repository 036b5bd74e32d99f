/*
 * A non-modal dialog that fetches security names from quote pages into the current account's
 * summary rows. OK walks the holdings, taken once in view order, under a QuoteLock. It fetches a
 * page only when the holding's row is found again and either every name is to be replaced or that
 * row's name is blank. fetchName writes the extracted name to the row it was fetched for. The
 * dialog is built once and reused: its FormCreate sets the main window's flag that stops
 * TRenameBtnClick from building another.
 */
#include "quotes/rename.h"

#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"
#include "quotes/extract.h"
#include "quotes/quotelock.h"
#include "store/tables.h"
#include "window/dialogkeys.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

TReName1 *ReName1 = nullptr;

TReName1::TReName1(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReName1"));
    setWindowTitle(QStringLiteral(" Retrieve Names for Stocks and Funds"));
    setModal(false);
    resize(366, 164);

    GroupBox1 = new QGroupBox(QStringLiteral(" Replace Stock or Fund Names "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RDName1 = new QRadioButton(QStringLiteral(" Replace only Blank Stock Names"), GroupBox1);
    RDName1->setObjectName(QStringLiteral("RDName1"));
    RDName1->setChecked(true);
    RDName2 = new QRadioButton(
        QStringLiteral(" Replace All Stock and Fund Names for Account"), GroupBox1);
    RDName2->setObjectName(QStringLiteral("RDName2"));
    auto *choices = new QVBoxLayout(GroupBox1);
    choices->addWidget(RDName1);
    choices->addWidget(RDName2);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    FormCreate();
}

void TReName1::FormCreate()
{
    Ledgerwind1->RENMPRMPT_FLG = true;
}

void TReName1::FormShow()
{
    setStyleSheet(Ledgerwind1->styleSheet());
}

void TReName1::FormClose() { }

void TReName1::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TReName1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TReName1::OKBtnClick()
{
    GetStockNames();
}

void TReName1::CloseBtnClick()
{
    // Hidden rather than deleted, so the shared dialog and its radio choice are still there at the
    // next open.
    hide();
}

void TReName1::HelpBtnClick()
{
    Ledgerwind1->FRMRENM_FLG = true;
    ShowHelpWindow();
}

QString TReName1::RemoveAmpersand(const QString &text) const
{
    return Quotes::RemoveAmpersand(text);
}

void TReName1::GetStockNames()
{
    TLedgerwind1 *w = Ledgerwind1;
    // A quote run (or this run, from a second OK) already walks the summary.
    if (w->QuoteWorkBusy())
        return;

    OKBtn->setCursor(Qt::WaitCursor);
    // The button stays disabled for the whole walk, so a second OK cannot start while pages load.
    OKBtn->setEnabled(false);
    DataSet *summary = w->ClientDataSet1;
    {
        // The main window is locked while pages load, and each name goes to
        // the holding it was fetched for wherever the view's current row is.
        QuoteLock lock(w);
        QCoreApplication::processEvents();
        try {
            w->ClientDataSet6->setIndexFieldNames(Tables::HoldingIndex);
            summary->first();
            // Each holding is located again by its key, because events handled during a fetch may
            // move the view's current row.
            for (const TLedgerwind1::HoldingKey &holding : w->HoldingsInView()) {
                try {
                    // A row is skipped when it is gone, or when only blank names are to be
                    // replaced and this row already has one.
                    if (w->LocateHolding(holding)
                        && !(RDName1->isChecked()
                            && !summary->text(FieldPos::SumName).trimmed().isEmpty()))
                        fetchName(holding);
                } catch (const std::exception &) {
                    // When the failure left the view editing, the edit is cancelled so that the
                    // walk can go on with the next holding.
                    if (summary->state() != DataSet::State::Browse)
                        summary->cancel();
                }
                QCoreApplication::processEvents();
            }
        } catch (const std::exception &) {
            // The view could not be walked further; the end steps still run.
        }
        // Each end step has its own try, so a failing save does not stop the index reset; the lock
        // is released when the block closes.
        try {
            w->PersistQuotedSummary();
        } catch (const std::exception &) {
        }
        try {
            summary->setIndexFieldNames(QStringLiteral("ID"));
        } catch (const std::exception &) {
        }
    }
    // By this point the lock's destructor has given back the main window's controls.
    OKBtn->unsetCursor();
    OKBtn->setEnabled(true);
    QCoreApplication::processEvents();
}

void TReName1::fetchName(const TLedgerwind1::HoldingKey &holding)
{
    TLedgerwind1 *w = Ledgerwind1;
    // The symbol as typed: names are looked up unchanged. One retry.
    const bool fetched = w->FetchQuotePage(holding.symbol) || w->FetchQuotePage(holding.symbol);
    QString name;
    // No "News - " marker leaves the stored name alone; a marker with no " - " within range still
    // writes an empty name.
    if (!fetched || !Quotes::extractName(w->Memo1.value(0), name) || !w->LocateHolding(holding))
        return;
    DataSet *summary = w->ClientDataSet1;
    summary->edit();
    summary->setValue(FieldPos::SumName, name);
    summary->post();
}

void TLedgerwind1::TRenameBtnClick()
{
    if (!RENMPRMPT_FLG)
        ReName1 = new TReName1;
    DialogKeys::present(ReName1);
}
