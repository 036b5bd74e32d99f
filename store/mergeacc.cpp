/*
 * Runs the Merge Accounts dialog, which copies one account into another. Each show fills both
 * lists from the main window's accounts table with nothing chosen. Choosing a target after a
 * source shows the copy text, and any click or change in the source list hides it again. OK copies
 * only while that text names the current pair, taking each account number from the text before its
 * dash; on success the main window's table views are closed and opened again. The dialog's own two
 * views open the purchases and history files, reloading them when already open.
 */
#include "store/mergeacc.h"

#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "store/viewsync.h"
#include "window/dialoghook.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>

using namespace FieldPos;

TMergeAcc1 *MergeAcc1 = nullptr;

namespace {

QLabel *centredLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setGeometry(geometry);
    return label;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

// The closed list is narrow; its open list is made as wide as its widest
// entry, so that every account name shows whole.
// (Styles that open the list as a popup widen it themselves; others keep it
// as narrow as the closed list.)
void fitOpenListToEntries(QComboBox *list)
{
    QAbstractItemView *view = list->view();
    const QFontMetrics metrics = view->fontMetrics();
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
    // Room beside the text: the focus frame margin plus one pixel on each side, and one average
    // character width.
    const int itemMargins
        = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1)
        + metrics.averageCharWidth();
    // The list's frame on both sides and a vertical scroll bar, which the open list may show.
    const int frame = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
    view->setMinimumWidth(widest + itemMargins + frame);
}

} // namespace

