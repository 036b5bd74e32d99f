// The three charts of the Graphs tab and the value chart's menu.
#include "platform/dataset/dataset.h"
#include "window/chartdata.h"
#include "window/ledgerwind.h"
#include "window/selectdate.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The value axes of a chart, created once and shared by all its series.
QValueAxis *valueAxis(QChart *chart, Qt::Alignment side)
{
    const QList<QAbstractAxis *> axes = chart->axes(side == Qt::AlignBottom ? Qt::Horizontal : Qt::Vertical);
    for (QAbstractAxis *axis : axes)
        if (auto *value = qobject_cast<QValueAxis *>(axis))
            return value;
    auto *axis = new QValueAxis(chart);
    chart->addAxis(axis, side);
    return axis;
}

void attach(QAbstractSeries *series, QValueAxis *x, QValueAxis *y)
{
    if (x && !series->attachedAxes().contains(x))
        series->attachAxis(x);
    if (!series->attachedAxes().contains(y))
        series->attachAxis(y);
}

// A little room above and below the values, and a visible span for a flat line.
void fitRange(QValueAxis *axis, double low, double high)
{
    if (low > high) {
        axis->setRange(0, 1);
        return;
    }
    const double pad = high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.05);
    axis->setRange(low - pad, high + pad);
}

// Legends and pie labels beyond this many holdings would overlap into noise.
constexpr int ReadableEntries = 30;

// One colour per bar, spread round the colour wheel.
QColor barColour(int index, int count)
{
    return QColor::fromHsv((index * 360 / std::max(count, 1) + 200) % 360, 170, 220);
}

// QPointF's == is fuzzy; a line is left as it is only when exactly equal.
bool samePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const QPointF &p, const QPointF &q) { return p.x() == q.x() && p.y() == q.y(); });
}

// Empties the value chart's lines from position `first` on; lines already
// empty are left alone (each emptying re-lays its line out).
void emptyLinesFrom(QChart *chart, int first)
{
    const QList<QAbstractSeries *> all = chart->series();
    for (int i = first; i < all.size(); ++i)
        if (auto *line = qobject_cast<QLineSeries *>(all.at(i)); line && line->count() > 0)
            line->clear();
}

// The legend lists only the lines that hold points: the empty ones left by
// an earlier drawing would crowd it, and laying out thousands of entries
// costs more than the drawing itself.
void showLegendOfDrawnLines(QLegend *legend, bool readable)
{
    // The legend first: a marker shown while the legend is hidden stays
    // hidden when the legend comes back.
    legend->setVisible(readable);
    for (QLegendMarker *marker : legend->markers()) {
        const auto *line = qobject_cast<QLineSeries *>(marker->series());
        marker->setVisible(line && line->count() > 0);
    }
}

// Fills one line per run of equal symbols, reusing the chart's series by
// position. The axes get their final ranges first, so that each line is laid
// out once, at its final scale; a line whose points did not change is not
// laid out again.
void fillValueLines(QChart *chart, const QList<ChartData::Line> &lines)
{
    QValueAxis *axisX = valueAxis(chart, Qt::AlignBottom);
    QValueAxis *axisY = valueAxis(chart, Qt::AlignLeft);
    double maxX = 1, lowY = 0, highY = -1;
    bool anyPoint = false;
    for (const ChartData::Line &line : lines) {
        for (const QPointF &p : line.points) {
            if (!anyPoint) {
                lowY = highY = p.y();
                anyPoint = true;
            }
            lowY = std::min(lowY, p.y());
            highY = std::max(highY, p.y());
        }
        maxX = std::max(maxX, double(line.points.size()));
    }
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisX->setRange(1, std::max(maxX, 2.0));
    axisX->setTickCount(std::clamp(int(maxX), 2, 11));
    fitRange(axisY, lowY, highY);

    // The legend relays itself out for every series added, so the lines go
    // in behind a hidden one; it comes back only while it can stay readable
    // (showLegendOfDrawnLines).
    chart->legend()->hide();
    const QList<QAbstractSeries *> existing = chart->series();
    for (int i = 0; i < lines.size(); ++i) {
        auto *series = i < existing.size() ? qobject_cast<QLineSeries *>(existing.at(i)) : nullptr;
        if (!series) {
            series = new QLineSeries(chart);
            chart->addSeries(series);
        }
        attach(series, axisX, axisY);
        series->setName(lines[i].symbol);
        if (!samePoints(series->points(), lines[i].points))
            series->replace(lines[i].points);
    }
}

} // namespace

