// The three charts of the Graphs tab and the value chart's menu.
#include "platform/dataset/dataset.h"
#include "window/chartdata.h"
#include "window/ledgerwind.h"
#include "window/selectdate.h"
#include "window/valuechart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QScopeGuard>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The bar chart's value axis, created once.
QValueAxis *valueAxis(QChart *chart)
{
    for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
        if (auto *value = qobject_cast<QValueAxis *>(axis))
            return value;
    auto *axis = new QValueAxis(chart);
    chart->addAxis(axis, Qt::AlignLeft);
    return axis;
}

// One colour per bar, spread round the colour wheel.
QColor barColour(int index, int count)
{
    return QColor::fromHsv((index * 360 / std::max(count, 1) + 200) % 360, 170, 220);
}

// Whether the pie and the bars show these holdings already, label for label
// and value for exact value.
bool pieShows(const QPieSeries *pie, const QList<ChartData::Slice> &slices)
{
    const QList<QPieSlice *> shown = pie->slices();
    return std::equal(shown.begin(), shown.end(), slices.begin(), slices.end(),
                      [](const QPieSlice *p, const ChartData::Slice &s) {
                          return p->value() == s.value && p->label() == s.label;
                      });
}

bool barsShow(const QBarSeries *bars, const QList<ChartData::Slice> &slices)
{
    const QList<QBarSet *> shown = bars->barSets();
    return std::equal(shown.begin(), shown.end(), slices.begin(), slices.end(),
                      [](const QBarSet *b, const ChartData::Slice &s) {
                          return b->count() == 1 && b->at(0) == s.value && b->label() == s.label;
                      });
}

// One slice per holding, filled in one call (a slice added alone re-themes
// every earlier one and lays the legend out again).
void fillPie(QPieSeries *pie, const QList<ChartData::Slice> &slices)
{
    const bool readable = slices.size() <= ChartData::ReadableEntries;
    double total = 0;
    for (const ChartData::Slice &s : slices)
        total += std::abs(s.value);
    QList<QPieSlice *> pieSlices;
    pieSlices.reserve(slices.size());
    for (const ChartData::Slice &s : slices) {
        auto *slice = new QPieSlice(s.label, s.value);
        // Past a few dozen holdings only the labels of the larger slices
        // stay, so the pie does not drown in overlapping text.
        slice->setLabelVisible(readable || std::abs(s.value) >= total / ChartData::ReadableEntries);
        pieSlices.append(slice);
    }
    pie->clear();
    pie->append(pieSlices);
    pie->chart()->legend()->setVisible(readable);
}

// One bar set per holding, standing side by side in one group, each in its
// colour and with its symbol in the legend; filled in one call.
void fillBars(QBarSeries *bars, const QList<ChartData::Slice> &slices)
{
    QList<QBarSet *> barSets;
    barSets.reserve(slices.size());
    double low = 0, high = 0;
    for (int i = 0; i < slices.size(); ++i) {
        auto *set = new QBarSet(slices[i].label);
        set->append(slices[i].value);
        // The outline in the bar's own colour: at many holdings a bar is
        // narrower than its default outline, which would hide its colour.
        const QColor colour = barColour(i, int(slices.size()));
        set->setColor(colour);
        set->setBorderColor(colour);
        barSets.append(set);
        low = std::min(low, slices[i].value);
        high = std::max(high, slices[i].value);
    }
    bars->clear();
    bars->append(barSets);
    QChart *chart = bars->chart();
    chart->legend()->setVisible(slices.size() <= ChartData::ReadableEntries);
    if (chart->axes(Qt::Horizontal).isEmpty()) {
        auto *group = new QBarCategoryAxis(chart);
        group->append(QStringLiteral(" "));
        chart->addAxis(group, Qt::AlignBottom);
        bars->attachAxis(group);
    }
    QValueAxis *axis = valueAxis(chart);
    if (!bars->attachedAxes().contains(axis))
        bars->attachAxis(axis);
    axis->setRange(low, high > low ? high * 1.05 - low * 0.05 : low + 1);
}

} // namespace

void TLedgerwind1::ChartSetup()
{
    ValueChart &lines = *m_valueChart;
    // However the drawing ends, the value chart shows its lines as left.
    const auto showLines = qScopeGuard([&lines] { lines.show(); });
    // 1. Every line emptied; the lines stay.
    for (int i = 0; i < lines.count(); ++i)
        lines.empty(i);
    try {
        // 2. Nothing in view: the pie and bar charts keep what they showed.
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
            valueChart->setTitle(
                ChartData::valueChartTitle(ClientDataSet3->valueAt(0, ChartData::FieldSymbol).toString()));
        } else {
            const int current = std::max(ClientDataSet3->recNo(), 0);
            valueChart->setTitle(ChartData::valueChartTitle(
                ClientDataSet3->valueAt(current, ChartData::FieldAccountNo).toString()));
        }

        // 4.-6. One line per run of equal symbols, x counting from 1, in the
        // chart's lines by position; a line is added where none is yet.
        const QList<ChartData::Line> drawn = ChartData::valueLines(*ClientDataSet3);
        for (int i = 0; i < drawn.size(); ++i) {
            if (i == lines.count())
                lines.addLine();
            lines.setTitle(i, drawn[i].title);
            lines.setPoints(i, drawn[i].points);
        }
        // The walk ends on the view's last row, and the grid follows.
        ClientDataSet3->last();

        // 7.-8. Pie and bars: the holdings of the current account, filled
        // again only when they changed.
        const QList<ChartData::Slice> slices = ChartData::holdingSlices(*ClientDataSet1);
        if (!pieShows(Series2, slices))
            fillPie(Series2, slices);
        if (!barsShow(Series3, slices))
            fillBars(Series3, slices);
        if (ClientDataSet1->recordCount() > 0)
            ClientDataSet1->last();

        // 9. The first line names the chart.
        if (!drawn.isEmpty())
            lines.setTitle(0, ChartData::firstLineTitle(drawn[0].title));
    } catch (const DataSetError &) {
        // A view that cannot be read draws nothing; there is no message.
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
