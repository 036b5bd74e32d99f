// The main window's life cycle: creation with the loading of the tables,
// first display, resizing and closing.

#include "platform/datalink/gridlink.h"
#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/dialoghook.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <exception>

using namespace FieldPos;

namespace {

QString reasonOf(const std::exception &error)
{
    if (const auto *tableError = dynamic_cast<const DataSetError *>(&error))
        return tableError->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

void TLedgerwind1::FormCreate()
{
    FIRSTTIME_FLG = true;
    SKIP_FLG = RENMPRMPT_FLG = PRINT_FLG = MERGE_FLG = ADD_FLG = USE_TIMER_FLG = false;
    HELPWIN_FLG = FRMPRNT_FLG = FRMMRGE_FLG = FRMRENM_FLG = CANCEL_FLG = false;
    TIMER_INTERVAL = TIME_ACCUM = TIME1 = TIME2 = WKRECV_COUNT = 0;
    FONT_COLOR = 0xFFFFFFFF;
    STYLE_INDEX = 0;
    STYLE_NAME = QStringLiteral("Air");
    GRPHALL_FLG = true;
    SRCHSTCK1 = QStringLiteral("range-current");
    SRCHSTCK2 = QString(QChar(34));
    SRCHMUTFD1 = QStringLiteral("range-current");
    SRCHMUTFD2 = QString(QChar(34));

    SetGridFontColor();

    FILE_DELIM.clear();
    FILE_DELIM2 = QLatin1Char('/');
    ROOTPATH = QDir::currentPath() + QStringLiteral("/DataFiles/");
    const QString folderProblem = PrepareDataFolder();
    if (!folderProblem.isEmpty()) {
        m_startupFailed = true;
        askUser({ DialogRequest::Message, kProgramTitle, folderProblem });
        return;
    }

    WKTRANSACTION = QStringLiteral("Purchase");
    CMBSTRTACCNT->setFixedWidth(220);
    Edit4->setFixedWidth(220);
    FOCUSEDCONTROL = QStringLiteral("StringGrid1");

    // A table that cannot be loaded ends the program: say which and why. The
    // file is left exactly as it is (a table that failed to load writes nothing).
    QString step;
    try {
        step = Tables::AccountsFile + QStringLiteral(" or ") + Tables::SummaryFile;
        OpenFiles();
        step = Tables::OptionsFile;
        OpenDataFile5();
        step = Tables::SrchCodesFile;
        OpenDataFile7();
    } catch (const std::exception &error) {
        m_startupFailed = true;
        const QString text = QStringLiteral("Windledger cannot start: %1 in %2 could not be "
                                            "loaded.\n\n%3\n\nThe file has not been changed. "
                                            "The program will now close.")
                                 .arg(step, ROOTPATH, reasonOf(error));
        askUser({ DialogRequest::Message, kProgramTitle, text });
    }
}

void TLedgerwind1::OpenFiles()
{
    const std::initializer_list<DataGridLink *> links
        = { LinkGridToDataSource1, LinkGridToDataSource2, LinkGridToDataSource3 };
    for (DataGridLink *link : links)
        link->setActive(false);
    for (DataGridLink *link : links)
        link->setAutoActivate(false);

    GetAccounts();
    OpenDataFile();
    ClientDataSet1->setFilter(QString());
    LoadSummary();

    try {
        OpenDataFile2();
        SetGrid2();
    } catch (...) {
        // The purchases stay closed; start-up goes on.
    }
    try {
        OpenDataFile3(true);
        SetGrid3();
        SetGrid4();
        SetGrid5();
    } catch (...) {
        // The history stays closed; start-up goes on.
    }
    try {
        for (QTableView *grid : { StringGrid1, StringGrid2, StringGrid3, StringGrid4, StringGrid5 })
            grid->viewport()->update();
    } catch (...) {
    }

    FIRSTTIME_FLG = false;

    for (DataGridLink *link : links)
        link->setActive(true);
    for (DataGridLink *link : links)
        link->setAutoActivate(true);
    SetGrid1();
}

void TLedgerwind1::FormShow()
{
    SetTetheringProfileText();
    ClientDataSet1->setFilter(Tables::accountFilter(CURRENT_ACCOUNT));
    setWindowTitle(QStringLiteral("Windledger - ") + CURRENT_ACCOUNT);

    try {
        if (!ClientDataSet1->isNull(SumPercentDiff) && ClientDataSet2->isActive()
            && ClientDataSet2->recordCount() > 0)
            WKFRSTTRANDATE = ClientDataSet2->text(PurTransactionDate);
    } catch (...) {
        // No transaction to take the date from.
    }

    for (QWidget *field : std::initializer_list<QWidget *> { CMBSTRTACCNT, Edit4 }) {
        field->setFixedWidth(210);
        field->setFixedWidth(field->width() + 1);
    }
    Panel3->hide();
    Panel5->hide();
    Panel6->hide();
    for (int row = 27; row <= 29 && row < ListBox1->count(); ++row)
        ListBox1->item(row)->setHidden(true);

    StartTethering();
    // The quote client keeps verifying certificates: its TLS handler is not
    // taken away here.
    Calendar1->setSelectedDate(QDate::currentDate());
    TabControl1->setCurrentWidget(TabItem1);
}

void TLedgerwind1::FormResize()
{
    if (!TCloseBtn || !Label11 || !Panel2)
        return; // still being built
    // The Quit button's place: the toolbar layout keeps it 25 from the right edge.
    Label11->setMaximumWidth(qMax(0, width() - 600));
    FitOptionFields();
}

void TLedgerwind1::FitOptionFields()
{
    // The options panel only has its real width once its page has been shown.
    const int fieldWidth = Panel2->width() - 210;
    if (Panel2->isVisible() && fieldWidth > 0) {
        CMBSTRTACCNT->setFixedWidth(fieldWidth);
        Edit4->setFixedWidth(fieldWidth);
    }
}

void TLedgerwind1::TCloseBtnClick()
{
    CANCEL_FLG = true; // also stops a quote run in progress
    close();
}

void TLedgerwind1::MenuItem7Click()
{
    close();
}

void TLedgerwind1::FormClose()
{
    WINLEFT = x();
    WINTOP = y();
    WINHEIGHT = height();
    WINWIDTH = width();
    if (!ClientDataSet5->isActive() || !QFile::exists(ClientDataSet5->fileName()))
        return;
    if (ClientDataSet5->state() == DataSet::State::Browse)
        ClientDataSet5->edit();
    ClientDataSet5->setValue(OptLeft, WINLEFT);
    ClientDataSet5->setValue(OptTop, WINTOP);
    ClientDataSet5->setValue(OptHeight, WINHEIGHT);
    ClientDataSet5->setValue(OptWidth, WINWIDTH);
    ClientDataSet5->post();
}
