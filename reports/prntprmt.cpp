/*
 * Builds the modeless dialog that picks one of three stock reports, and holds the drawing steps
 * those reports share. A report calls beginReport to open the document and scale the page frame,
 * then detailLine before each line, which breaks pages and prints the header when needed, and
 * printAt or printColumns to place text given in assumed inches. printHeader writes date, time,
 * page number, account, centred title and column titles, and sets PRINT_Y.
 */
#include "reports/prntprmt.h"

#include "reports/reporttext.h"
#include "window/dialoghook.h"
#include "window/dialogkeys.h"
#include "window/framefit.h"
#include "window/helpwin.h"
#include "window/ledgerwind.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>

TPrntPrmt1 *PrntPrmt1 = nullptr;

namespace {

QPushButton *roundedButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setStyleSheet(QStringLiteral("QPushButton { border-radius: 3px; }"));
    return button;
}

QRadioButton *radio(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Where the column after column i starts: the page's right edge for the last.
Fixed4 columnEnd(std::span<const ReportColumn> columns, size_t i)
{
    // The last column's room runs to the assumed page's right edge, 8.3 inches; every other column
    // ends at the next column's start().
    return i + 1 < columns.size() ? columns[i + 1].start() : PageFrame::AssumedWidth;
}

// The size that holds a widget's children with that much room right of and
// below them.
QSize reach(const QWidget *widget, int right, int bottom)
{
    // childrenRect's right() and bottom() are inclusive, hence the + 1: children reaching x = 265
    // with 10 of room give a width of 276.
    const QRect children = widget->childrenRect();
    return { children.right() + 1 + right, children.bottom() + 1 + bottom };
}

} // namespace

