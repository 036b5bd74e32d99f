// What the charts draw from table rows, and the History filters of the chart
// menu and the date-range dialog, on small History fixtures.
#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "testsupport.h"
#include "window/axisticks.h"
#include "window/chartdata.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ChartData;

namespace {

struct Snapshot
{
    // Each field is written by fill into the History column of the same meaning.
    QString account, symbol;
    QVariant extension; // invalid: empty field
    // A date key compared as a string, not as a date.
    QString dateCreated;
};

void fill(DataSet &table, const QList<Snapshot> &rows)
{
    // Every fixture uses the History field list, whichever table a test pretends it is.
    table.setFieldDefs(Tables::historyFields());
    table.createDataSet();
    for (const Snapshot &s : rows) {
        table.append();
        table.setValue(FieldPos::HisAccountNo, s.account);
        table.setValue(FieldPos::HisSymbol, s.symbol);
        // An invalid extension leaves the field empty, which the charts read as 0.
        if (s.extension.isValid())
            table.setValue(FieldPos::HisExtension, s.extension);
        table.setValue(FieldPos::HisDateCreated, s.dateCreated);
        table.post();
    }
    // Ordering by account then symbol puts each holding's rows in one run.
    table.setIndexFieldNames("AccountNo;Symbol");
}

QList<double> ys(const Line &line)
{
    return line.values.toList();
}

// Lines store values only; the n-th value is drawn at x = n, so the x positions are rebuilt as
// 1..n.
QList<double> xs(const Line &line)
{
    QList<double> out;
    for (qsizetype i = 1; i <= line.values.size(); ++i)
        out << double(i);
    return out;
}

// Reads the view's lines again into the memory of a first reading, which no
// one holds any longer: the same lines come out, in that same memory.
void checkReadAgainIntoTheSameMemory(const DataSet &view)
{
    QList<Line> first = valueLines(view);
    QStringList titles;
    QList<QList<double>> values;
    ValueMemory memory;
    for (const Line &line : std::as_const(first)) {
        titles << line.title;
        values << line.values.toList();
        // All lines of a reading are expected to share one block of memory, and the first line
        // that has one supplies it.
        if (!memory.values)
            memory = line.values.memory();
    }
    // Dropping the lines leaves `memory` as the only holder of the block.
    first.clear();
    // The address is taken before the block is moved into the second reading.
    const double *const at = memory.values.get();
    const QList<Line> again = valueLines(view, std::move(memory));
    QStringList titlesAgain;
    QList<QList<double>> valuesAgain;
    for (const Line &line : again) {
        titlesAgain << line.title;
        valuesAgain << line.values.toList();
        // Empty lines are skipped, since they need not point into the block.
        if (!line.values.isEmpty())
            QCOMPARE(line.values.memory().values.get(), at);
    }
    QCOMPARE(titlesAgain, titles);
    QCOMPARE(valuesAgain, values);
}

} // namespace

class ChartDataTest : public QObject
{
    Q_OBJECT

private slots:
    void oneLinePerRunOfSymbols()
    {
        DataSet history;
        fill(history,
            { { "A1", "BBB", 20.0, "20160101000" }, { "A1", "AAA", 10.0, "20160101000" },
                { "A1", "AAA", 11.0, "20160102000" }, { "A1", "BBB", 21.0, "20160102000" },
                { "A1", "AAA", QVariant(), "20160103000" }, // empty value counts 0
                { "A2", "CCC", 5.0, "20160101000" } });
        history.setFilter(accountFilter("A1"));
        const QList<Line> lines = valueLines(history);
        // The index runs AAA's three rows then BBB's two, which gives two lines for A1.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].title, QStringLiteral("AAA"));
        QCOMPARE(xs(lines[0]), (QList<double> { 1, 2, 3 }));
        // The third AAA row has an empty value, which counts 0.
        QCOMPARE(ys(lines[0]), (QList<double> { 10, 11, 0 }));
        QCOMPARE(lines[1].title, QStringLiteral("BBB"));
        QCOMPARE(xs(lines[1]), (QList<double> { 1, 2 }));

        // Unfiltered: runs follow the index across accounts; a symbol seen
        // again after another one starts a new line.
        history.setFilter({});
        // Unfiltered, the runs are A1/AAA, A1/BBB and A2/CCC: three lines.
        QCOMPARE(valueLines(history).size(), 3);
        history.setFilter(holdingFilter("A1", "BBB"));
        // A holding filter gives one line; an unknown account gives none.
        QCOMPARE(valueLines(history).size(), 1);
        history.setFilter(holdingFilter("A9", "AAA"));
        QVERIFY(valueLines(history).isEmpty());
    }

