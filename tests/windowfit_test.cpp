/*
 * Checks that the main window and its dialogs fit the screen and hold their content whole: the
 * status labels leave the window size unchanged, a stored geometry is kept when it fits and
 * brought onto the screen when it does not, and buttons, calendars, the interval list and the
 * toolbar hold their text and icons at their size. Each test writes account files into its own
 * working folder, opens the windows through a WindowSession and calls settle() after showing or
 * changing them, so layouts are final before anything is measured. main() gives the offscreen
 * platform a desktop-sized screen before the application is made.
 */
#include "gridfixture.h"
#include "platform/http/httpclient.h"
#include "quotefixture.h"
#include "testsupport.h"
#include "window/gridsetup.h"
#include "window/helpwin.h"
#include "window/selectdate.h"
#include "window/widgets.h"
#include "windowsession.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Lets every pending layout pass and resize run, as an idle window would.
void settle()
{
    // Each round delivers the queued events and then flushes the layout requests. A layout pass
    // can post further requests and resizes, so a single round may not reach a stable state;
    // twenty rounds and a short wait allow for that.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

QRect availableScreen()
{
    // The available geometry leaves out areas that the platform reserves, so a window must fit the
    // part it can really use.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void verifyOnScreen(const QWidget *w)
{
    const QRect screen = availableScreen();
    // The window passes if either its frame or its client area lies wholly inside the screen.
    QVERIFY2(screen.contains(w->frameGeometry()) || screen.contains(w->geometry()),
        qPrintable(QStringLiteral("window %1,%2 %3x%4 outside screen %5x%6")
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(screen.width())
                       .arg(screen.height())));
}

void verifyHoldsSizeHint(const QWidget *control)
{
    const QSize hint = control->sizeHint();
    // Both dimensions must reach the hint. For widgets without a "text" property, the message
    // shows an empty caption.
    QVERIFY2(control->width() >= hint.width() && control->height() >= hint.height(),
        qPrintable(QStringLiteral("%1 \"%2\": %3x%4 for a hint of %5x%6")
                       .arg(control->objectName(), control->property("text").toString())
                       .arg(control->width())
                       .arg(control->height())
                       .arg(hint.width())
                       .arg(hint.height())));
}

// The whole day grid shows: every week row and every weekday column lies
// within the grid's viewport, and the navigation bar has its width.
void verifyCalendarWhole(const QCalendarWidget *calendar)
{
    verifyHoldsSizeHint(calendar);
    // Both children are found by the object names QCalendarWidget gives its day table and its
    // navigation bar. A missing child fails the check instead of crashing it.
    const auto *days = calendar->findChild<QTableView *>("qt_calendar_calendarview");
    const auto *bar = calendar->findChild<QWidget *>("qt_calendar_navigationbar");
    QVERIFY(days && bar);
    const int lastRow = days->model()->rowCount() - 1;
    const int lastColumn = days->model()->columnCount() - 1;
    // The bottom edge of the last row must lie within the viewport. If it lies beyond, the last
    // week is cut off.
    QVERIFY2(
        days->rowViewportPosition(lastRow) + days->rowHeight(lastRow) <= days->viewport()->height(),
        qPrintable(QStringLiteral("%1: last week row cut").arg(calendar->objectName())));
    QVERIFY2(days->columnViewportPosition(lastColumn) + days->columnWidth(lastColumn)
            <= days->viewport()->width(),
        qPrintable(QStringLiteral("%1: last weekday cut").arg(calendar->objectName())));
    // No row or column may shrink below the header's minimum section size, which would squeeze
    // days out of sight even when the last one fits.
    for (int row = 0; row <= lastRow; ++row)
        QVERIFY(days->rowHeight(row) >= days->verticalHeader()->minimumSectionSize());
    for (int column = 0; column <= lastColumn; ++column)
        QVERIFY(days->columnWidth(column) >= days->horizontalHeader()->minimumSectionSize());
    QVERIFY(bar->width() >= bar->sizeHint().width());
}

} // namespace

class WindowFitTest : public QObject
{
    Q_OBJECT

private slots:
    // Pages are served per test (through servePages), so only the trusted authority and the
    // running server are set up here.
    void initTestCase()
    {
        QString error;
        QVERIFY2(HttpsTestServer::trustTestAuthority(&error), qPrintable(error));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    }

    // Each action that shows the status labels: the window keeps its size.
    void statusLabelsKeepWindowSize_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("tree selection") << "tree";
        QTest::newRow("Total button") << "total";
        QTest::newRow("Quotes grid selection") << "grid";
        QTest::newRow("Save on the Options page") << "options";
        QTest::newRow("quote run") << "quote";
    }
    void statusLabelsKeepWindowSize()
    {
        QFETCH(QString, trigger);
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        QuoteFixture::servePages(m_server);
        WindowSession w;
        w->HTTP1->setHost(m_server.hostSetting());
        // The window's timer is stopped so it cannot change the window between the two size
        // readings.
        w->Timer1->stop();
        w->show();
        settle();
        const QSize before = w->size();

        if (trigger == "tree") {
            w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0));
            w->TreeView1Click();
        } else if (trigger == "total") {
            w->TTotalBtnClick();
        } else if (trigger == "grid") {
            selectCell(w->StringGrid1, 1);
            w->StringGrid1Click();
        } else if (trigger == "options") {
            w->TabControl1->setCurrentWidget(w->TabItem5);
            w->CMBSTRTACCNT->setCurrentIndex(0);
            w->SaveOptions();
        } else {
            w->TQuoteBtnClick();
        }
        settle();
        // The label is required to be visible, so the width checks apply to a label that is
        // actually shown.
        QVERIFY(w->Label11->isVisible());
        // The label has room for its text (the status bar lays it out).
        QVERIFY2(w->Label11->width() >= qMin(w->Label11->maximumWidth(),
                     w->Label11->fontMetrics().horizontalAdvance(w->Label11->text())),
            qPrintable(QString::number(w->Label11->width())));
        QCOMPARE(w->size(), before);
        // The label's cap follows the window: 600 less than the window's width.
        QCOMPARE(w->Label11->maximumWidth(), before.width() - 600);
        verifyOnScreen(Ledgerwind1);
    }

    void storedStartAccountKeepsWindowSize()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        GridFixture::writeOptions({ { FieldPos::OptStartAccount, "Name 1001" } });
        WindowSession w;
        w->show();
        settle();
        // With only a start account stored, the window opens at its designed size of 1161 × 649.
        QCOMPARE(w->size(), QSize(1161, 649));
    }

    // Options files written by earlier builds can hold a runaway width.
    void storedGeometryIsBroughtOnScreen_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Each row places the window partly or wholly outside any normal screen: too wide, too far
        // right, at negative coordinates or too tall.
        QTest::newRow("runaway width") << 0 << 0 << 27759 << 649;
        QTest::newRow("off to the right") << 30000 << 10 << 1161 << 649;
        QTest::newRow("above and left") << -5000 << -3000 << 1000 << 600;
        QTest::newRow("too tall") << 10 << 10 << 1000 << 20000;
    }
    void storedGeometryIsBroughtOnScreen()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        GridFixture::writeOptions({ { FieldPos::OptLeft, left }, { FieldPos::OptTop, top },
            { FieldPos::OptWidth, width }, { FieldPos::OptHeight, height } });
        WindowSession w;
        w->show();
        settle();
        verifyOnScreen(Ledgerwind1);
    }

    void storedGeometryThatFitsIsKept()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        GridFixture::writeOptions({ { FieldPos::OptLeft, 40 }, { FieldPos::OptTop, 30 },
            { FieldPos::OptWidth, 900 }, { FieldPos::OptHeight, 600 } });
        WindowSession w;
        // Read right after construction, before show: a stored geometry that fits is used exactly.
        QCOMPARE(w->geometry(), QRect(40, 30, 900, 600));
    }

    // The controls that cut their text under a desktop's fonts, at the
    // offscreen platform's default font and the window's theme.
    void helpButtonsHoldTheirCaptions()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        WindowSession w;
        w->show();
        w->THelpBtnClick();
        settle();
        const QSize before = HelpWin1->ContentBtn->size();
        // Each click toggles the caption, first to "Contents Off" and then back to "Contents"; all
        // three buttons are checked under both captions.
        for (const char *caption : { "Contents Off", "Contents" }) {
            HelpWin1->ContentBtnClick();
            settle();
            QCOMPARE(HelpWin1->ContentBtn->text(), QString::fromLatin1(caption));
            for (QPushButton *b :
                { HelpWin1->PreviousBtn, HelpWin1->NextBtn, HelpWin1->ContentBtn })
                verifyHoldsSizeHint(b);
        }
        QCOMPARE(HelpWin1->ContentBtn->size(), before); // a click does not resize it
        // The Contents button stays anchored 30 pixels from the window's right edge.
        QCOMPARE(HelpWin1->ContentBtn->x(), HelpWin1->width() - HelpWin1->ContentBtn->width() - 30);
    }

    void calendarsShowEveryWeek()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        WindowSession w;
        w->show();
        settle();
        w->TabControl1->setCurrentWidget(w->TabItem2);
        // Double-clicking the date field on the Purchases tab shows Panel3 with its calendar.
        w->Edit7DblClick();
        settle();
        QVERIFY(w->Panel3->isVisible());
        QCOMPARE(w->Panel3->pos(), QPoint(34, 190)); // keeps its place
        verifyCalendarWhole(w->Calendar1);
        // The calendar's geometry is relative to Panel3, so it is moved by the panel's position
        // before it is compared with the panel's own geometry.
        QVERIFY(
            w->Panel3->geometry().contains(w->Calendar1->geometry().translated(w->Panel3->pos())));

        w->TabControl1->setCurrentWidget(w->TabItem3);
        // The history filter opens SelectDate1, whose two calendars are checked the same way.
        w->pmnuHistFilterClick();
        settle();
        QVERIFY(SelectDate1->isVisible());
        verifyCalendarWhole(SelectDate1->Calendar1);
        verifyCalendarWhole(SelectDate1->Calendar2);
    }

    // The entry panels' stop buttons show their icon whole under the theme.
    void stopButtonsShowTheirIcon()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        WindowSession w;
        w->show();
        settle();
        for (QToolButton *stop : { w->QuoteInputExitBtn, w->CanPurBtn, w->CanPurDteBtn }) {
            // Each button needs an icon, so the size check covers the icon and not just an empty
            // button.
            QVERIFY(!stop->icon().isNull());
            verifyHoldsSizeHint(stop);
        }
    }

    // Each interval shows whole: without its last character the field looks
    // different, so that character is drawn.
    void intervalListShowsEachEntryWhole()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        WindowSession w;
        w->show();
        w->TabControl1->setCurrentWidget(w->TabItem5);
        settle();
        QComboBox *list = w->CMBTIME;
        verifyHoldsSizeHint(list);
        // Each entry is drawn whole and again without its last character. If the field were
        // cutting the text, both images would match. The text is put back before the verify, so a
        // failure leaves the list unchanged.
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentIndex(i);
            const QString entry = list->itemText(i);
            const QImage whole = list->grab().toImage();
            list->setItemText(i, entry.chopped(1));
            const QImage cut = list->grab().toImage();
            list->setItemText(i, entry);
            QVERIFY2(whole != cut, qPrintable(entry));
        }
    }

    // At its least size the window shows every toolbar caption whole, and
    // that size fits a 1024 x 768 screen; the window opens within the screen.
    void leastSizeKeepsToolbarCaptions()
    {
        TestSupport::ScopedWorkDir dir;
        QuoteFixture::writeAccountFiles();
        WindowSession w;
        w->show();
        settle();
        verifyOnScreen(Ledgerwind1);
        // A minimum width of at most 1000 leaves room on a screen 1024 pixels wide.
        QVERIFY2(w->minimumWidth() <= 1000, qPrintable(QString::number(w->minimumWidth())));
        w->resize(w->minimumSize());
        settle();
        const QRect bar = w->ToolBar1->rect();
        for (QPushButton *b : w->ToolBar1->findChildren<QPushButton *>()) {
            verifyHoldsSizeHint(b);
            // Each button must lie inside the toolbar's own rectangle, so none is pushed off its
            // end.
            QVERIFY2(bar.contains(b->geometry()), qPrintable(b->objectName()));
        }
    }