TPrntPrmt1::TPrntPrmt1(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrntPrmt1"));
    setWindowTitle(QStringLiteral("Print Stock Reports"));
    setWindowFlag(Qt::Tool);
    setModal(false);

    GroupBox1 = new QGroupBox(QStringLiteral(" Select Report to Print "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(14, 18, 295, 109);
    RDPRINT1 = radio(
        QStringLiteral("RDPRINT1"), QStringLiteral("Print Stock/Fund Summary Report"), GroupBox1);
    RDPRINT1->setGeometry(16, 22, 250, 19);
    RDPRINT2 = radio(
        QStringLiteral("RDPRINT2"), QStringLiteral("Print Purchases and Sales Report"), GroupBox1);
    RDPRINT2->setGeometry(16, 50, 250, 19);
    RDPRINT3 = radio(
        QStringLiteral("RDPRINT3"), QStringLiteral("Print Stock/Fund History Report"), GroupBox1);
    RDPRINT3->setGeometry(16, 80, 250, 19);
    RDPRINT1->setChecked(true); // the three share their parent, so exactly one is checked

    OKBtn = roundedButton(QStringLiteral("OKBtn"), QStringLiteral("OK"), this);
    OKBtn->setGeometry(18, 160, 75, 22);
    CloseBtn = roundedButton(QStringLiteral("CloseBtn"), QStringLiteral("Close"), this);
    CloseBtn->setGeometry(124, 160, 75, 22);
    HelpBtn = roundedButton(QStringLiteral("HelpBtn"), QStringLiteral("Help"), this);
    HelpBtn->setGeometry(226, 160, 75, 22);

    connect(OKBtn, &QPushButton::clicked, this, &TPrntPrmt1::OKBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TPrntPrmt1::CloseBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TPrntPrmt1::HelpBtnClick);
    DialogKeys::prepare(this, OKBtn, CloseBtn);
    // Placed beside the main window, 20 above it: the title bar still stays
    // on the screen.
    FrameFit::watch(this, false);

    // Runs after every control exists, since fitToContent resizes them all.
    FormCreate();
}

void TPrntPrmt1::FormCreate()
{
    if (Ledgerwind1) {
        Ledgerwind1->PRINT_FLG = true;
        move(Ledgerwind1->x() + 20, Ledgerwind1->y() - 20);
    }
    fitToContent();
    // printHeader prints this number and then raises it by one for the next page.
    PAGENO = 1;
}

void TPrntPrmt1::FormShow()
{
    // Wear the main window's theme; its fonts may need more room.
    if (Ledgerwind1)
        setStyleSheet(Ledgerwind1->styleSheet());
    fitToContent();
}

void TPrntPrmt1::fitToContent()
{
    // The controls keep their places and grow to what their texts need in the
    // font at hand; the group box and the window grow around them.
    for (QWidget *control : std::initializer_list<QWidget *> {
             RDPRINT1, RDPRINT2, RDPRINT3, OKBtn, CloseBtn, HelpBtn, GroupBox1 })
        control->resize(control->size().expandedTo(control->sizeHint()));
    const QMargins frame = GroupBox1->contentsMargins();
    GroupBox1->resize(
        GroupBox1->size().expandedTo(reach(GroupBox1, frame.right(), frame.bottom())));
    // The window is never smaller than 320 by 218 and keeps DialogMargin free right of and below
    // its children.
    setFixedSize(QSize(320, 218).expandedTo(reach(this, DialogMargin, DialogMargin)));
}

void TPrntPrmt1::FormClose()
{
    // Hidden, not destroyed: the radio choice and PAGENO stay.
}

void TPrntPrmt1::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TPrntPrmt1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TPrntPrmt1::OKBtnClick()
{
    // The radio buttons are exclusive, so one report runs; any std::exception from it ends here
    // with a message instead of escaping the click.
    try {
        if (RDPRINT1->isChecked())
            PrintSummaryReport();
        if (RDPRINT2->isChecked())
            PrintPurchaseReport();
        if (RDPRINT3->isChecked())
            PrintHistoryReport();
    } catch (const std::exception &error) {
        reportFailed(error);
    }
}

void TPrntPrmt1::CloseBtnClick()
{
    close();
}

void TPrntPrmt1::HelpBtnClick()
{
    Ledgerwind1->FRMPRNT_FLG = true;
    ShowHelpWindow();
}

void TPrntPrmt1::reportFailed(const std::exception &error)
{
    // The report's document has been ended already (DocumentGuard); say why
    // it stopped instead of leaving a short printout unexplained.
    const QString reason = QString::fromLocal8Bit(error.what());
    DialogRequest request;
    request.kind = DialogRequest::Message;
    request.title = windowTitle();
    // A missing printer means nothing was printed, so its own text is enough; other failures say
    // the printout stopped part-way.
    request.text = dynamic_cast<const NoPrinterError *>(&error)
        ? reason
        : QStringLiteral("The report could not be printed to the end.\n%1").arg(reason);
    askUser(request);
}

// --- page frame ---------------------------------------------------------------

void TPrntPrmt1::beginReport(const QString &title)
{
    Printer.setTitle(title);
    Printer.BeginDoc();
    // Only after BeginDoc does the printer have its page layout, so the frame's dots per inch come
    // from the document just started.
    Frame.begin(Printer.PageWidth(), Printer.PageHeight());
}

Fixed4 TPrntPrmt1::detailLine(const std::function<void()> &header)
{
    // The first call finds Line at 10.8, equal to PageY, so the header prints without a page
    // break, since BeginDoc opened page one; Line restarts at PRINT_Y, 1.0, and this line lands at
    // 1.22. A line fits while Line is at most 9.3, so 38 steps of 0.22 follow a header before
    // Next.
    switch (Frame.checkDetailLine()) {
    case PageFrame::PageStart::None:
        break;
    case PageFrame::PageStart::Next:
        Printer.NewPage();
        [[fallthrough]];
    case PageFrame::PageStart::First:
        header();
        Frame.startPage(PRINT_Y);
        // The header leaves the font at 12; detail lines are set at 11.
        Printer.setFontSize(11);
        break;
    }
    return Frame.advance();
}

void TPrntPrmt1::PrintText(int X, int Y, const QString &Text, int Room)
{
    // At least one dot wide; a text wider than its room is narrowed by FillText rather than cut.
    const int w = std::min(qRound(Printer.TextWidth(Text)), std::max(Room, 1));
    const int h = qRound(Printer.TextHeight(Text));
    Printer.FillText(QRectF(X, Y, w, h), Text);
}

void TPrntPrmt1::printAt(Fixed4 x, Fixed4 y, const QString &text, Fixed4 end)
{
    // A symbol at 0.2 with the next column at 0.95 gets the dots of 0.9 minus those of 0.2,
    // keeping the 0.05 inch gap.
    PrintText(Frame.xDots(x), Frame.yDots(y), text, Frame.roomDots(x, end));
}

void TPrntPrmt1::printColumns(
    std::span<const ReportColumn> columns, Fixed4 y, std::initializer_list<QString> texts)
{
    // Texts pair with columns by position; the count is checked only in debug builds.
    Q_ASSERT(texts.size() == columns.size());
    auto text = texts.begin();
    for (size_t i = 0; i < columns.size(); ++i, ++text)
        printAt(columns[i].valueX, y, *text, columnEnd(columns, i));
}

void TPrntPrmt1::printHeader(
    const QString &account, std::span<const ReportColumn> columns, int dashes)
{
    const QDateTime now = QDateTime::currentDateTime();
    Printer.setFontSize(9);
    printAt(0.2_in, 0.2_in, QStringLiteral("Date"), 0.8_in);
    printAt(0.8_in, 0.2_in, ReportText::date(now.date()), 7.0_in);
    printAt(0.2_in, 0.32_in, QStringLiteral("Time"), 0.8_in);
    printAt(0.8_in, 0.32_in, ReportText::time(now.time()), 7.0_in);
    printAt(7.0_in, 0.2_in, QStringLiteral("Page No."), 7.8_in);
    printAt(7.8_in, 0.2_in, QString::number(PAGENO));
    ++PAGENO;
    printAt(7.0_in, 0.32_in, QStringLiteral("Account"), 7.8_in);
    printAt(7.8_in, 0.32_in, account);

    Printer.setFontSize(16);
    WkTxtWidth = Printer.TextWidth(Printer.Title());
    // Centred on the assumed 8.3 inch width scaled to dots, using the width measured at the title
    // size just above.
    PrintText(Frame.centredX(WkTxtWidth), Frame.yDots(0.25_in), Printer.Title());

    Printer.setFontSize(12);
    for (size_t i = 0; i < columns.size(); ++i) {
        // Titles sit at titleX, which may differ from the valueX where printColumns puts the
        // values.
        printAt(columns[i].titleX, 0.75_in, QString::fromLatin1(columns[i].title),
            columnEnd(columns, i));
    }
    printAt(0.2_in, 0.9_in, ReportText::dashes(dashes) + ReportText::dashes(dashes));

    // detailLine restarts Line here, so the page's first detail line lands one step below, at 1.22
    // inches.
    PRINT_Y = PageFrame::FirstLine;
}