    // Holdings of uneven lengths, found by probing in a view ordered by
    // account and symbol, read the same as row by row in the order rows
    // were added; a symbol that goes on in the next account goes on in its
    // line.
    void linesOfUnevenHoldings_data()
    {
        QTest::addColumn<QString>("index");
        QTest::newRow("by account and symbol") << QStringLiteral("AccountNo;Symbol");
        QTest::newRow("and date") << QStringLiteral("AccountNo;Symbol;DateCreated");
        // An empty index keeps the rows in the order they were added.
        QTest::newRow("row by row") << QString();
    }
    void linesOfUnevenHoldings()
    {
        QFETCH(QString, index);
        const QList<std::pair<QString, int>> holdings { { "A1/AAA", 1 }, { "A1/BBB", 5 },
            { "A1/CCC", 2 }, { "A1/DDD", 9 }, { "A1/EEE", 9 }, { "A1/FFF", 40 }, { "A1/ZZZ", 3 },
            { "A2/ZZZ", 2 }, { "A2/ZZZZ", 1 } };
        QList<Snapshot> rows;
        // Each value is its row's running number, so reading every line in turn must give 0, 1, 2,
        // … in order. Dates count from 0 within each holding, so the date index keeps the same
        // order.
        for (const auto &[holding, count] : holdings)
            for (int i = 0; i < count; ++i)
                rows << Snapshot { holding.section('/', 0, 0), holding.section('/', 1),
                    double(rows.size()), QStringLiteral("2016%1").arg(i, 4, 10, QLatin1Char('0')) };
        DataSet history;
        fill(history, rows);
        history.setIndexFieldNames(index);
        const QList<Line> lines = valueLines(history);
        QStringList titles;
        QList<qsizetype> lengths;
        for (const Line &line : lines) {
            titles << line.title;
            lengths << line.values.size();
        }
        QCOMPARE(titles, (QStringList { "AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "ZZZ", "ZZZZ" }));
        // A1/ZZZ (3) runs straight into A2/ZZZ (2), so one ZZZ line of 5; ZZZZ is another symbol
        // and starts its own line.
        QCOMPARE(lengths, (QList<qsizetype> { 1, 5, 2, 9, 9, 40, 5, 1 }));
        QList<double> values;
        for (const Line &line : lines)
            values << line.values.toList();
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(values[i], double(i));
        checkReadAgainIntoTheSameMemory(history);
    }

    void slicesCarrySymbolsAndRunningNumbers()
    {
        DataSet summary;
        fill(summary,
            { { "A1", "ZZZ", 300.0, "" }, { "A1", "MMM", QVariant(), "" },
                { "A2", "XXX", 1.0, "" } });
        summary.setFilter(accountFilter("A1"));
        // Filtered to A1 and ordered by symbol: MMM first at x 1, ZZZ at x 2. MMM's empty value
        // gives 0.
        const QList<Slice> slices = holdingSlices(summary);
        QCOMPARE(slices.size(), 2);
        QCOMPARE(slices[0].label, QStringLiteral("MMM"));
        QCOMPARE(slices[0].x, 1.0);
        QCOMPARE(slices[0].value, 0.0);
        QCOMPARE(slices[1].label, QStringLiteral("ZZZ"));
        QCOMPARE(slices[1].x, 2.0);
        QCOMPARE(slices[1].value, 300.0);
    }

    // A value that is not finite, as a damaged or foreign file may hold,
    // draws nothing; the points and slices around it close up.
    void nonFiniteValuesDrawNothing_data()
    {
        QTest::addColumn<double>("bad");
        QTest::newRow("NaN") << qQNaN();
        QTest::newRow("infinity") << qInf();
        QTest::newRow("minus infinity") << -qInf();
    }
    void nonFiniteValuesDrawNothing()
    {
        QFETCH(double, bad);
        DataSet table;
        fill(table,
            { { "A1", "AAA", 10.0, "" }, { "A1", "AAA", bad, "" }, { "A1", "AAA", 12.0, "" },
                { "A1", "BBB", bad, "" }, { "A1", "CCC", 7.0, "" } });
        const QList<Line> lines = valueLines(table);
        // BBB's only value is bad, so its line stays but is empty.
        QCOMPARE(lines.size(), 3);
        // AAA's bad middle value is dropped, and the two left are numbered 1 and 2.
        QCOMPARE(xs(lines[0]), (QList<double> { 1, 2 }));
        QCOMPARE(ys(lines[0]), (QList<double> { 10, 12 }));
        QVERIFY(lines[1].values.isEmpty());
        QCOMPARE(xs(lines[2]), (QList<double> { 1 }));
        checkReadAgainIntoTheSameMemory(table);
        // Stops here after a failure in the read-again check, so that the slice checks do not pile
        // further failures on it.
        if (QTest::currentTestFailed())
            return;

        const QList<Slice> slices = holdingSlices(table);
        QList<double> xsOfSlices, values;
        for (const Slice &slice : slices) {
            xsOfSlices << slice.x;
            values << slice.value;
        }
        // BBB gives no slice, and the kept values 10, 12 and 7 are numbered 1 to 3.
        QCOMPARE(xsOfSlices, (QList<double> { 1, 2, 3 }));
        QCOMPARE(values, (QList<double> { 10, 12, 7 }));
    }

    // Each holding's wedge is its share of the total of absolute values,
    // clockwise and closing the circle; small wedges go without a label.
    void pieWedgesShareTheCircle_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("spans");
        QTest::addColumn<QList<bool>>("labelled");
        // |1| + |-1| + |2| = 4, so the shares 1/4, 1/4 and 2/4 of 360 give 90, 90 and 180.
        QTest::newRow("absolute values")
            << QList<double> { 1, -1, 2 } << QList<double> { 90, 90, 180 }
            << QList<bool> { true, true, true };
        // 70 plus thirty 1s make 100: 70 takes 252 degrees and each 1 takes 3.6. A hundredth is
        // below a thirtieth, so those wedges go unlabelled.
        QList<double> manySmall { 70 }, manySpans { 252 };
        QList<bool> manyLabels { true };
        for (int i = 0; i < 30; ++i) {
            manySmall << 1;
            manySpans << 3.6;
            manyLabels << false;
        }
        QTest::newRow("below a thirtieth, no label") << manySmall << manySpans << manyLabels;
        // Thirty 5s each take exactly a thirtieth, 12 degrees, and keep their labels.
        QTest::newRow("a thirtieth keeps its label")
            << QList<double>(30, 5.0) << QList<double>(30, 12.0) << QList<bool>(30, true);
        // A zero total gives zero spans with no labels.
        QTest::newRow("all zero") << QList<double> { 0, 0 } << QList<double> { 0, 0 }
                                  << QList<bool> { false, false };
        // The absolute total 5.1e308 overflows a double, yet each wedge still gets its third, 120.
        QTest::newRow("largest finite values")
            << QList<double> { 1.7e308, -1.7e308, 1.7e308 } << QList<double> { 120, 120, 120 }
            << QList<bool> { true, true, true };
        QTest::newRow("none") << QList<double> {} << QList<double> {} << QList<bool> {};
    }
    void pieWedgesShareTheCircle()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, spans);
        QFETCH(QList<bool>, labelled);
        QList<Slice> slices;
        for (double v : values)
            slices << Slice { double(slices.size() + 1), v, QStringLiteral("S") };
        const QList<Wedge> wedges = pieWedges(slices);
        QCOMPARE(wedges.size(), values.size());
        // Wedges follow one another from 0, each starting where the previous ended.
        double start = 0;
        for (int i = 0; i < wedges.size(); ++i) {
            QCOMPARE(wedges[i].start + 1, start + 1); // fuzzy near 0 too
            QCOMPARE(wedges[i].span + 1, spans[i] + 1);
            QCOMPARE(wedges[i].labelled, labelled[i]);
            start += spans[i];
        }
        // The last wedge closes the circle; the check is skipped when all spans are 0.
        if (!wedges.isEmpty() && wedges.last().span > 0)
            QCOMPARE(wedges.last().start + wedges.last().span, 360.0);
    }

