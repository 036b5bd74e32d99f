#include "window/paintedslices.h"

#include <QChart>
#include <QFontMetricsF>
#include <QLegend>
#include <QPainter>
#include <QPainterPath>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Where the labels' arms end, as a share of the radius: the kit's default.
constexpr double LabelArm = 0.15;

// The width at the rim, in pixels, from which a wedge gets a white edge.
constexpr double SeparatedWidth = 4;

// A cosmetic pen of one pixel: a wedge or bar narrower than a pixel still
// shows in its colour.
QPen hairline(const QColor &colour)
{
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

QColor barColour(int index, int count)
{
    return QColor::fromHsv((index * 360 / std::max(count, 1) + 200) % 360, 170, 220);
}

PaintedSlices::PaintedSlices(QChart *chart)
    : QGraphicsObject(chart)
    , m_chart(chart)
{
    // Over the plot area's background and grid, like the kit's own series.
    setZValue(ChartData::SeriesZ);
    // The chart repaints for changes elsewhere too (title, axes); those show
    // the holdings from the cache instead of painting them again.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    connect(chart, &QChart::plotAreaChanged, this, [this] { replot(); });
}

bool PaintedSlices::shows(const QList<ChartData::Slice> &slices) const
{
    return std::equal(m_entries.begin(), m_entries.end(), slices.begin(), slices.end(),
        [](const ChartData::Slice &a, const ChartData::Slice &b) {
            return a.value == b.value && a.label == b.label;
        });
}

void PaintedSlices::setEntries(QList<ChartData::Slice> slices)
{
    if (slices.isEmpty() && m_entries.isEmpty())
        return;
    m_entries = std::move(slices);
    replot();
}

QRectF PaintedSlices::boundingRect() const
{
    // The pie's labels stand outside the plot area, within the chart.
    return m_entries.isEmpty() ? QRectF() : m_chart->rect();
}

void PaintedSlices::replot()
{
    prepareGeometryChange();
    m_plot = m_chart->plotArea();
    layOut();
    update();
}

PaintedPie::PaintedPie(QChart *chart)
    : PaintedSlices(chart)
{
}

void PaintedPie::layOut()
{
    m_wedges = ChartData::pieWedges(m_entries);
}

void PaintedPie::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF square = ChartData::pieSquare(m_plot);
    const QPointF centre = square.center();
    const double radius = square.width() / 2;
    const int count = int(m_wedges.size());
    painter->save();
    painter->setClipRect(boundingRect());
    for (int i = 0; i < count; ++i) {
        const ChartData::Wedge &wedge = m_wedges[i];
        if (!(wedge.span > 0))
            continue;
        // The kit counts clockwise from twelve o'clock, the painter
        // anticlockwise from three.
        QPainterPath path(centre);
        path.arcTo(square, 90 - wedge.start, -wedge.span);
        path.closeSubpath();
        // Each holding in the colour of its bar, so that neighbours differ
        // a little and hundreds of them blend into a colour wheel rather
        // than grey. A wedge wide enough at the rim is set off by a white
        // edge, as the kit does; a narrower one is outlined in its colour so
        // that it still shows.
        const QColor colour = barColour(i, count);
        const bool wide = wedge.span * std::numbers::pi / 180 * radius >= SeparatedWidth;
        painter->setPen(hairline(wide ? QColor(Qt::white) : colour));
        painter->setBrush(colour);
        painter->drawPath(path);
    }

    // Each label at the end of an arm from its wedge's middle, on the side
    // of the pie it points to.
    const QLegend *legend = m_chart->legend();
    painter->setFont(legend->font());
    painter->setPen(hairline(legend->labelColor()));
    const QFontMetricsF metrics(legend->font());
    for (int i = 0; i < m_wedges.size(); ++i) {
        const ChartData::Wedge &wedge = m_wedges[i];
        if (!wedge.labelled)
            continue;
        const double middle = (wedge.start + wedge.span / 2) * std::numbers::pi / 180;
        const QPointF out(std::sin(middle), -std::cos(middle));
        const QPointF elbow = centre + out * radius * (1 + LabelArm);
        const double side = out.x() >= 0 ? 1 : -1;
        const QPointF end = elbow + QPointF(side * radius * LabelArm / 2, 0);
        painter->drawPolyline(QList<QPointF> { centre + out * radius, elbow, end });
        const QString &label = m_entries[i].label;
        const double width = metrics.horizontalAdvance(label), height = metrics.height();
        const double gap = metrics.averageCharWidth() / 2;
        const QRectF text(
            side > 0 ? end.x() + gap : end.x() - gap - width, end.y() - height / 2, width, height);
        painter->drawText(text, Qt::AlignCenter, label);
    }
    painter->restore();
}

PaintedBars::PaintedBars(QChart *chart, const QValueAxis *axis)
    : PaintedSlices(chart)
    , m_axis(axis)
{
    // The heights follow the axis: a new range paints them again.
    connect(axis, &QValueAxis::rangeChanged, this, [this] { update(); });
}

void PaintedBars::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QList<QRectF> bars
        = ChartData::barRects(m_entries, m_plot, ChartData::Span { m_axis->min(), m_axis->max() });
    painter->save();
    painter->setClipRect(m_plot);
    // Square bars, each on whole pixels, keep their colour when narrower
    // than a pixel.
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int count = int(bars.size());
    for (int i = 0; i < count; ++i) {
        const QColor colour = barColour(i, count);
        painter->setPen(hairline(colour));
        painter->setBrush(colour);
        painter->drawRect(bars[i]);
    }
    painter->restore();
}
