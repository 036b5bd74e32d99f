/*
 * Shows the help text one topic at a time in a read-only text view, with a contents list and
 * Previous and Next buttons that walk that list. The topic comes from HelpTopics::chooseTopic,
 * which gets the main window's active tab and its three dialog flags; SetHelpIndex clears those
 * flags once it has read them. A topic is chosen on every show, on a ShowHelp call while the
 * window is visible, and on an activation after the user has left the window. m_leftSinceShown
 * links changeEvent to FormActivate, so the activation right after a show does not choose again.
 * SetHelp copies a topic's line range from Memo2 into Memo1 as centred paragraphs and moves the
 * contents row to match. Memo1's text colour is copied from the tiny Edit1, whose colour is
 * derived from the theme's background.
 */
#include "window/helpwin.h"

#include "window/helptopics.h"
#include "window/ledgerwind.h"
#include "window/themes.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

#include <cmath>

// ShowHelpWindow creates a new window whenever this is null or the main window's HELPWIN_FLG is
// false; FormCreate sets that flag.
THelpWin1 *HelpWin1 = nullptr;

namespace {

constexpr int ToolBarHeight = 40;
// ContentBtnClick and fitButtons both use this caption, so the button is already wide enough for
// it before the list is opened.
const QString ContentsOffCaption = QStringLiteral("Contents Off");

// The result is a one-rule sheet, e.g. ("QTextEdit", pure red) gives "QTextEdit { color: #ff0000;
// }". QColor::name() writes #rrggbb, so any alpha is dropped.
QString textColourSheet(const char *kind, const QColor &colour)
{
    return QStringLiteral("%1 { color: %2; }").arg(QLatin1String(kind), colour.name());
}

// Halves go to the even neighbour.
int roundHalfEven(double value)
{
    // This relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

} // namespace

THelpWin1::THelpWin1(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpWin1"));
    setWindowTitle(QStringLiteral("Help with Windtally"));
    setModal(false);
    resize(450, 400);

    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    PreviousBtn = new QPushButton(QStringLiteral("Previous"), ToolBar1);
    PreviousBtn->setObjectName(QStringLiteral("PreviousBtn"));
    NextBtn = new QPushButton(QStringLiteral("Next"), ToolBar1);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    ContentBtn = new QPushButton(QStringLiteral("Contents"), ToolBar1);
    ContentBtn->setObjectName(QStringLiteral("ContentBtn"));
    for (QPushButton *b : { PreviousBtn, NextBtn, ContentBtn })
        b->setAutoDefault(false);
    // Only Previous gets a fixed x here. Next and Contents get theirs from FormResize, which
    // fitButtons calls.
    PreviousBtn->move(10, 0);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setToolTip(QStringLiteral("Double Click to Enlarge Words"));
    // Double clicks arrive at the viewport, not at the QTextEdit itself. eventFilter takes them
    // there and returns true, so the view's own word selection never runs.
    Memo1->viewport()->installEventFilter(this);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(HelpTopics::contentsItems());
    // The list lies over Memo1 just below the tool bar and stays hidden until Contents is pressed.
    ListBox1->setGeometry(10, ToolBarHeight + 10, 131, 135);
    ListBox1->hide();

    Edit1 = new QLineEdit(QStringLiteral("A"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The 1 by 1 field takes the focus on each show. Its text colour, grey here and later set by
    // takeReadableTextColour, is the one applyMemoColour copies to Memo1.
    Edit1->setGeometry(0, 0, 1, 1);
    Edit1->setStyleSheet(textColourSheet("QLineEdit", QColor::fromRgba(HelpTextGrey)));

    // Memo2 must be filled before any SetHelp call. SetHelp reads it with value(), which gives an
    // empty line for an index past the end.
    Memo2 = HelpTopics::helpText();
    fitButtons();

    connect(PreviousBtn, &QPushButton::clicked, this, &THelpWin1::PreviousBtnClick);
    connect(NextBtn, &QPushButton::clicked, this, &THelpWin1::NextBtnClick);
    connect(ContentBtn, &QPushButton::clicked, this, &THelpWin1::ContentBtnClick);
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1ItemClick(); });
    // This runs last, because FormCreate selects row 0 and so needs the list's items.
    FormCreate();
}

void THelpWin1::FormCreate()
{
    // The flag tells ShowHelpWindow that a window exists. The window opens where the main window
    // is.
    Ledgerwind1->HELPWIN_FLG = true;
    move(Ledgerwind1->pos());
    ListBox1->setCurrentRow(0);
}

void ShowHelpWindow()
{
    if (!Ledgerwind1->HELPWIN_FLG || !HelpWin1)
        HelpWin1 = new THelpWin1;
    HelpWin1->ShowHelp();
}

void THelpWin1::ShowHelp()
{
    // show() on a widget that is already visible sends no show event, so FormShow would not choose
    // a topic. The choice is made here instead.
    if (isVisible()) {
        SetHelpIndex();
        m_leftSinceShown = false; // as after a show: the activation keeps this topic
    }
    show();
    raise();
    activateWindow();
}

void THelpWin1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void THelpWin1::FormShow()
{
    // On every show the main window's current style sheet is taken, so a theme changed in the
    // meantime applies here too. The buttons are refitted because the new style can change their
    // size hints. The colour is worked out again for the new background before the topic is
    // chosen.
    setStyleSheet(Ledgerwind1->styleSheet());
    fitButtons();
    takeReadableTextColour();
    SetHelpIndex();
    m_leftSinceShown = false; // the activation that follows a show chooses nothing again
    Edit1->setFocus();
    applyMemoColour();
}

void THelpWin1::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Only activation changes matter here. Losing activation marks the window as left, so the next
    // activation chooses again.
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        FormActivate();
    else
        m_leftSinceShown = true;
}