    void pieSquareIsCentred_data()
    {
        QTest::addColumn<QRectF>("plot");
        QTest::addColumn<QRectF>("square");
        // The side is 70% of the shorter extent, 100 × 0.7 = 70. It is centred: x = (200 − 70) / 2
        // = 65 and y = (100 − 70) / 2 = 15.
        QTest::newRow("wide plot") << QRectF(0, 0, 200, 100) << QRectF(65, 15, 70, 70);
        // Side 0.7 × 100 = 70, at x = 10 + 15 = 25 and y = 20 + (300 − 70) / 2 = 135.
        QTest::newRow("tall plot") << QRectF(10, 20, 100, 300) << QRectF(25, 135, 70, 70);
    }
    void pieSquareIsCentred()
    {
        QFETCH(QRectF, plot);
        QFETCH(QRectF, square);
        QCOMPARE(pieSquare(plot), square);
    }

    // The value axis of the bars: from the lowest value (0 at most) to a
    // twentieth of the span above the highest (0 at least).
    void barAxisSpansTheValues_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // Low is min(10, 0) = 0 and high is 30 plus a twentieth of the span 30, giving 31.5. With
        // both signs, −10..30 spans 40, so high is 30 + 2 = 32.
        QTest::newRow("positive") << QList<double> { 10, 30, 20 } << 0.0 << 31.5;
        QTest::newRow("both signs") << QList<double> { -10, 30 } << -10.0 << 32.0;
        // High is clamped to 0, and the span 10 adds 0.5.
        QTest::newRow("negative") << QList<double> { -5, -10 } << -10.0 << 0.5;
        // A zero span, or no values at all, gives the axis 0..1.
        QTest::newRow("all zero") << QList<double> { 0, 0 } << 0.0 << 1.0;
        QTest::newRow("none") << QList<double> {} << 0.0 << 1.0;
        // The high end stops at the largest double instead of overflowing to infinity.
        QTest::newRow("largest finite values") << QList<double> { 1.7e308, -1.7e308 } << -1.7e308
                                               << std::numeric_limits<double>::max();
    }
    void barAxisSpansTheValues()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, low);
        QFETCH(double, high);
        QList<Slice> slices;
        for (double v : values)
            slices << Slice { double(slices.size() + 1), v, QString() };
        const Span span = barSpan(slices);
        QCOMPARE(span.low, low);
        QCOMPARE(span.high, high);
    }

    // Bars stand side by side across the plot, from 0 to their values.
    void barsStandSideBySide_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<QRectF>>("rects");
        // The axis −25..100 maps 125 units onto 100 pixels, 0.8 px per unit, with 0 at y = 20 +
        // 100 × 100 / 125 = 100. So 50 rises 40 to y 60 and −10 drops 8. Four bars share 200 px,
        // 50 each.
        QTest::newRow("up, flat and down")
            << QList<double> { 50, 100, 0, -10 }
            << QList<QRectF> { QRectF(10, 60, 50, 40), QRectF(60, 20, 50, 80),
                   QRectF(110, 100, 50, 0), QRectF(160, 100, 50, 8) };
        // Each bar stops one plot height beyond its edge: the top at 20 − 100 = −80 and the bottom
        // at 120 + 100 = 220.
        QTest::newRow("far beyond the axis") << QList<double> { 1e300,
            -1e300 } << QList<QRectF> { QRectF(10, -80, 100, 180), QRectF(110, 100, 100, 120) };
        QTest::newRow("one bar, the whole width")
            << QList<double> { 25 } << QList<QRectF> { QRectF(10, 80, 200, 20) };
    }
    void barsStandSideBySide()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<QRectF>, rects);
        QList<Slice> slices;
        for (double v : values)
            slices << Slice { double(slices.size() + 1), v, QString() };
        // The plot at (10, 20), 200 wide and 100 high; the axis from -25 to
        // 100 puts 0 at y 100.
        const QList<QRectF> drawn = barRects(slices, QRectF(10, 20, 200, 100), Span { -25, 100 });
        QCOMPARE(drawn.size(), rects.size());
        for (int i = 0; i < drawn.size(); ++i)
            QCOMPARE(drawn[i], rects[i]);
    }

    // The value axes cover every point with room to spare, and stay finite
    // where the values' span is not.
    void axesSpanThePoints_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("no points") << QList<double> {} << 0.0 << 1.0;
        // Values 10..30 span 20, so a twentieth, 1, goes on each side.
        QTest::newRow("a twentieth to spare") << QList<double> { 10, 30, 20 } << 9.0 << 31.0;
        // A flat line at 100 gets ±5; a flat line at 0 gets ±1.
        QTest::newRow("flat line") << QList<double> { 100, 100 } << 95.0 << 105.0;
        QTest::newRow("flat at zero") << QList<double> { 0 } << -1.0 << 1.0;
        const double largest = std::numeric_limits<double>::max();
        QTest::newRow("largest finite values")
            << QList<double> { 1.7e308, -1.7e308 } << -largest << largest;
    }
    void axesSpanThePoints()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, low);
        QFETCH(double, high);
        const Line line { {}, values };
        // The empty second line does not widen the span.
        const Span y = ySpan({ line, Line {} });
        QCOMPARE(y.low, low);
        QCOMPARE(y.high, high);
        // The x axis runs from 1 to the number of points, and to at least 2.
        QCOMPARE(xSpan({ line }).high, std::max(2.0, double(values.size())));
        QCOMPARE(xSpan({ line }).low, 1.0);
    }

    // Values land in the plot area as the axes show them, the n-th at x = n,
    // y upwards; a value beyond the axes lands no further than a plot size
    // outside.
    void valuesLandInThePlotArea()
    {
        const QRectF plot(10, 20, 200, 100);
        // These earlier points must be replaced by the call, not added to.
        QList<QPointF> mapped { { 7, 7 }, { 8, 8 }, { 9, 9 }, { 1, 1 }, { 2, 2 },
            { 3, 3 } }; // an earlier line's
        // The x span 1..5 over 200 px puts value n at x = 10 + (n − 1) × 50. The y span 0..100
        // puts 0 at y 120 and 100 at y 20. ±1e300 stop one plot height outside, at −80 and 220.
        toPlot(QList<double> { 0, 50, 100, 1e300, -1e300 }, plot, Span { 1, 5 }, Span { 0, 100 },
            mapped);
        QCOMPARE(mapped,
            (QList<QPointF> { { 10, 120 }, { 60, 70 }, { 110, 20 }, { 160, -80 }, { 210, 220 } }));
    }

    void largestSpansStayFinite()
    {
        const double largest = std::numeric_limits<double>::max();
        QList<QPointF> mapped;
        // The span −max..max is too wide for a double, yet the values still map: the middle to 50
        // and the ends to the plot's edges.
        toPlot(QList<double> { -largest, 0, largest }, QRectF(0, 0, 100, 100), Span { 1, 3 },
            Span { -largest, largest }, mapped);
        QCOMPARE(mapped[0].y(), 100.0);
        QCOMPARE(mapped[1].y(), 50.0);
        QCOMPARE(mapped[2].y(), 0.0);
        QCOMPARE(mapped[1].x(), 50.0);
    }

    // Of the points in one pixel column the first, lowest, highest and last
    // stay, in their order and each once.
    void columnsKeepTheirExtremes_data()
    {
        QTest::addColumn<QList<QPointF>>("line");
        QTest::addColumn<double>("origin");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<QPointF>>("kept");
        QTest::newRow("no points") << QList<QPointF> {} << 0.0 << 1.0 << QList<QPointF> {};
        const QList<QPointF> sparse { { 0.5, 1 }, { 1.5, 2 }, { 2.5, 3 } };
        // One point per column keeps them all.
        QTest::newRow("a point a column") << sparse << 0.0 << 1.0 << sparse;
        // Column 0 keeps the first (5), the highest (9), the lowest (1) and the last (6), in
        // order. The 7 is dropped.
        QTest::newRow("first, highest, lowest, last")
            << QList<QPointF> { { 0.1, 5 }, { 0.2, 9 }, { 0.3, 1 }, { 0.4, 7 }, { 0.5, 6 } } << 0.0
            << 1.0 << QList<QPointF> { { 0.1, 5 }, { 0.2, 9 }, { 0.3, 1 }, { 0.5, 6 } };
        // The first point is also the lowest and the last also the highest, so each is kept once.
        QTest::newRow("extremes at the ends") << QList<QPointF> { { 0.1, 0 }, { 0.5, 3 },
            { 0.9, 10 } } << 0.0 << 1.0 << QList<QPointF> { { 0.1, 0 }, { 0.9, 10 } };
        // Columns start at 0.25 and are 0.5 wide: [0.25, 0.75) keeps 0.3 as first and lowest, 0.5
        // as highest and 0.7 as last, dropping 0.6. [0.75, 1.25) holds only ties, so its first and
        // last, 0.8 and 1.0, stay.
        QTest::newRow("half-unit columns from an offset")
            << QList<QPointF> { { 0.3, 1 }, { 0.5, 5 }, { 0.6, 3 }, { 0.7, 2 }, { 0.8, 4 },
                   { 0.9, 4 }, { 1.0, 4 } }
            << 0.25 << 0.5
            << QList<QPointF> { { 0.3, 1 }, { 0.5, 5 }, { 0.7, 2 }, { 0.8, 4 }, { 1.0, 4 } };
    }
    void columnsKeepTheirExtremes()
    {
        QFETCH(QList<QPointF>, line);
        QFETCH(double, origin);
        QFETCH(double, width);
        QFETCH(QList<QPointF>, kept);
        keepColumnExtremes(line, origin, width);
        QCOMPARE(line, kept);
    }

    // A line of many points a column keeps each column's lowest and highest
    // value and both ends, in order, at no more than four points a column.
    void longLineKeepsEveryColumnsExtremes()
    {
        QList<double> values;
        for (int i = 0; i < 20000; ++i)
            values << std::sin(i * 0.37) * 100 + (i % 101) - (i % 7) * 13;
        QList<QPointF> all;
        // Points fall from x 3 to x 153, across 151 whole-pixel columns, hence the limit of 4 ×
        // 151.
        toPlot(
            values, QRectF(3, 0, 150, 400), Span { 1, 20000 }, ySpan({ Line { {}, values } }), all);
        QList<QPointF> kept = all;
        // Origin 0 and width 1 make each column one pixel wide.
        keepColumnExtremes(kept, 0, 1);
        QVERIFY(kept.size() <= 4 * 151);
        QCOMPARE(kept.first(), all.first());
        QCOMPARE(kept.last(), all.last());
        QVERIFY(std::is_sorted(kept.begin(), kept.end(),
            [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
        // Collects the lowest and highest y per pixel column. Thinning must leave these unchanged
        // for every column.
        auto extremes = [](const QList<QPointF> &points) {
            QMap<int, std::pair<double, double>> out; // column: lowest, highest
            for (const QPointF &p : points) {
                const int column = int(std::floor(p.x()));
                auto it = out.find(column);
                if (it == out.end())
                    out.insert(column, { p.y(), p.y() });
                else
                    *it = { std::min(it->first, p.y()), std::max(it->second, p.y()) };
            }
            return out;
        };
        QCOMPARE(extremes(kept), extremes(all));
    }

    // The pixels a polyline sets in a small surface with a margin column:
    // its points' pixels, one pixel per step along the longer extent, and
    // nothing outside the surface however far away the points are.
    void polylinesSetTheirPixels_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QStringList>("expected"); // '#' set, '.' not
        // Both ends lie in pixel row 1, so the whole row is set.
        QTest::newRow("flat") << QList<QPointF> { { 0.5, 1.5 }, { 4.9, 1.2 } }
                              << QStringList { ".....", "#####", ".....", "....." };
        // The steep segment covers rows 3 down to 0, one pixel per row, moving from column 1 to
        // column 2.
        QTest::newRow("steep, upwards") << QList<QPointF> { { 1.5, 3.5 }, { 2.5, 0.5 } }
                                        << QStringList { "..#..", "..#..", ".#...", ".#..." };
        // Segment one sets the diagonal (0,0) to (3,3). Segment two climbs from (3,3) to (4,0),
        // adding (4,1) and (4,0).
        QTest::newRow("diagonal, two segments") << QList<QPointF> { { 0, 0 }, { 3, 3 },
            { 4, 0 } } << QStringList { "#...#", ".#..#", "..##.", "...#." };
        // A lone point sets the pixel at its floored coordinates, (2, 2).
        QTest::newRow("a lone point") << QList<QPointF> { { 2.2, 2.9 } }
                                      << QStringList { ".....", ".....", "..#..", "....." };
        // Endpoints a billion pixels away are clipped to the surface, which still gets row 1.
        QTest::newRow("crossing from far outside") << QList<QPointF> { { -1e9, 1.5 },
            { 1e9, 1.5 } } << QStringList { ".....", "#####", ".....", "....." };
        QTest::newRow("wholly outside") << QList<QPointF> { { -3, -3 }, { 9, -1 }, { 9, 9 } }
                                        << QStringList { ".....", ".....", ".....", "....." };
        QTest::newRow("no points")
            << QList<QPointF> {} << QStringList { ".....", ".....", ".....", "....." };
    }
    void polylinesSetTheirPixels()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(QStringList, expected);
        constexpr int width = 5, height = 4, stride = 6; // the sixth column is margin
        // Six columns per row; the last column of each row must stay 0 to show that nothing is
        // written past the width.
        QList<quint32> memory(stride * height, 0u);
        // Colour 7 marks the pixels this polyline sets.
        rasterisePolyline(PixelRows { memory.data(), width, height, stride }, points.constData(),
            points.size(), 7u);
        QStringList drawn;
        for (int y = 0; y < height; ++y) {
            QString row;
            for (int x = 0; x < width; ++x)
                row += memory[y * stride + x] == 7u ? u'#' : u'.';
            drawn << row;
            QCOMPARE(memory[y * stride + width], 0u);
        }
        QCOMPARE(drawn, expected);
    }

    // A plot drawn in bands of columns side by side, each band drawing every
    // line in turn, sets the very pixels of the plot drawn whole: thinned
    // lines, lines of a few steep segments, values far beyond the axes, a
    // lone value; bands of one column, bands that do not divide the width,
    // one band wider than the image.
    void plotDrawnInBandsAsWhole_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("bandWidth");
        QList<double> longLine;
        for (int i = 0; i < 5000; ++i)
            longLine << std::sin(i * 0.37) * 100 + (i % 101) - (i % 7) * 13;
        const QList<double> steep { 0, 500, -400, 300, 0, 800, -800 };
        const QList<double> beyond { 1e300, 20, -1e300, -1e300, 40, 1e300 };
        for (int bandWidth : { 1, 3, 7, 60 }) {
            const QByteArray bands = " in bands of " + QByteArray::number(bandWidth);
            QTest::newRow("a long line, thinned" + bands) << longLine << bandWidth;
            QTest::newRow("steep segments" + bands) << steep << bandWidth;
            QTest::newRow("beyond the axes" + bands) << beyond << bandWidth;
            QTest::newRow("a lone value" + bands) << QList<double> { 7 } << bandWidth;
        }
    }
    void plotDrawnInBandsAsWhole()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, bandWidth);
        constexpr int width = 37, height = 24;
        // Fractional edges make the columns and rows fall between pixels.
        const QRectF plot(2.5, 1.25, 31.3, 20.6); // points beyond it fall outside the image too
        // The case's line, and a second line over it in another colour.
        const QList<Values> lines { values, QList<double>(values.size() / 2 + 1, 10.0) };
        const Span x = xSpan({ Line { {}, lines[0] }, Line { {}, lines[1] } });
        const Span y { -100, 200 };
        // Whole: through every point, unthinned.
        QList<quint32> whole(width * height, 0u);
        QList<QPointF> mapped;
        for (int i = 0; i < lines.size(); ++i) {
            toPlot(lines[i], plot, x, y, mapped);
            rasterisePolyline(PixelRows { whole.data(), width, height, width }, mapped.constData(),
                mapped.size(), quint32(i + 1));
        }
        QVERIFY(std::count(whole.begin(), whole.end(), 0u) < width * height);
        // `valuesPlaced`: the lines that are not thinned are drawn from their
        // values and the columns found once per band.
        auto draw = [&](int bandColumns, bool valuesPlaced) {
            QList<quint32> memory(width * height, 0u);
            QList<int> pointColumns;
            // The last band may run past the width; a band of 60 covers the whole 37-column image.
            for (int from = 0; from < width; from += bandColumns) {
                const PixelRows band { memory.data(), width, height, width, from,
                    from + bandColumns };
                // Finds, for this band's columns, the stretch of points that reach it for a line
                // of a given length.
                const ColumnBand columns(plot, x, from, from + bandColumns, lines[0].size());
                // Pixel columns are computed once per band, for the first line's stretch, and
                // reused by rasteriseValues for every line.
                pixelColumns(band, columns.pointsReaching(lines[0].size()), plot, x, pointColumns);
                for (int i = 0; i < lines.size(); ++i) {
                    const Stretch stretch = columns.pointsReaching(lines[i].size());
                    // A stretch is thinned when it has more than 2 × (band + 2) points, e.g. more
                    // than 6 for a one-column band.
                    const bool thinned = stretch.count > 2 * (bandColumns + 2);
                    if (valuesPlaced && !thinned) {
                        rasteriseValues(band, lines[i], stretch, pointColumns.constData(), plot, y,
                            quint32(i + 1));
                        continue;
                    }
                    toPlot(lines[i], stretch, plot, x, y, mapped);
                    // Thinning uses whole-pixel columns, the same ones keepColumnExtremes was
                    // checked against above.
                    if (thinned)
                        keepColumnExtremes(mapped, 0, 1);
                    rasterisePolyline(band, mapped.constData(), mapped.size(), quint32(i + 1));
                }
            }
            return memory;
        };
        // Both drawing paths must equal the reference pixel for pixel.
        QCOMPARE(draw(bandWidth, false), whole);
        QCOMPARE(draw(bandWidth, true), whole);
    }

    void filterTexts()
    {
        QCOMPARE(accountFilter("A1"), QStringLiteral("[AccountNo] = 'A1'"));
        // A quote inside a value is doubled, so "O'Neil" becomes 'O''Neil'.
        QCOMPARE(holdingFilter("O'Neil", "X"),
            QStringLiteral("[AccountNo] = 'O''Neil' AND [Symbol] = 'X'"));
        // Both date bounds are inclusive comparisons of key strings against day keys of the form
        // yyyyMMdd.
        QCOMPARE(dateRangeFilter("A1", "AAA", "20160305", "20160307"),
            QStringLiteral("[AccountNo] = 'A1' AND [Symbol] = 'AAA' AND [DateCreated] >= "
                           "'20160305' AND [DateCreated] <= '20160307'"));
        QCOMPARE(dayKey(QDate(2016, 3, 5)), QStringLiteral("20160305"));
        QCOMPARE(dayKey(QDate(2016, 12, 25)), QStringLiteral("20161225"));
        QCOMPARE(valueChartTitle("A1"), QStringLiteral("Stock Value vs. Date - A1"));
        QCOMPARE(firstLineTitle("AAA"), QStringLiteral("Stock Value vs. Date for - AAA"));
    }

    void quotedValuesStillFilter()
    {
        DataSet history;
        fill(history,
            { { "O'Neil", "A'B", 1.0, "20160101000" }, { "O", "A'B", 2.0, "20160101000" } });
        // The doubled quotes are read back, so only the "O'Neil" row matches and "O" does not.
        history.setFilter(holdingFilter("O'Neil", "A'B"));
        QCOMPARE(history.recordCount(), 1);
    }

    void dateRange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<double>>("values");
        // Keys longer than 8 characters compare above their day key: "20160307000" > "20160307",
        // so 7 March drops out while 5 March is kept. The key "201603061000" sorts before
        // "2016030695959", hence 4 comes before 3.
        QTest::newRow("From day in, To day out")
            << QDate(2016, 3, 5) << QDate(2016, 3, 7) << QList<double> { 1, 2, 4, 3 };
        // No key equals "20160305" exactly, so nothing lies between it and itself.
        QTest::newRow("same day shows nothing")
            << QDate(2016, 3, 5) << QDate(2016, 3, 5) << QList<double> {};
        QTest::newRow("From after To shows nothing")
            << QDate(2016, 3, 7) << QDate(2016, 3, 5) << QList<double> {};
        // Only the 7 March row lies between "20160307" and "20160308".
        QTest::newRow("one day") << QDate(2016, 3, 7) << QDate(2016, 3, 8) << QList<double> { 5 };
    }
    void dateRange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<double>, values);
        DataSet history;
        // 5 March at midnight and at 09:07:03; 6 March at 09:59:59 (3) and
        // 10:00:00 (4), whose keys sort out of time order; 7 March; 4 March.
        fill(history,
            { { "A1", "AAA", 1.0, "20160305000" }, { "A1", "AAA", 2.0, "20160305973" },
                { "A1", "AAA", 3.0, "2016030695959" }, { "A1", "AAA", 4.0, "201603061000" },
                { "A1", "AAA", 5.0, "20160307000" }, { "A1", "AAA", 0.5, "20160304235959" },
                { "A1", "BBB", 9.0, "20160305000" } });
        history.setIndexFieldNames("AccountNo;Symbol;DateCreated");
        history.setFilter(dateRangeFilter("A1", "AAA", dayKey(from), dayKey(to)));
        const QList<Line> lines = valueLines(history);
        if (values.isEmpty()) {
            QVERIFY(lines.isEmpty());
            return;
        }
        QCOMPARE(lines.size(), 1);
        QCOMPARE(ys(lines[0]), values);
    }

    // The bar chart's value axis: round ticks, labelled short enough for a
    // narrow chart, in the locale's digits.
    void axisTicks_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("tens of millions")
            << 0.0 << 42172472.0 << "en_US" << QStringList { "0", "10M", "20M", "30M", "40M" };
        // Steps of half a million get one decimal, and every label carries it.
        QTest::newRow("halves of millions")
            << 0.0 << 2.6e6 << "en_US"
            << QStringList { "0", "0.5M", "1.0M", "1.5M", "2.0M", "2.5M" };
        QTest::newRow("thousands") << 0.0 << 105000.0 << "en_US"
                                   << QStringList { "0", "20K", "40K", "60K", "80K", "100K" };
        QTest::newRow("small values")
            << 0.0 << 5.25 << "en_US" << QStringList { "0", "1", "2", "3", "4", "5" };
        // The German locale writes the decimal separator as a comma.
        QTest::newRow("German decimals")
            << 0.0 << 2.625 << "de_DE" << QStringList { "0", "0,5", "1,0", "1,5", "2,0", "2,5" };
        QTest::newRow("below zero")
            << -20.0 << 52.5 << "en_US" << QStringList { "-20", "0", "20", "40" };
        // Range ends too large for the short forms are shown in exponent form.
        QTest::newRow("largest finite values")
            << -1.7e308 << 1.7e308 << "en_US" << QStringList { "-1.0E+308", "0", "1.0E+308" };
    }
    void axisTicks()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QString, locale);
        QFETCH(QStringList, labels);
        const QList<AxisTicks::Tick> ticks = AxisTicks::ticks({ low, high }, 6, QLocale(locale));
        QStringList shown;
        for (const AxisTicks::Tick &t : ticks) {
            // Every tick is finite and lies within the range.
            QVERIFY(std::isfinite(t.value) && t.value >= low && t.value <= high);
            shown << t.label;
        }
        QCOMPARE(shown, labels);
    }
};

LEDGER_TEST_MAIN(ChartDataTest)
#include "chartdata_test.moc"
