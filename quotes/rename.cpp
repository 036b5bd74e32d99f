#include "quotes/rename.h"

#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"
#include "quotes/extract.h"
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

namespace {
constexpr int kSymbolColumn = 3;
constexpr int kNameColumn = 4;
} // namespace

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
    RDName2 = new QRadioButton(QStringLiteral(" Replace All Stock and Fund Names for Account"),
                               GroupBox1);
    RDName2->setObjectName(QStringLiteral("RDName2"));
    auto *choices = new QVBoxLayout(GroupBox1);
    choices->addWidget(RDName1);
    choices->addWidget(RDName2);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setAutoDefault(false);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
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

void TReName1::FormClose() {}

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
    w->m_namesRunning = true;

    OKBtn->setCursor(Qt::WaitCursor);
    w->setCursor(Qt::WaitCursor);
    w->StringGrid1->setCursor(Qt::WaitCursor);
    w->TQuoteBtn->setCursor(Qt::WaitCursor);
    w->TQuoteBtn->setEnabled(false);
    OKBtn->setEnabled(false);
    w->GuardSummaryWalk(true);
    QCoreApplication::processEvents();

    DataSet *summary = w->ClientDataSet1;
    DataGridLink *grid = w->LinkGridToDataSource1;
    try {
        w->ClientDataSet6->setIndexFieldNames(QStringLiteral("AccountNo;Symbol"));
        summary->first();
        const int rows = grid->rowCount();
        for (int row = 0; row < rows && !summary->eof(); ++row) {
            const int at = summary->recNo();
            const bool skip =
                RDName1->isChecked() && !grid->cellText(at, kNameColumn).trimmed().isEmpty();
            if (!skip) {
                try {
                    summary->edit();
                    // The symbol as typed: names are looked up unchanged.
                    const QString symbol = grid->cellText(at, kSymbolColumn);
                    QString name;
                    const bool fetched = w->FetchQuotePage(symbol) || w->FetchQuotePage(symbol);
                    if (fetched && Quotes::extractName(w->Memo1.value(0), name)) {
                        summary->setValue(QStringLiteral("Name"), name);
                        summary->post();
                    } else {
                        summary->cancel();
                    }
                } catch (const std::exception &) {
                    if (summary->state() != DataSet::State::Browse)
                        summary->cancel();
                }
            }
            summary->next();
            QCoreApplication::processEvents();
        }
    } catch (const std::exception &) {
        // The view could not be walked further; the end steps still run.
    }

    OKBtn->unsetCursor();
    w->unsetCursor();
    w->StringGrid1->unsetCursor();
    w->TQuoteBtn->setEnabled(true);
    w->TQuoteBtn->unsetCursor();
    OKBtn->setEnabled(true);
    try {
        w->PersistQuotedSummary();
    } catch (const std::exception &) {
    }
    try {
        summary->setIndexFieldNames(QStringLiteral("ID"));
    } catch (const std::exception &) {
    }
    w->GuardSummaryWalk(false);
    w->m_namesRunning = false;
    QCoreApplication::processEvents();
}

void TLedgerwind1::TRenameBtnClick()
{
    if (!RENMPRMPT_FLG)
        ReName1 = new TReName1;
    ReName1->show();
    ReName1->raise();
}
