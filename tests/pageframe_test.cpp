#include "reports/pageframe.h"
#include "testsupport.h"

class PageFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void pageHoldsThirtyEightLines();
    void rulesAfterAFullPageStayOnIt();
    void scalesToThePrinterPage_data();
    void scalesToThePrinterPage();
    void centresTheTitle();
};

// A detail line: the page check, then the advance. Records each page start.
static Fixed4 detailLine(PageFrame &frame, QList<PageFrame::PageStart> &starts)
{
    const PageFrame::PageStart start = frame.checkDetailLine();
    if (start != PageFrame::PageStart::None) {
        starts << start;
        frame.startPage(PageFrame::FirstLine);
    }
    return frame.advance();
}

void PageFrameTest::pageHoldsThirtyEightLines()
{
    PageFrame frame;
    frame.begin(2400, 3000);
    QCOMPARE(frame.checkDetailLine(), PageFrame::PageStart::First);

    QList<PageFrame::PageStart> starts;
    QList<Fixed4> lines;
    for (int i = 0; i < 38 * 2 + 1; ++i)
        lines << detailLine(frame, starts);

    // No page break before the first page, one before each later one.
    const QList<PageFrame::PageStart> expected { PageFrame::PageStart::First,
        PageFrame::PageStart::Next, PageFrame::PageStart::Next };
    QCOMPARE(starts, expected);
    QCOMPARE(lines.at(0), 1.22_in);
    QCOMPARE(lines.at(1), 1.44_in);
    QCOMPARE(lines.at(37), 9.36_in); // the 38th line of the first page
    QCOMPARE(lines.at(38), 1.22_in); // the 39th starts the second page
    QCOMPARE(lines.at(75), 9.36_in);
    QCOMPARE(lines.at(76), 1.22_in);
}

void PageFrameTest::rulesAfterAFullPageStayOnIt()
{
    PageFrame frame;
    frame.begin(2400, 3000);
    QList<PageFrame::PageStart> starts;
    for (int i = 0; i < 38; ++i)
        detailLine(frame, starts);
    // A rule and a total line come without the page check.
    QCOMPARE(frame.advance(), 9.58_in);
    QCOMPARE(frame.advance(), 9.80_in);
    QCOMPARE(starts.size(), 1);

    // Nothing printed at all: they fall below the assumed page.
    PageFrame empty;
    empty.begin(2400, 3000);
    QCOMPARE(empty.advance(), 11.02_in);
    QCOMPARE(empty.advance(), 11.24_in);
}

void PageFrameTest::scalesToThePrinterPage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("xDots");
    QTest::addColumn<int>("yDots");

    QTest::newRow("assumed page at 100 dpi") << 830 << 1080 << 4.43 << 1.22 << 443 << 122;
    QTest::newRow("right edge") << 830 << 1080 << 8.3 << 10.8 << 830 << 1080;
    QTest::newRow("A4 at 1200 dpi") << 9917 << 14033 << 0.25 << 9.36 << 299 << 12162;
    QTest::newRow("rounds to nearest dot") << 415 << 540 << 0.957 << 0.323 << 48 << 16;
}

void PageFrameTest::scalesToThePrinterPage()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, x);
    QFETCH(double, y);
    PageFrame frame;
    frame.begin(width, height);
    QTEST(frame.xDots(Fixed4::fromDouble(x)), "xDots");
    QTEST(frame.yDots(Fixed4::fromDouble(y)), "yDots");
}

void PageFrameTest::centresTheTitle()
{
    PageFrame frame;
    frame.begin(2400, 3000);
    QCOMPARE(frame.centredX(600), 900);
}

LEDGER_TEST_MAIN(PageFrameTest)
#include "pageframe_test.moc"