void TLedgerwind1::ChartSetup()
{
    QChart *valueChart = Chart1->chart();
    // Lines of this drawing; every line after them is emptied at the end
    // (all of them when the drawing stops early).
    int drawn = 0;
    try {
        // 2. Nothing in view: the pie and bar charts keep what they showed.
        if (!ClientDataSet3->isActive() || ClientDataSet3->recordCount() == 0) {
            emptyLinesFrom(valueChart, 0);
            return;
        }

        // 3. Title, and in the single-holding mode the holding's rows.
        if (!GRPHALL_FLG) {
            if (!m_drawingDateRange) {
                ClientDataSet3->setFilter(ChartData::holdingFilter(GRPHACCNT, GRPHSYMBL));
                ClientDataSet3->first();
            }
            if (ClientDataSet3->recordCount() == 0) {
                emptyLinesFrom(valueChart, 0);
                return;
            }
            valueChart->setTitle(
                ChartData::valueChartTitle(ClientDataSet3->valueAt(0, ChartData::FieldSymbol).toString()));
        } else {
            const int current = std::max(ClientDataSet3->recNo(), 0);
            valueChart->setTitle(ChartData::valueChartTitle(
                ClientDataSet3->valueAt(current, ChartData::FieldAccountNo).toString()));
        }

        // 1., 4.-6. One line per run of equal symbols, x counting from 1;
        // the series after them are emptied.
        const QList<ChartData::Line> lines = ChartData::valueLines(*ClientDataSet3);
        fillValueLines(valueChart, lines);
        drawn = int(lines.size());
        emptyLinesFrom(valueChart, drawn);
        showLegendOfDrawnLines(valueChart->legend(), drawn <= ReadableEntries);
        // The walk ends on the view's last row, and the grid follows.
        ClientDataSet3->last();

        // 7.-8. Pie and bars: the holdings of the current account, each
        // series filled in one call (a slice or bar set added alone re-themes
        // every earlier one and lays the legend out again).
        const QList<ChartData::Slice> slices = ChartData::holdingSlices(*ClientDataSet1);
        const bool readable = slices.size() <= ReadableEntries;
        double pieTotal = 0;
        for (const ChartData::Slice &s : slices)
            pieTotal += std::abs(s.value);
        QList<QPieSlice *> pieSlices;
        pieSlices.reserve(slices.size());
        for (const ChartData::Slice &s : slices) {
            auto *slice = new QPieSlice(s.label, s.value);
            // Past a few dozen holdings only the labels of the larger slices
            // stay, so the pie does not drown in overlapping text.
            slice->setLabelVisible(readable || std::abs(s.value) >= pieTotal / ReadableEntries);
            pieSlices.append(slice);
        }
        Series2->clear();
        Series2->append(pieSlices);
        Chart2->chart()->legend()->setVisible(readable);

        QList<QBarSet *> barSets;
        barSets.reserve(slices.size());
        double lowBar = 0, highBar = 0;
        for (int i = 0; i < slices.size(); ++i) {
            auto *set = new QBarSet(slices[i].label);
            set->append(slices[i].value);
            // The outline in the bar's own colour: at many holdings a bar is
            // narrower than its default outline, which would hide its colour.
            const QColor colour = barColour(i, int(slices.size()));
            set->setColor(colour);
            set->setBorderColor(colour);
            barSets.append(set);
            lowBar = std::min(lowBar, slices[i].value);
            highBar = std::max(highBar, slices[i].value);
        }
        Series3->clear();
        Series3->append(barSets);
        // The bars stand side by side in one group, each holding its colour
        // and its symbol in the legend.
        QChart *barChart = Chart3->chart();
        barChart->legend()->setVisible(readable);
        if (barChart->axes(Qt::Horizontal).isEmpty()) {
            auto *group = new QBarCategoryAxis(barChart);
            group->append(QStringLiteral(" "));
            barChart->addAxis(group, Qt::AlignBottom);
            Series3->attachAxis(group);
        }
        QValueAxis *barAxis = valueAxis(barChart, Qt::AlignLeft);
        attach(Series3, nullptr, barAxis);
        barAxis->setRange(lowBar, highBar > lowBar ? highBar * 1.05 - lowBar * 0.05 : lowBar + 1);
        if (ClientDataSet1->recordCount() > 0)
            ClientDataSet1->last();

        // 9. The first line names the chart.
        if (auto *first = qobject_cast<QLineSeries *>(valueChart->series().value(0)))
            first->setName(ChartData::firstLineTitle(lines.value(0).symbol));
    } catch (const DataSetError &) {
        // A view that cannot be read draws nothing; there is no message.
        emptyLinesFrom(valueChart, drawn);
    }
}

void TLedgerwind1::pmnuAllClick()
{
    try {
        ClientDataSet3->setFilter(ChartData::accountFilter(GRPHACCNT));
        ClientDataSet3->first();
    } catch (const DataSetError &) {
    }
    GRPHALL_FLG = true;
    ChartSetup();
}

void TLedgerwind1::pmnuCurrentClick()
{
    try {
        ClientDataSet3->setFilter(ChartData::holdingFilter(GRPHACCNT, GRPHSYMBL));
        ClientDataSet3->first();
    } catch (const DataSetError &) {
    }
    GRPHALL_FLG = false;
    ChartSetup();
}

void TLedgerwind1::pmnuHistFilterClick()
{
    SelectDate1->show();
    SelectDate1->raise();
    SelectDate1->activateWindow();
}

void TLedgerwind1::ReleaseCharts()
{
    // A chart that goes detaches each line from the shared axes in turn, and
    // every detach goes over all lines of the axis. Taking the axes away
    // first costs one pass; the lines then go without them.
    QChart *valueChart = Chart1->chart();
    for (QAbstractAxis *axis : valueChart->axes()) {
        valueChart->removeAxis(axis);
        delete axis;
    }
    // Each line that goes lays the legend out again over the lines still
    // there: with the legend hidden, and the last line taken first, the
    // thousands of lines of a large history go in a fraction of the time.
    valueChart->legend()->hide();
    const QList<QAbstractSeries *> lines = valueChart->series();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        valueChart->removeSeries(*line);
        delete *line;
    }
}
