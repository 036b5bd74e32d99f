// The three charts of the Graphs tab and the value chart's menu.
#include "platform/dataset/dataset.h"
#include "store/tables.h"
#include "window/axisticks.h"
#include "window/chartdata.h"
#include "window/dialogkeys.h"
#include "window/ledgerwind.h"
#include "window/paintedslices.h"
#include "window/selectdate.h"
#include "window/valuechart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QScopeGuard>
#include <QValueAxis>

#include <algorithm>
#include <optional>

namespace {

// Whether the pie and the bars show these holdings already, label for label
// and value for exact value: as the kit's series, or painted by our item
// (the series then empty).
bool pieShows(
    const QPieSeries *pie, const PaintedPie *painted, const QList<ChartData::Slice> &slices)
{
    if (!painted->entries().isEmpty())
        return painted->shows(slices);
    const QList<QPieSlice *> shown = pie->slices();
    return std::equal(shown.begin(), shown.end(), slices.begin(), slices.end(),
        [](const QPieSlice *p, const ChartData::Slice &s) {
            return p->value() == s.value && p->label() == s.label;
        });
}

bool barsShow(
    const QBarSeries *bars, const PaintedBars *painted, const QList<ChartData::Slice> &slices)
{
    if (!painted->entries().isEmpty())
        return painted->shows(slices);
    const QList<QBarSet *> shown = bars->barSets();
    return std::equal(shown.begin(), shown.end(), slices.begin(), slices.end(),
        [](const QBarSet *b, const ChartData::Slice &s) {
            return b->count() == 1 && b->at(0) == s.value && b->label() == s.label;
        });
}

// Up to a legend's worth of holdings go to the kit's series, its legend
// shown; more are painted by our item, the legend hidden and the series left
// empty. Returns whether the series is to be filled.
template <class Series>
bool showAsSeries(Series *series, PaintedSlices *painted, const QList<ChartData::Slice> &slices)
{
    const bool readable = slices.size() <= ChartData::ReadableEntries;
    series->chart()->legend()->setVisible(readable);
    if (series->count() > 0)
        series->clear();
    painted->setEntries(readable ? QList<ChartData::Slice> {} : slices);
    return readable;
}

// One slice per holding; the kit's slices are each labelled, filled in one
// call (a slice added alone re-themes every earlier one and lays the legend
// out again).
void fillPie(QPieSeries *pie, PaintedPie *painted, const QList<ChartData::Slice> &slices)
{
    if (!showAsSeries(pie, painted, slices))
        return;
    QList<QPieSlice *> pieSlices;
    pieSlices.reserve(slices.size());
    for (const ChartData::Slice &s : slices) {
        auto *slice = new QPieSlice(s.label, s.value);
        slice->setLabelVisible(true);
        pieSlices.append(slice);
    }
    pie->append(pieSlices);
}

// The value axis labelled at round values in a short form that the narrow
// bar chart shows whole, in the locale's digits.
void labelValueAxis(QCategoryAxis *axis, const ChartData::Span &span)
{
    constexpr int kMostTicks = 6;
    for (const QString &label : axis->categoriesLabels())
        axis->remove(label);
    axis->setRange(span.low, span.high);
    axis->setStartValue(span.low);
    for (const AxisTicks::Tick &tick : AxisTicks::ticks(span, kMostTicks, QLocale()))
        axis->append(tick.label, tick.value);
}

// One bar per holding, standing side by side, each in its colour, the
// value axis from the lowest value to a twentieth above the highest; the
// kit's bar sets stand in one group, each with its symbol in the legend,
// filled in one call.
void fillBars(QBarSeries *bars, PaintedBars *painted, QCategoryAxis *axis,
    const QList<ChartData::Slice> &slices)
{
    labelValueAxis(axis, ChartData::barSpan(slices));
    if (!showAsSeries(bars, painted, slices))
        return;
    QList<QBarSet *> barSets;
    barSets.reserve(slices.size());
    for (int i = 0; i < slices.size(); ++i) {
        auto *set = new QBarSet(slices[i].label);
        set->append(slices[i].value);
        // The outline in the bar's own colour: a narrow bar would otherwise
        // show its default outline rather than its colour.
        const QColor colour = barColour(i, int(slices.size()));
        set->setColor(colour);
        set->setBorderColor(colour);
        barSets.append(set);
    }
    bars->append(barSets);
}

} // namespace