void THelpWin1::FormActivate()
{
    // Returning to the window chooses the topic again; the first activation
    // after a show keeps the topic the show chose (and whose flags it cleared).
    if (m_leftSinceShown)
        SetHelpIndex();
}

void THelpWin1::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void THelpWin1::FormResize()
{
    // The tool bar spans the top 40 pixels and Memo1 fills the rest. Contents stays 30 pixels from
    // the right edge, and Next sits centred, 9 pixels to the left: at width 450 with an 80-wide
    // Next, x = 225 - 40 - 9 = 176.
    ToolBar1->setGeometry(0, 0, width(), ToolBarHeight);
    Memo1->setGeometry(0, ToolBarHeight, width(), height() - ToolBarHeight);
    ContentBtn->move(width() - ContentBtn->width() - 30, ContentBtn->y());
    NextBtn->move(
        roundHalfEven(width() / 2.0) - roundHalfEven(NextBtn->width() / 2.0) - 9, NextBtn->y());
}

void THelpWin1::fitButtons()
{
    // At least the designed 80 x 22, and as large as the caption needs in
    // the theme's style; Contents also holds "Contents Off", so that it does
    // not change size when pressed.
    for (QPushButton *b : { PreviousBtn, NextBtn, ContentBtn }) {
        // expandedTo keeps the larger value in each dimension: a size hint of 95 x 20 gives 95 x
        // 22. The move below centres the button vertically, e.g. a height of 22 gives y = (40 -
        // 22) / 2 = 9.
        QSize size = QSize(80, 22).expandedTo(b->sizeHint());
        if (b == ContentBtn) {
            const QString shown = b->text();
            // The caption is swapped only to measure it and is then put back, so the list state
            // the caption shows is kept.
            b->setText(ContentsOffCaption);
            size = size.expandedTo(b->sizeHint());
            b->setText(shown);
        }
        b->resize(size);
        b->move(b->x(), (ToolBarHeight - size.height()) / 2);
    }
    // Next and Contents are placed again because their widths may have changed.
    FormResize();
}

void THelpWin1::ContentBtnClick()
{
    // The list's visibility is the toggle's state, and the caption follows it.
    if (ListBox1->isVisible()) {
        ListBox1->hide();
        ContentBtn->setText(QStringLiteral("Contents"));
    } else {
        ContentBtn->setText(ContentsOffCaption);
        ListBox1->show();
        ListBox1->raise();
    }
}

