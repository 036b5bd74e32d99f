// The Graphs tab: what the three charts draw in each mode of the value
// chart's menu, the date-range dialog, and a rendered image of the tab.
#include "platform/dataset/dataset.h"
#include "storefixture.h"
#include "testsupport.h"
#include "window/appwindows.h"
#include "window/ledgerwind.h"
#include "window/paintedslices.h"
#include "window/selectdate.h"
#include "window/valuechart.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCalendarWidget>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTreeWidget>
#include <QValueAxis>

#include <cmath>

namespace {

struct Snapshot
{
    QString account, symbol;
    double extension;
    QString dateCreated;
};

// History rows as stored, with their own DateCreated keys.
void writeHistory(const QList<Snapshot> &rows)
{
    auto table = StoreFixture::emptyTable(Tables::historyFields());
    for (const Snapshot &s : rows) {
        table->append();
        table->setValue(FieldPos::HisFrstAccountNo, s.account);
        table->setValue(FieldPos::HisAccountNo, s.account);
        table->setValue(FieldPos::HisSymbol, s.symbol);
        table->setValue(FieldPos::HisExtension, s.extension);
        table->setValue(FieldPos::HisTranType, QStringLiteral("Chart"));
        table->setValue(FieldPos::HisDateCreated, s.dateCreated);
        table->post();
    }
    StoreFixture::save(*table, Tables::HistoryFile);
}

// The value chart's lines, read from the chart's own list of lines.
QList<ChartData::Line> lines(const TLedgerwind1 *w)
{
    QList<ChartData::Line> out;
    for (int i = 0; i < w->m_valueChart->count(); ++i)
        out << w->m_valueChart->line(i);
    return out;
}

QList<double> xs(const ChartData::Line &line)
{
    QList<double> out;
    for (qsizetype i = 1; i <= line.values.size(); ++i)
        out << double(i);
    return out;
}

QList<double> ys(const ChartData::Line &line)
{
    return line.values.toList();
}

// The kit's line series of the value chart that hold points.
int seriesWithPoints(const TLedgerwind1 *w)
{
    int filled = 0;
    for (QAbstractSeries *s : w->Chart1->chart()->series())
        if (auto *line = qobject_cast<QLineSeries *>(s); line && line->count() > 0)
            ++filled;
    return filled;
}

// The strongest colour within two pixels above or below where the value
// lands in the rendered value chart: lines are drawn in saturated colours,
// the background and grid in greys.
int colourAt(const TLedgerwind1 *w, const QImage &image, const QPointF &value)
{
    QChart *chart = w->Chart1->chart();
    const QPoint at
        = w->Chart1->mapFromScene(chart->mapToScene(chart->mapToPosition(value, w->Series1)));
    int strongest = 0;
    for (int dy = -2; dy <= 2; ++dy)
        if (image.valid(at.x(), at.y() + dy))
            strongest
                = std::max(strongest, QColor(image.pixel(at.x(), at.y() + dy)).hsvSaturation());
    return strongest;
}

QStringList labels(const QList<ChartData::Slice> &slices)
{
    QStringList out;
    for (const ChartData::Slice &slice : slices)
        out << slice.label;
    return out;
}

// The holdings the pie and the bars show: the kit's slices and bar sets, or
// what our items paint in their place (never both).
QStringList pieLabels(const TLedgerwind1 *w)
{
    QStringList out;
    for (const QPieSlice *slice : w->Series2->slices())
        out << slice->label();
    return out + labels(w->m_paintedPie->entries());
}

QStringList barLabels(const TLedgerwind1 *w)
{
    QStringList out;
    for (const QBarSet *set : w->Series3->barSets())
        out << set->label();
    return out + labels(w->m_paintedBars->entries());
}

// The texts a chart view shows: axis labels, legend entries, the title.
QStringList shownTexts(const QChartView *view)
{
    QStringList out;
    for (const QGraphicsItem *item : view->scene()->items()) {
        if (!item->isVisible())
            continue;
        if (const auto *text = dynamic_cast<const QGraphicsTextItem *>(item))
            out << text->toPlainText();
        else if (const auto *simple = dynamic_cast<const QGraphicsSimpleTextItem *>(item))
            out << simple->text();
    }
    return out;
}

// The pixel of a chart view's rendered image at a point of its chart.
QColor pixelAt(const QChartView *view, const QImage &image, const QPointF &inChart)
{
    return image.pixelColor(view->mapFromScene(view->chart()->mapToScene(inChart)));
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
        + std::abs(a.blue() - b.blue())
        < 24;
}

// A point of the painted pie: `turn` degrees clockwise from twelve o'clock,
// `reach` times the radius from the centre.
QPointF onPie(const TLedgerwind1 *w, double turn, double reach)
{
    const QRectF square = ChartData::pieSquare(w->Chart2->chart()->plotArea());
    const double angle = turn * M_PI / 180;
    const QPointF out(std::sin(angle), -std::cos(angle));
    return square.center() + out * square.width() / 2 * reach;
}

} // namespace

class ChartsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::ScopedWorkDir> m_dir;
    TLedgerwind1 *w = nullptr;

    void chartHolding(const QString &account, const QString &symbol)
    {
        w->GRPHACCNT = account;
        w->GRPHSYMBL = symbol;
    }

    // Account A1 with 40 holdings of two snapshots each, more than a legend
    // can list: MID rises from 10 to 1000, TOP stays at 1000 and the 38
    // others rise from 10 to 20. Account A2 has 35 holdings, all at 500. The
    // window shows the Graphs tab with the lines of A1.
    // `withoutPoints` adds holdings among them whose values are none finite.
    void showManyLines(const QStringList &withoutPoints = {})
    {
        DestroyProgramWindows();
        QList<Snapshot> history { { "A1", "MID", 10, "20160301000" },
            { "A1", "MID", 1000, "20160302000" } };
        for (int i = 0; i < 38; ++i) {
            const QString symbol = QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0'));
            history << Snapshot { "A1", symbol, 10, "20160301000" }
                    << Snapshot { "A1", symbol, 20, "20160302000" };
        }
        for (const QString &symbol : withoutPoints)
            history << Snapshot { "A1", symbol, qQNaN(), "20160301000" };
        history << Snapshot { "A1", "TOP", 1000, "20160301000" }
                << Snapshot { "A1", "TOP", 1000, "20160302000" };
        for (int i = 0; i < 35; ++i) {
            const QString symbol = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
            history << Snapshot { "A2", symbol, 500, "20160301000" }
                    << Snapshot { "A2", symbol, 500, "20160302000" };
        }
        writeHistory(history);
        showGraphs("A1", "MID");
    }

    // Starts the window on the files written and shows the Graphs tab with
    // all holdings of the account.
    void showGraphs(const QString &account, const QString &symbol)
    {
        CreateProgramWindows();
        w = Ledgerwind1;
        w->resize(1161, 649);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        chartHolding(account, symbol);
        w->pmnuAllClick();
        w->TabControl1->setCurrentWidget(w->TabItem3);
        QCoreApplication::processEvents();
    }

    // Account A1 with BIG (100,000) and `small` holdings of 1 each, A2 with
    // CCC (5); the window shows the Graphs tab with A1's holdings.
    void showManyHoldings(int small)
    {
        DestroyProgramWindows();
        QList<StoreFixture::Holding> holdings { { "A2", "CCC", "Ccc Inc", 1, 5, 5 },
            { "A1", "BIG", "Big Inc", 1000, 100, 1 } };
        for (int i = 0; i < small; ++i)
            holdings.append({ "A1", QStringLiteral("S%1").arg(i), "Small", 1, 1, 1 });
        StoreFixture::writeSummary(holdings);
        showGraphs("A1", "BIG");
    }

    // The rendered pie and bars of showManyHoldings' A1: BIG's wedge fills
    // nearly all the circle in its colour, nothing is painted outside the
    // circle away from BIG's label; BIG's bar rises at the left in its
    // colour, and above the small bars there is only background.
    void checkPaintedPieAndBars()
    {
        QCOMPARE(w->m_paintedPie->entries().size(), 41);
        QCOMPARE(w->m_paintedBars->entries().size(), 41);
        QVERIFY(!w->Chart2->chart()->legend()->isVisible());
        const QImage pie = w->Chart2->grab().toImage();
        const QColor big = barColour(0, 41);
        for (double turn : { 90.0, 180.0, 270.0 })
            QVERIFY(near(pixelAt(w->Chart2, pie, onPie(w, turn, 0.5)), big));
        for (double turn : { 45.0, 315.0 }) // BIG's label points down
            QVERIFY(pixelAt(w->Chart2, pie, onPie(w, turn, 1.3)).hsvSaturation() < 40);
        pie.save(TestSupport::outputDir() + "/pie-many-holdings.png");

        const QImage bars = w->Chart3->grab().toImage();
        const QRectF plot = w->Chart3->chart()->plotArea();
        const QList<QRectF> rects = ChartData::barRects(w->m_paintedBars->entries(), plot,
            ChartData::Span { w->m_barAxis->min(), w->m_barAxis->max() });
        QVERIFY(near(pixelAt(w->Chart3, bars, rects[0].center()), barColour(0, 41)));
        QVERIFY(rects[0].height() > plot.height() * 0.9);
        const QPointF aboveSmall(rects[20].center().x(), plot.center().y());
        QVERIFY(pixelAt(w->Chart3, bars, aboveSmall).hsvSaturation() < 40);
        bars.save(TestSupport::outputDir() + "/bars-many-holdings.png");
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TestSupport::ScopedWorkDir>();
        StoreFixture::writeAccounts({ "A1", "A2" });
        StoreFixture::writeSummary({ { "A1", "AAA", "Aaa Inc", 10, 30, 20 },
            { "A1", "BBB", "Bbb Inc", 10, 20, 10 }, { "A2", "CCC", "Ccc Inc", 1, 5, 5 } });
        writeHistory({ { "A1", "AAA", 100, "20160304000" }, { "A1", "AAA", 110, "20160305973" },
            { "A1", "AAA", 120, "20160306000" }, { "A1", "AAA", 130, "20160307000" },
            { "A1", "AAA", 140, "20160308000" }, { "A1", "BBB", 50, "20160305000" },
            { "A1", "BBB", 60, "20160306000" }, { "A2", "CCC", 5, "20160305000" } });
        CreateProgramWindows();
        QVERIFY(Ledgerwind1);
        w = Ledgerwind1;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->CURRENT_ACCOUNT, QStringLiteral("A1"));
    }

    void cleanup()
    {
        DestroyProgramWindows();
        w = nullptr;
        m_dir.reset();
    }

    void allHoldingsOfTheAccount()
    {
        chartHolding("A1", "AAA");
        w->pmnuAllClick();
        QVERIFY(w->GRPHALL_FLG);
        QCOMPARE(w->Chart1->chart()->title(), QStringLiteral("Stock Value vs. Date - A1"));
        QList<ChartData::Line> s = lines(w);
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].title, QStringLiteral("Stock Value vs. Date for - AAA"));
        QCOMPARE(xs(s[0]), (QList<double> { 1, 2, 3, 4, 5 }));
        QCOMPARE(ys(s[0]), (QList<double> { 100, 110, 120, 130, 140 }));
        QCOMPARE(s[1].title, QStringLiteral("BBB"));
        QCOMPARE(xs(s[1]), (QList<double> { 1, 2 }));
        QCOMPARE(seriesWithPoints(w), 2); // few lines: the kit's series, with a legend

        // Pie and bars: the current account's holdings, labelled by symbol.
        QCOMPARE(pieLabels(w), (QStringList { "AAA", "BBB" }));
        QCOMPARE(w->Series2->slices().at(0)->value(), 300.0);
        QCOMPARE(barLabels(w), (QStringList { "AAA", "BBB" }));
        QCOMPARE(w->Series3->barSets().at(1)->at(0), 200.0);
        QVERIFY(w->Series3->barSets().at(0)->color() != w->Series3->barSets().at(1)->color());

        // Few holdings: every label and every legend shows.
        QVERIFY(w->Series2->slices().at(1)->isLabelVisible());
        QVERIFY(w->Chart1->chart()->legend()->isVisible());
        QVERIFY(w->Chart2->chart()->legend()->isVisible());
        QVERIFY(w->Chart3->chart()->legend()->isVisible());

        // Drawing again adds no series.
        w->pmnuAllClick();
        QCOMPARE(lines(w).size(), 2);
    }

    // An account of many holdings: every holding is a slice and a bar, but
    // legends and the labels of small slices would only overlap, so they go;
    // the kit's series stay empty, so no legend markers exist.
    void manyHoldingsKeepTheChartsReadable()
    {
        showManyHoldings(40);
        QCOMPARE(w->Series2->count(), 0);
        QCOMPARE(w->Series3->count(), 0);
        QVERIFY(w->Chart2->chart()->legend()->markers().isEmpty());
        QVERIFY(w->Chart3->chart()->legend()->markers().isEmpty());
        const QList<ChartData::Slice> pie = w->m_paintedPie->entries();
        QCOMPARE(pie.size(), 41);
        QCOMPARE(pie[0].label, QStringLiteral("BIG"));
        QCOMPARE(pie[0].value, 100000.0);
        QCOMPARE(pie[1].value, 1.0);
        QCOMPARE(barLabels(w), pieLabels(w));
        QCOMPARE(barLabels(w).last(), QStringLiteral("S9"));
        QCOMPARE(w->m_paintedBars->entries().last().value, 1.0);
        QVERIFY(w->m_paintedPie->wedges().at(0).labelled);
        QVERIFY(!w->m_paintedPie->wedges().at(1).labelled);
        QVERIFY(!w->Chart2->chart()->legend()->isVisible());
        QVERIFY(!w->Chart3->chart()->legend()->isVisible());
        // The value axis spans the values, shown with the category axis.
        QCOMPARE(w->m_barAxis->min(), 0.0);
        QCOMPARE(w->m_barAxis->max(), 105000.0);
        for (QAbstractAxis *axis : w->Chart3->chart()->axes())
            QVERIFY(axis->isVisible());
        QCOMPARE(w->Chart3->chart()->axes().size(), 2);

        // Back to an account of a few holdings: the kit's slices and bars
        // with their legends return, and nothing is painted.
        w->ClientDataSet1->setFilter(Tables::accountFilter("A2"));
        w->ChartSetup();
        QCOMPARE(pieLabels(w), QStringList { "CCC" });
        QCOMPARE(barLabels(w), QStringList { "CCC" });
        QCOMPARE(w->Series2->count(), 1);
        QCOMPARE(w->Series3->count(), 1);
        QCOMPARE(w->m_barAxis->max(), 5.25);
        QTest::qWait(50); // the legends lay out
        for (QChartView *view : { w->Chart2, w->Chart3 }) {
            QVERIFY(view->chart()->legend()->isVisible());
            QCOMPARE(view->chart()->legend()->markers().size(), 1);
            QVERIFY(view->chart()->legend()->markers().at(0)->isVisible());
        }
    }

    // Many holdings, then a few, then many again: what shows is painted or
    // the kit's in turn, and the rendered charts show the painted pie and
    // bars where the values put them. Drawing the same holdings again fills
    // nothing again.
    void manyFewManyHoldingsPaintWhereTheyShould()
    {
        showManyHoldings(40);
        checkPaintedPieAndBars();
        const ChartData::Slice *painted = w->m_paintedPie->entries().constData();
        w->ChartSetup();
        QCOMPARE(w->m_paintedPie->entries().constData(), painted);

        w->ClientDataSet1->setFilter(Tables::accountFilter("A2"));
        w->ChartSetup();
        QCoreApplication::processEvents();
        QVERIFY(w->m_paintedPie->entries().isEmpty());
        QVERIFY(w->m_paintedBars->entries().isEmpty());
        QCOMPARE(pieLabels(w), QStringList { "CCC" });
        const QPieSlice *slice = w->Series2->slices().at(0);
        w->ChartSetup();
        QCOMPARE(w->Series2->slices().at(0), slice);
        // Nothing painted is left where the lone slice does not reach: the
        // kit's pie of one slice fills its circle in one colour.
        const QImage few = w->Chart2->grab().toImage();
        QVERIFY(pixelAt(w->Chart2, few, onPie(w, 45, 1.3)).hsvSaturation() < 40);

        w->ClientDataSet1->setFilter(Tables::accountFilter("A1"));
        w->ChartSetup();
        QCOMPARE(w->Series2->count(), 0);
        QCOMPARE(w->Series3->count(), 0);
        checkPaintedPieAndBars();

        // A larger window: pie and bars follow their plot areas.
        w->resize(1400, 900);
        QCoreApplication::processEvents();
        checkPaintedPieAndBars();
    }

    // At a hundred holdings each bar is a pixel or two wide: it must still
    // show in its colour, not fade into the background behind its outline.
    void barsOfManyHoldingsShowTheirColour()
    {
        showManyHoldings(99);
        QCOMPARE(barLabels(w).size(), 100);
        const QImage bars = w->Chart3->grab().toImage();
        // The tall bar of BIG rises over most of the plot: count the rows in
        // which some pixel carries a bar colour's saturation.
        int colouredRows = 0;
        for (int y = 0; y < bars.height(); ++y) {
            for (int x = 0; x < bars.width(); ++x) {
                if (QColor(bars.pixel(x, y)).hsvSaturation() >= 120) {
                    ++colouredRows;
                    break;
                }
            }
        }
        QVERIFY2(colouredRows > bars.height() / 3, qPrintable(QString::number(colouredRows)));
    }

    void currentHoldingOnly()
    {
        chartHolding("A1", "AAA");
        w->pmnuAllClick();
        chartHolding("A1", "BBB");
        w->pmnuCurrentClick();
        QVERIFY(!w->GRPHALL_FLG);
        QCOMPARE(w->Chart1->chart()->title(), QStringLiteral("Stock Value vs. Date - BBB"));
        QList<ChartData::Line> s = lines(w);
        QCOMPARE(s.size(), 2); // the earlier second line stays, empty
        QCOMPARE(s[0].title, QStringLiteral("Stock Value vs. Date for - BBB"));
        QCOMPARE(ys(s[0]), (QList<double> { 50, 60 }));
        QVERIFY(s[1].values.isEmpty());
        QCOMPARE(
            w->ClientDataSet3->filter(), QStringLiteral("[AccountNo] = 'A1' AND [Symbol] = 'BBB'"));
        // The legend lists the drawn line only, not the emptied one (once
        // the chart has been laid out).
        w->TabControl1->setCurrentWidget(w->TabItem3);
        QTest::qWait(50);
        const QList<QLegendMarker *> markers = w->Chart1->chart()->legend()->markers();
        QCOMPARE(markers.size(), 2);
        QVERIFY(markers[0]->isVisible());
        QVERIFY(!markers[1]->isVisible());

        // Back to all holdings: both lines and both legend entries again.
        chartHolding("A1", "AAA");
        w->pmnuAllClick();
        QTest::qWait(50);
        QCOMPARE(ys(lines(w)[1]), (QList<double> { 50, 60 }));
        QVERIFY(w->Chart1->chart()->legend()->markers()[1]->isVisible());
        chartHolding("A1", "BBB");
        w->pmnuCurrentClick();

        // A holding without history: the chart is emptied, keeps its title,
        // and the pie keeps what it showed.
        chartHolding("A1", "ZZZ");
        w->ChartSetup();
        for (const ChartData::Line &line : lines(w))
            QVERIFY(line.values.isEmpty());
        QCOMPARE(seriesWithPoints(w), 0);
        QCOMPARE(w->Chart1->chart()->title(), QStringLiteral("Stock Value vs. Date - BBB"));
        QCOMPARE(pieLabels(w), (QStringList { "AAA", "BBB" }));
    }

    // The account selected in the tree is the one charted, also while the
    // History tab shows every account (whose first holding is another's).
    void chartsFollowTheSelectedAccount()
    {
        w->CheckBox5->setChecked(true);
        w->TreeView1->clearSelection();
        w->TreeView1->topLevelItem(w->FindAccountinTree("A2"))->setSelected(true);
        w->TreeView1Click();
        QCOMPARE(w->CURRENT_ACCOUNT, QStringLiteral("A2"));
        QCOMPARE(w->GRPHACCNT, QStringLiteral("A2"));
        QCOMPARE(w->GRPHSYMBL, QStringLiteral("CCC"));
        w->TabControl1->setCurrentWidget(w->TabItem3);
        QCOMPARE(w->Chart1->chart()->title(), QStringLiteral("Stock Value vs. Date - A2"));
        QCOMPARE(lines(w).at(0).title, QStringLiteral("Stock Value vs. Date for - CCC"));
        QCOMPARE(pieLabels(w), QStringList { "CCC" });
    }

    // The holding selected on the History tab has no history: the value
    // chart is empty, the pie and the bars still show the account's holdings.
    void pieAndBarsWithoutHistoryOfTheChartedHolding()
    {
        DestroyProgramWindows();
        writeHistory({ { "A2", "CCC", 5, "20160305000" } });
        CreateProgramWindows();
        w = Ledgerwind1;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // AAA selected on the History tab: its history (none) is in view.
        QVERIFY(w->ClientDataSet6->locate("AccountNo;Symbol", { "A1", "AAA" }));
        w->StringGrid5Click();
        QCOMPARE(w->ClientDataSet3->recordCount(), 0);
        w->TabControl1->setCurrentWidget(w->TabItem3);
        QCOMPARE(seriesWithPoints(w), 0);
        QCOMPARE(w->Series2->count(), 2);
        QCOMPARE(pieLabels(w), (QStringList { "AAA", "BBB" }));
        QCOMPARE(barLabels(w), (QStringList { "AAA", "BBB" }));
    }

    // More lines than a legend can list: every line is drawn, painted inside
    // the plot area where its values fall, and the legend goes.
    void manyLinesArePaintedWhereTheirValuesFall()
    {
        showManyLines();
        const QList<ChartData::Line> s = lines(w);
        QCOMPARE(s.size(), 40);
        QCOMPARE(s[0].title, QStringLiteral("Stock Value vs. Date for - MID"));
        QCOMPARE(ys(s[0]), (QList<double> { 10, 1000 }));
        QCOMPARE(s[1].title, QStringLiteral("S00"));
        QCOMPARE(s[39].title, QStringLiteral("TOP"));
        QCOMPARE(xs(s[39]), (QList<double> { 1, 2 }));
        QCOMPARE(ys(s[39]), (QList<double> { 1000, 1000 }));
        QVERIFY(!w->Chart1->chart()->legend()->isVisible());
        QCOMPARE(seriesWithPoints(w), 0);
        QVERIFY(w->Chart1->chart()->series().size() <= 30);

        const QImage image = w->Chart1->grab().toImage();
        QVERIFY(colourAt(w, image, { 1.5, 1000 }) >= 80); // TOP
        QVERIFY(colourAt(w, image, { 1.5, 505 }) >= 80); // MID halfway
        QVERIFY(colourAt(w, image, { 1.5, 15 }) >= 80); // the others halfway
        QVERIFY(colourAt(w, image, { 1.25, 800 }) < 40); // no line passes here
        QVERIFY(colourAt(w, image, { 1.75, 300 }) < 40);
        image.save(TestSupport::outputDir() + "/value-chart-many-lines.png");

        // Drawing again keeps every line, and the painting stays the same.
        w->ChartSetup();
        QCOMPARE(lines(w).size(), 40);
        QCOMPARE(w->Chart1->grab().toImage(), image);

        // Another account of many lines: new ranges, and the lines move with
        // them; the five lines beyond its own stay, empty.
        chartHolding("A2", "F00");
        w->pmnuAllClick();
        QCoreApplication::processEvents();
        QCOMPARE(lines(w).size(), 40);
        QCOMPARE(lines(w)[34].title, QStringLiteral("F34"));
        QVERIFY(lines(w)[35].values.isEmpty());
        QVERIFY(!w->Chart1->chart()->legend()->isVisible());
        QVERIFY(colourAt(w, w->Chart1->grab().toImage(), { 1.5, 500 }) >= 80);
        QVERIFY(colourAt(w, w->Chart1->grab().toImage(), { 1.5, 515 }) < 40);

        // A larger window: the plot area grows and the lines follow it.
        w->resize(1400, 900);
        QCoreApplication::processEvents();
        QVERIFY(colourAt(w, w->Chart1->grab().toImage(), { 1.5, 500 }) >= 80);
        QVERIFY(colourAt(w, w->Chart1->grab().toImage(), { 1.5, 515 }) < 40);
    }

    // A holding whose values draw no point takes no colour: the lines after
    // it are painted as without it.
    void linesWithoutPointsTakeNoColour()
    {
        showManyLines();
        const QImage image = w->Chart1->grab().toImage();
        showManyLines({ "S00A", "S05A", "S05B" });
        QCOMPARE(lines(w).size(), 43);
        QVERIFY(lines(w)[2].values.isEmpty());
        QCOMPARE(w->Chart1->grab().toImage(), image);
    }

    // A second visit with the same rows keeps the lines as read; a changed
    // value, a change made while the view held back its signals, and other
    // rows in view draw them anew.
    void linesFollowTheRowsInView()
    {
        showManyLines();
        const ChartData::Values before = w->m_valueChart->line(1).values;
        w->TabControl1->setCurrentIndex(0);
        w->TabControl1->setCurrentWidget(w->TabItem3);
        QVERIFY(w->m_valueChart->line(1).values.isSameAs(before));

        DataSet *history = w->ClientDataSet3;
        auto setFirstValueOfS00 = [history](double value) {
            QVERIFY(history->locate("AccountNo;Symbol", { "A1", "S00" }));
            history->edit();
            history->setValue(
                FieldPos::HisQuantity, 1.0); // a post makes Extension quantity x price
            history->setValue(FieldPos::HisPrice, value);
            history->post();
        };
        setFirstValueOfS00(15);
        w->ChartSetup();
        QCOMPARE(ys(lines(w)[1]), (QList<double> { 15, 20 }));

        history->disableControls();
        setFirstValueOfS00(17);
        w->ChartSetup();
        history->enableControls();
        QCOMPARE(ys(lines(w)[1]), (QList<double> { 17, 20 }));

        history->setFilter(ChartData::accountFilter("A2"));
        w->ChartSetup();
        QCOMPARE(lines(w)[0].title, QStringLiteral("Stock Value vs. Date for - F00"));
        QCOMPARE(ys(lines(w)[1]), (QList<double> { 500, 500 }));
    }

    // From many lines to a few the kit's series and legend come back and the
    // painted lines go; and the other way round.
    void manyAndFewLinesTakeTurns()
    {
        showManyLines();
        chartHolding("A1", "MID");
        w->pmnuCurrentClick();
        QCoreApplication::processEvents();
        QCOMPARE(lines(w).size(), 40);
        QCOMPARE(ys(lines(w)[0]), (QList<double> { 10, 1000 }));
        for (int i = 1; i < 40; ++i)
            QVERIFY(lines(w)[i].values.isEmpty());
        QCOMPARE(seriesWithPoints(w), 1);
        QVERIFY(w->Chart1->chart()->legend()->isVisible());
        QVERIFY(w->Chart1->chart()->legend()->markers(w->Series1).value(0)->isVisible());
        QCOMPARE(w->Series1->name(), QStringLiteral("Stock Value vs. Date for - MID"));
        QImage image = w->Chart1->grab().toImage();
        QVERIFY(colourAt(w, image, { 1.5, 505 }) >= 80); // MID, by the kit
        QVERIFY(colourAt(w, image, { 1.5, 1000 }) < 40); // TOP and the others are gone
        QVERIFY(colourAt(w, image, { 1.5, 15 }) < 40);

        w->pmnuAllClick();
        QCoreApplication::processEvents();
        QCOMPARE(seriesWithPoints(w), 0);
        QVERIFY(!w->Chart1->chart()->legend()->isVisible());
        image = w->Chart1->grab().toImage();
        QVERIFY(colourAt(w, image, { 1.5, 1000 }) >= 80);
        QVERIFY(colourAt(w, image, { 1.5, 15 }) >= 80);
    }

    void dateRangeIncludesFromDayExcludesToDay_data()
    {
        QTest::addColumn<bool>("allMode");
        QTest::newRow("all-holdings mode") << true;
        QTest::newRow("single-holding mode") << false;
    }
    void dateRangeIncludesFromDayExcludesToDay()
    {
        QFETCH(bool, allMode);
        w->GRPHALL_FLG = allMode;
        QVERIFY(w->ClientDataSet6->locate("AccountNo;Symbol", { "A1", "AAA" }));
        SelectDate1->Calendar1->setSelectedDate(QDate(2016, 3, 5));
        SelectDate1->Calendar2->setSelectedDate(QDate(2016, 3, 7));
        w->pmnuHistFilterClick();
        QVERIFY(SelectDate1->isVisible());
        QVERIFY(QMetaObject::invokeMethod(SelectDate1->OKBtn, "click"));
        QVERIFY(SelectDate1->isVisible()); // OK leaves it open
        QCOMPARE(
            w->ClientDataSet3->indexFieldNames(), QStringLiteral("AccountNo;Symbol;DateCreated"));
        const QList<ChartData::Line> s = lines(w);
        QVERIFY(!s.isEmpty());
        QCOMPARE(xs(s[0]), (QList<double> { 1, 2 }));
        QCOMPARE(ys(s[0]), (QList<double> { 110, 120 }));

        // From and To on the same day: no rows, nothing drawn.
        SelectDate1->Calendar2->setSelectedDate(QDate(2016, 3, 5));
        SelectDate1->OKBtnClick();
        QCOMPARE(w->ClientDataSet3->recordCount(), 0);
        QCOMPARE(ys(lines(w)[0]), (QList<double> { 110, 120 })); // left as drawn
        SelectDate1->CloseBtnClick();
        QVERIFY(!SelectDate1->isVisible());
    }

    // Files that hold values that are not finite, or so large that their sum
    // or span is not: the Graphs tab draws the finite values only, and the
    // program goes on.
    void valuesFromFilesThatAreNotFinite_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<QStringList>("drawn"); // the holdings in the pie and bars
        QTest::newRow("NaN") << qQNaN() << 1.0 << QStringList { "BBB", "CCC" };
        QTest::newRow("infinity") << qInf() << -qInf() << QStringList { "BBB" };
        QTest::newRow("largest finite values")
            << 1.7e308 << -1.7e308 << QStringList { "AAA", "BBB", "CCC" };
    }
    void valuesFromFilesThatAreNotFinite()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(QStringList, drawn);
        DestroyProgramWindows();
        StoreFixture::writeSummary({ { "A1", "AAA", "Aaa Inc", first, 1, 0 },
            { "A1", "BBB", "Bbb Inc", 10, 20, 10 }, { "A1", "CCC", "Ccc Inc", second, 1, 0 } });
        writeHistory({ { "A1", "AAA", 100, "20160304000" }, { "A1", "AAA", first, "20160305000" },
            { "A1", "AAA", second, "20160306000" }, { "A1", "AAA", 130, "20160307000" } });
        CreateProgramWindows();
        w = Ledgerwind1;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        chartHolding("A1", "AAA");
        w->TabControl1->setCurrentIndex(2);
        w->pmnuCurrentClick();
        QCOMPARE(pieLabels(w), drawn);
        QCOMPARE(barLabels(w), drawn);
        for (const QPieSlice *slice : w->Series2->slices())
            QVERIFY(std::isfinite(slice->percentage()));
        QList<double> finite { 100 };
        for (double v : { first, second })
            if (std::isfinite(v))
                finite << v;
        finite << 130;
        QCOMPARE(ys(lines(w)[0]), finite);
        // The x axis reaches the last point drawn.
        auto *axisX = qobject_cast<QValueAxis *>(w->Chart1->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axisX);
        QCOMPARE(axisX->max(), std::max(2.0, double(lines(w)[0].values.size())));
        // The bars' value axis reaches every value drawn.
        QList<double> amounts { 200 };
        for (double v : { first, second })
            if (std::isfinite(v))
                amounts << v;
        const auto [lowest, highest] = std::minmax_element(amounts.begin(), amounts.end());
        QCOMPARE(w->m_barAxis->min(), std::min(0.0, *lowest));
        QVERIFY(w->m_barAxis->max() >= *highest);
        // Every axis keeps a finite range, and the tab still paints.
        for (QChartView *view : { w->Chart1, w->Chart2, w->Chart3 })
            for (QAbstractAxis *axis : view->chart()->axes())
                if (auto *values = qobject_cast<QValueAxis *>(axis))
                    QVERIFY(std::isfinite(values->min()) && std::isfinite(values->max()));
        QVERIFY(!w->grab().toImage().isNull());
    }

    // At a usual window size the charts show their texts whole (no axis
    // label or legend entry cut short), numbers in the locale's digits.
    void chartTextsShowWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("price"); // AAA's; BBB's is half of it
        QTest::newRow("tens of millions") << "en_US" << 4016473.5;
        QTest::newRow("German decimals") << "de_DE" << 0.2625;
    }
    void chartTextsShowWhole()
    {
        QFETCH(QString, locale);
        QFETCH(double, price);
        const QLocale before;
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(locale));
        DestroyProgramWindows();
        StoreFixture::writeSummary({ { "A1", "AAA", "Aaa Inc", 10, price, price },
            { "A1", "BBB", "Bbb Inc", 10, price / 2, price } });
        writeHistory({ { "A1", "AAA", 10 * price, "20160304000" },
            { "A1", "AAA", 12.5 * price, "20160305000" } });
        showGraphs("A1", "AAA");
        QCOMPARE(barLabels(w), (QStringList { "AAA", "BBB" }));

        const QRegularExpression englishDecimal(QStringLiteral("\\d\\.\\d"));
        for (QChartView *view : { w->Chart1, w->Chart3 }) {
            const QStringList texts = shownTexts(view);
            for (const QString &text : texts) {
                QVERIFY2(!text.contains(QLatin1String("...")) && !text.contains(QChar(0x2026)),
                    qPrintable(view->objectName() + ": " + text));
                if (locale == QLatin1String("de_DE"))
                    QVERIFY2(!text.contains(englishDecimal),
                        qPrintable(view->objectName() + ": " + text));
            }
            if (view != w->Chart3)
                continue;
            // The narrow bar chart: its value axis in a short form, its
            // legend with every symbol whole.
            for (const QString &text : texts)
                if (!text.isEmpty() && (text[0].isDigit() || text[0] == u'-'))
                    QVERIFY2(text.size() <= 5, qPrintable(text));
            QVERIFY2(texts.contains("AAA") && texts.contains("BBB"), qPrintable(texts.join('|')));
        }
    }

    void graphsTabRendersImage()
    {
        chartHolding("A1", "AAA");
        w->pmnuAllClick(); // all-holdings filter of A1
        w->resize(1161, 649);
        w->TabControl1->setCurrentIndex(2);
        QCOMPARE(lines(w).size(), 2); // the tab change drew the charts
        QCoreApplication::processEvents();
        const QImage image = w->grab().toImage();
        QVERIFY(!image.isNull());
        const QString path = TestSupport::outputDir() + "/graphs-tab.png";
        QVERIFY(image.save(path));
        // The value chart's lines are drawn: more than its background shows.
        const QImage chart = w->Chart1->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < chart.height(); y += 2)
            for (int x = 0; x < chart.width(); x += 2)
                colours.insert(chart.pixel(x, y));
        QVERIFY(colours.size() > 20);
    }
};

LEDGER_TEST_MAIN(ChartsTest)
#include "charts_test.moc"