private:
    HttpsTestServer m_server;
};

// A desktop-sized screen: the offscreen platform's own is 800 x 800, smaller
// than the window's designed size. LEDGER_TEST_SCREEN ("1024x768") asks for
// another size.
int main(int argc, char **argv)
{
    // The temporary folder must outlive the application, because the offscreen platform reads the
    // screen file from it when the application starts.
    TestSupport::prepareEnvironment();
    QTemporaryDir config;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        // "1024x768" splits into two parts. Any other form falls back to 1920 × 1080, and a part
        // that is not a number gives 0.
        const QList<QByteArray> asked = qgetenv("LEDGER_TEST_SCREEN").split('x');
        const int width = asked.size() == 2 ? asked[0].toInt() : 1920;
        const int height = asked.size() == 2 ? asked[1].toInt() : 1080;
        QFile file(config.filePath("screen.json"));
        // If the file cannot be written, the platform setting is left alone and the offscreen
        // default screen is used.
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": %1,
                           "height": %2, "logicalDpi": 96}]})")
                           .arg(width)
                           .arg(height)
                           .toUtf8());
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
        }
    }
    // The application is made only after the platform setting is changed, because the platform is
    // chosen when the application is constructed.
    QApplication app(argc, argv);
    WindowFitTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "windowfit_test.moc"