void THelpWin1::ListBox1ItemClick()
{
    const int row = ListBox1->currentRow();
    const int topic = HelpTopics::topicOfContentsRow(row);
    // Topic 0 means the row is outside the list, e.g. -1 when no row is current.
    if (topic == 0)
        return;
    if (topic == 9) {
        // The program's editions for phones and tablets; what the browser
        // makes of them is not examined.
        for (const QString &page : HelpTopics::storePages())
            QDesktopServices::openUrl(QUrl(page));
    }
    // The topic is shown after the store pages have been handed to the desktop.
    SetHelp(topic);
}

int THelpWin1::selectedRow() const
{
    const QModelIndexList rows = ListBox1->selectionModel()->selectedIndexes();
    // Previous and Next go by the selection, not by currentRow; the result is -1 when nothing is
    // selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void THelpWin1::NextBtnClick()
{
    const int row = selectedRow();
    // With nothing selected, Next starts at the first row and topic 1. On the last row it does
    // nothing.
    if (row < 0) {
        ListBox1->setCurrentRow(0);
        SetHelp(1);
    } else if (row < ListBox1->count() - 1) {
        ListBox1->setCurrentRow(row + 1);
        SetHelp(HelpTopics::topicOfContentsRow(row + 1));
    }
}

void THelpWin1::PreviousBtnClick()
{
    const int row = selectedRow();
    // Previous does nothing on row 0 and with no selection (-1).
    if (row > 0) {
        ListBox1->setCurrentRow(row - 1);
        SetHelp(HelpTopics::topicOfContentsRow(row - 1));
    }
}

bool THelpWin1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Memo1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void THelpWin1::Memo1DblClick()
{
    QFont font = Memo1->font();
    // A font set in points grows by one point, and one set in pixels by one pixel. pointSizeF is
    // -1 for a pixel-sized font, so only one branch applies; a font with neither size is left
    // unchanged.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 1);
    else if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 1);
    else
        return;
    Memo1->setFont(font);
}

void THelpWin1::SetHelpIndex()
{
    TLedgerwind1 *w = Ledgerwind1;
    // The tab counts as 0 (Quotes) when the main window has no tab control. The flags are cleared
    // after they are read, so a dialog's request is used once, and later choices follow the tab.
    const int tab = w->TabControl1 ? w->TabControl1->currentIndex() : 0;
    SetHelp(HelpTopics::chooseTopic(tab, w->FRMPRNT_FLG, w->FRMMRGE_FLG, w->FRMRENM_FLG));
    w->FRMPRNT_FLG = false;
    w->FRMMRGE_FLG = false;
    w->FRMRENM_FLG = false;
}

void THelpWin1::SetHelp(int topic)
{
    const HelpTopics::Range range = HelpTopics::topicLines(topic);
    // topicLines gives a count of 0 outside topics 1..9, so an unknown topic leaves the text and
    // the selection as they are.
    if (range.count == 0)
        return;
    Memo1->clear();
    QTextCursor cursor(Memo1->document());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    for (int i = 0; i < range.count; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.setBlockFormat(centred);
        cursor.insertText(Memo2.value(range.first + i));
    }
    // The view goes back to the top of the new topic.
    Memo1->moveCursor(QTextCursor::Start);
    m_topic = topic;
    applyMemoColour();
    // Topics 7 and 8 have no contents item; the selection stays as it is.
    const int row = HelpTopics::contentsRowOfTopic(topic);
    if (row >= 0)
        ListBox1->setCurrentRow(row);
}

QStringList THelpWin1::shownLines() const
{
    QStringList lines;
    // There is one entry per block, which matches the lines SetHelp inserted one block each.
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

void THelpWin1::takeReadableTextColour()
{
    // The theme gives the text its background; the grey stays only where it
    // still reads there.
    Memo1->ensurePolished();
    // The widget is polished first, so its palette reflects the applied style before the Base
    // colour, the text background, is read. The colour that helpTextColor gives for that
    // background is then set on Edit1.
    const quint32 background = Memo1->palette().color(QPalette::Base).rgba();
    Edit1->setStyleSheet(textColourSheet("QLineEdit", QColor::fromRgba(helpTextColor(background))));
}

void THelpWin1::applyMemoColour()
{
    // Memo1 takes Edit1's text colour.
    Edit1->ensurePolished();
    const QString sheet = textColourSheet("QTextEdit", Edit1->palette().color(QPalette::Text));
    if (Memo1->styleSheet() != sheet)
        Memo1->setStyleSheet(sheet);
    Memo1->viewport()->update();
}