void TLedgerwind1::ChartSetup()
{
    ValueChart &lines = *m_valueChart;
    // However the drawing ends, the value chart shows its lines as left, and
    // the pie and bars the current account's holdings: these do not depend on
    // what history the value chart finds.
    const auto showLines = qScopeGuard([&lines] { lines.show(); });
    const auto showHoldings = qScopeGuard([this] { DrawHoldingCharts(); });
    // 1. Every line emptied, unless the lines show the rows in view as they
    // still are (the single-holding mode filters the view anew); the lines
    // stay.
    const bool readLines
        = !lines.showsRowsOf(ClientDataSet3) || (!GRPHALL_FLG && !m_drawingDateRange);
    ChartData::ValueMemory spare = readLines ? lines.emptyAll() : ChartData::ValueMemory {};
    try {
        // 2. Nothing in view: no lines.
        if (!ClientDataSet3->isActive() || ClientDataSet3->recordCount() == 0)
            return;

        // 3. Title, and in the single-holding mode the holding's rows.
        QChart *valueChart = Chart1->chart();
        if (!GRPHALL_FLG) {
            if (!m_drawingDateRange) {
                ClientDataSet3->setFilter(ChartData::holdingFilter(GRPHACCNT, GRPHSYMBL));
                ClientDataSet3->first();
            }
            if (ClientDataSet3->recordCount() == 0)
                return;
            valueChart->setTitle(ChartData::valueChartTitle(
                ClientDataSet3->valueAt(0, FieldPos::HisSymbol).toString()));
        } else {
            const int current = std::max(ClientDataSet3->recNo(), 0);
            valueChart->setTitle(ChartData::valueChartTitle(
                ClientDataSet3->valueAt(current, FieldPos::HisAccountNo).toString()));
        }

        // 4.-6. One line per run of equal symbols, x counting from 1, in the
        // chart's lines by position; a line is added where none is yet.
        std::optional<QString> firstSymbol;
        if (readLines) {
            QList<ChartData::Line> drawn = ChartData::valueLines(*ClientDataSet3, std::move(spare));
            if (!drawn.isEmpty())
                firstSymbol = drawn[0].title;
            lines.setLines(std::move(drawn));
            lines.drawnFrom(ClientDataSet3);
        }
        // The walk ends on the view's last row, and the grid follows.
        ClientDataSet3->last();

        // 9. The first line names the chart.
        if (firstSymbol)
            lines.setTitle(0, ChartData::firstLineTitle(*firstSymbol));
    } catch (const DataSetError &) {
        // A view that cannot be read draws nothing; there is no message.
    }
}

void TLedgerwind1::DrawHoldingCharts()
{
    try {
        // The holdings of the current account, filled again only when they
        // changed.
        const QList<ChartData::Slice> slices = ChartData::holdingSlices(*ClientDataSet1);
        PreparePaintedSlices();
        if (!pieShows(Series2, m_paintedPie, slices))
            fillPie(Series2, m_paintedPie, slices);
        if (!barsShow(Series3, m_paintedBars, slices))
            fillBars(Series3, m_paintedBars, m_barAxis, slices);
        // A holding being typed keeps its row: moving would post or drop it.
        if (ClientDataSet1->recordCount() > 0 && ClientDataSet1->state() == DataSet::State::Browse)
            ClientDataSet1->last();
    } catch (const DataSetError &) {
        // A view that cannot be read draws nothing; there is no message.
    }
}

// The pie's and the bars' painted items and the bars' axes, made at the
// first drawing.
void TLedgerwind1::PreparePaintedSlices()
{
    if (m_paintedPie)
        return;
    m_paintedPie = new PaintedPie(Chart2->chart());
    QChart *chart = Chart3->chart();
    auto *group = new QBarCategoryAxis(chart);
    group->append(QStringLiteral(" "));
    chart->addAxis(group, Qt::AlignBottom);
    Series3->attachAxis(group);
    m_barAxis = new QCategoryAxis(chart);
    m_barAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart->addAxis(m_barAxis, Qt::AlignLeft);
    Series3->attachAxis(m_barAxis);
    m_paintedBars = new PaintedBars(chart, m_barAxis);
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
    DialogKeys::present(SelectDate1);
}