TMergeAcc1::TMergeAcc1(QWidget *parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("MergeAcc1"));
    setWindowTitle(QStringLiteral("Merge Accounts"));
    setFixedSize(453, 236);

    Label4 = centredLabel(this, "Label4",
        QStringLiteral("Select Account on left to copy into Account selected on the right."),
        QRect(20, 10, 403, 27));
    Label1
        = centredLabel(this, "Label1", QStringLiteral("Copy Account From"), QRect(40, 40, 151, 15));
    Label2
        = centredLabel(this, "Label2", QStringLiteral("Copy Account To"), QRect(256, 40, 147, 15));
    CMBFRACC = new QComboBox(this);
    CMBFRACC->setObjectName(QStringLiteral("CMBFRACC"));
    CMBFRACC->setGeometry(40, 58, 150, 22);
    CMBTOACC = new QComboBox(this);
    CMBTOACC->setObjectName(QStringLiteral("CMBTOACC"));
    CMBTOACC->setGeometry(252, 58, 150, 22);
    Label3 = centredLabel(this, "Label3", QString(), QRect(56, 102, 339, 47));
    Label3->hide();
    OKBtn = button(this, "OKBtn", QStringLiteral("OK"), QRect(26, 192, 80, 22));
    CloseBtn = button(this, "CloseBtn", QStringLiteral("Close"), QRect(182, 192, 80, 22));
    HelpBtn = button(this, "HelpBtn", QStringLiteral("Help"), QRect(340, 192, 80, 22));

    // Views owned by the dialog; OpenDataFile and OpenDataFile2 point them at the purchases and
    // history files.
    ClientDataSet1 = new DataSet(this);
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    ClientDataSet2 = new DataSet(this);
    ClientDataSet2->setObjectName(QStringLiteral("ClientDataSet2"));

    // A click into the source list hides the copy text, and so does any
    // other change of the source: the text must name what OK copies.
    CMBFRACC->installEventFilter(this);
    connect(CMBFRACC, &QComboBox::currentIndexChanged, this, [this] { CMBFRACCClick(); });
    connect(CMBTOACC, &QComboBox::currentIndexChanged, this, [this] { CMBTOACCChange(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    FormCreate();
}

void TMergeAcc1::FormCreate()
{
    Ledgerwind1->MERGE_FLG = true;
}

void TMergeAcc1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // Only a show by the program reloads the lists, so a restore keeps the user's choices.
    if (!event->spontaneous())
        FormShow();
}

void TMergeAcc1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

bool TMergeAcc1::eventFilter(QObject *watched, QEvent *event)
{
    // The press is only observed; the event is then left to the base filter, so the list still
    // opens.
    if (watched == CMBFRACC && event->type() == QEvent::MouseButtonPress)
        CMBFRACCClick();
    return QDialog::eventFilter(watched, event);
}

void TMergeAcc1::FormShow()
{
    setStyleSheet(Ledgerwind1->styleSheet());
    // Table errors while loading the accounts are shown in a message rather than left to escape
    // the show.
    try {
        LoadComboBoxes();
    } catch (const DataSetError &e) {
        askUser({ DialogRequest::Message, windowTitle(), e.message() });
    }
}

void TMergeAcc1::FormClose() { }

void TMergeAcc1::LoadComboBoxes()
{
    // Signals are blocked while the lists are cleared and refilled, so neither handler runs on the
    // passing selections.
    CMBFRACC->blockSignals(true);
    CMBTOACC->blockSignals(true);
    CMBFRACC->clear();
    CMBTOACC->clear();
    DataSet *accounts = Ledgerwind1->ClientDataSet4;
    // The accounts table is opened for the fill and closed again at the end.
    Ledgerwind1->OpenDataFile4();
    for (accounts->first(); !accounts->eof(); accounts->next()) {
        const QString item
            = accounts->text(AccAccountNo) + QStringLiteral(" - ") + accounts->text(AccAccountName);
        CMBFRACC->addItem(item);
        CMBTOACC->addItem(item);
    }
    // Nothing chosen until the user chooses: OK must not copy the first
    // account into itself.
    CMBFRACC->setCurrentIndex(-1);
    CMBTOACC->setCurrentIndex(-1);
    Label3->hide();
    // Widened after filling, since the width depends on the entries.
    for (QComboBox *list : { CMBFRACC, CMBTOACC })
        fitOpenListToEntries(list);
    CMBFRACC->blockSignals(false);
    CMBTOACC->blockSignals(false);
    accounts->close();
}

void TMergeAcc1::CMBFRACCClick()
{
    Label3->hide();
}

QString TMergeAcc1::copyText(const QString &sourceItem, const QString &targetItem)
{
    return QStringLiteral("You are Copying Account: ") + sourceItem
        + QStringLiteral(" into Account: ") + targetItem;
}

void TMergeAcc1::CMBTOACCChange()
{
    // The copy text needs both a source and a target; while either is unchosen, the label stays as
    // it was.
    if (CMBTOACC->count() == 0 || CMBFRACC->currentIndex() < 0 || CMBTOACC->currentIndex() < 0)
        return;
    Label3->setText(copyText(CMBFRACC->currentText(), CMBTOACC->currentText()));
    Label3->show();
}

QString TMergeAcc1::accountNumberOfItem(const QString &item)
{
    // For "1001 - Savings" the dash is at index 5, so p is 6 and the first 4 characters, "1001",
    // are kept, dropping the space before the dash. An item without a dash gives an empty number.
    const int p = int(item.indexOf(u'-')) + 1; // 1-based, 0 when absent
    if (p == 0)
        return QString();
    return item.left(std::max(0, p - 2));
}

void TMergeAcc1::OKBtnClick()
{
    if (CMBFRACC->count() == 0 || CMBFRACC->currentIndex() < 0 || CMBTOACC->currentIndex() < 0)
        return;
    // The copy text is the only confirmation: no copy the user has not read.
    if (Label3->isHidden()
        || Label3->text() != copyText(CMBFRACC->currentText(), CMBTOACC->currentText()))
        return;
    const QString source = accountNumberOfItem(CMBFRACC->currentText());
    const QString target = accountNumberOfItem(CMBTOACC->currentText());
    TLedgerwind1 *w = Ledgerwind1;
    try {
        // The main window's views are closed and opened again only when CopyAccounts returns true.
        if (CopyAccounts(source, target)) {
            w->ClientDataSet1->close();
            w->ClientDataSet6->close(); // writes the copied summary rows
            w->ClientDataSet2->close();
            w->ClientDataSet3->close();
            w->OpenDataFile();
            w->OpenDataFile2();
            w->OpenDataFile3();
        }
    } catch (const DataSetError &e) {
        // A table error during the copy or the reopening is shown, and the dialog stays open.
        askUser({ DialogRequest::Message, windowTitle(), e.message() });
    }
}

void TMergeAcc1::CloseBtnClick()
{
    // Hidden rather than closed, so closeEvent and FormClose do not run; the next show still
    // reloads the lists.
    hide();
}

void TMergeAcc1::HelpBtnClick()
{
    Ledgerwind1->FRMMRGE_FLG = true;
    ShowHelpWindow();
}

void TMergeAcc1::OpenDataFile()
{
    const QString path = Ledgerwind1->ROOTPATH + Ledgerwind1->FILE_DELIM + Tables::PurchasesFile;
    ClientDataSet1->setFileName(path);
    // Three cases: an open view is reloaded from its file, a missing file is created empty with
    // the purchase fields, and an existing file is opened.
    if (ClientDataSet1->isActive()) {
        ViewSync::reload(*ClientDataSet1); // left open by a copy that failed: the file may be newer
    } else if (!QFile::exists(path)) {
        ClientDataSet1->setFieldDefs(Tables::purchaseFields());
        ClientDataSet1->createDataSet();
    } else {
        ClientDataSet1->open();
    }
}

void TMergeAcc1::OpenDataFile2()
{
    const QString path = Ledgerwind1->ROOTPATH + Ledgerwind1->FILE_DELIM + Tables::HistoryFile;
    ClientDataSet2->setFileName(path);
    // The same three cases as OpenDataFile, with the history file and its fields.
    if (ClientDataSet2->isActive()) {
        ViewSync::reload(*ClientDataSet2); // left open by a copy that failed: the file may be newer
    } else if (!QFile::exists(path)) {
        ClientDataSet2->setFieldDefs(Tables::historyFields());
        ClientDataSet2->createDataSet();
    } else {
        ClientDataSet2->open();
    }
}
