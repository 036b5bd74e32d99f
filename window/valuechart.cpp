#include "window/valuechart.h"

#include "platform/dataset/dataset.h"

#include <QChart>
#include <QGraphicsObject>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

// Every drawn line of a value chart with too many lines for a legend, drawn
// as plain one-pixel polylines inside the plot area. Each paint maps a line's
// values through the axes' ranges into one reused buffer and keeps of them
// what each pixel column shows: a pass over the values costs less than
// keeping a second copy of millions of points, and the drawing's work follows
// the plot's width rather than the history's length.
class PaintedLines : public QGraphicsObject
{
public:
    PaintedLines(QChart *chart, const QValueAxis *x, const QValueAxis *y)
        : QGraphicsObject(chart)
        , m_chart(chart)
        , m_axisX(x)
        , m_axisY(y)
    {
        // Over the plot area's background and grid, like the kit's own lines.
        setZValue(ChartData::SeriesZ);
        // The chart repaints for changes elsewhere too (labels, legend,
        // grid); those show the lines from the cache instead of painting
        // them again.
        setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    }

    // The chart's lines, shared with it; the empty ones draw nothing and
    // take no colour.
    void setLines(QList<ChartData::Line> lines)
    {
        // The same lines again: the painting stands.
        if (std::equal(lines.cbegin(), lines.cend(), m_lines.cbegin(), m_lines.cend(),
                [](const ChartData::Line &a, const ChartData::Line &b) {
                    return a.values.isSameAs(b.values);
                }))
            return;
        m_lines = std::move(lines);
        replot();
    }

    // The lines or the plot area changed (the ranges change only with the
    // lines).
    void replot()
    {
        prepareGeometryChange();
        m_plot = m_chart->plotArea();
        update();
    }

    QRectF boundingRect() const override { return m_lines.isEmpty() ? QRectF() : m_plot; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const ChartData::Span x { m_axisX->min(), m_axisX->max() };
        const ChartData::Span y { m_axisY->min(), m_axisY->max() };
        // The lines are drawn in the device's own pixels into an image over
        // the plot area (the view only scales and moves the chart), and the
        // image is painted in one go: a painter's polyline costs several
        // times more a point, and thousands of them made the tab slow.
        const QTransform toDevice = painter->deviceTransform();
        const QRect pixels = toDevice.mapRect(m_plot).toAlignedRect();
        if (pixels.isEmpty())
            return;
        drawLines(toDevice, pixels, x, y);
        painter->save();
        painter->setClipRect(m_plot);
        painter->drawImage(toDevice.inverted().mapRect(QRectF(pixels)), m_image);
        painter->restore();
    }

private:
    void drawLines(const QTransform &toDevice, const QRect &pixels, const ChartData::Span &x,
        const ChartData::Span &y)
    {
        if (m_image.size() != pixels.size())
            m_image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        const ChartData::PixelRows rows { reinterpret_cast<quint32 *>(m_image.bits()),
            m_image.width(), m_image.height(), m_image.bytesPerLine() / 4 };
        const QRectF plotInImage = toDevice.mapRect(m_plot).translated(-pixels.topLeft());
        // Millions of points are drawn in bands of columns side by side, a
        // thread each; each band draws every line in turn, so that where
        // lines cross, the later one shows as when drawn whole.
        qsizetype points = 0, longest = 0;
        for (const ChartData::Line &line : std::as_const(m_lines)) {
            points += line.values.size();
            longest = std::max(longest, line.values.size());
        }
        const int bands = points < kPointsForBands
            ? 1
            : std::clamp(int(std::thread::hardware_concurrency()), 1, kMostBands);
        m_mapped.resize(bands);
        Mapped *const buffers = m_mapped.data();
        const int bandWidth = (pixels.width() + bands - 1) / bands;
        const std::array<quint32, 16> colours = lineColours();
        const auto drawBand = [&](int band) {
            ChartData::PixelRows into = rows;
            into.fromColumn = band * bandWidth;
            into.toColumn = into.fromColumn + bandWidth;
            QList<QPointF> &mapped = buffers[band].points;
            const ChartData::ColumnBand columns(
                plotInImage, x, into.fromColumn, into.toColumn, longest);
            // Every line's points in the band start at the same point, so
            // their columns are those of the longest line's.
            QList<int> &pointColumns = buffers[band].columns;
            ChartData::pixelColumns(
                into, columns.pointsReaching(longest), plotInImage, x, pointColumns);
            qsizetype drawn = 0; // the lines drawn before, for the colour
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                // at(): several threads read the list, none may detach it.
                const ChartData::Values &values = m_lines.at(i).values;
                if (values.isEmpty())
                    continue;
                const quint32 colour = colours[drawn++ % colours.size()];
                const ChartData::Stretch stretch = columns.pointsReaching(values.size());
                // Thinning pays only where a line has more than two points a
                // column; sparser lines are drawn through every point.
                if (stretch.count > 2 * (bandWidth + 2)) {
                    ChartData::toPlot(values, stretch, plotInImage, x, y, mapped);
                    ChartData::keepColumnExtremes(mapped, 0, 1);
                    ChartData::rasterisePolyline(into, mapped.constData(), mapped.size(), colour);
                } else {
                    ChartData::rasteriseValues(
                        into, values, stretch, pointColumns.constData(), plotInImage, y, colour);
                }
            }
        };
        {
            std::vector<std::jthread> helpers;
            for (int band = 1; band < bands; ++band)
                helpers.emplace_back(drawBand, band);
            drawBand(0);
        }
    }

    // Sixteen hues in turn, neighbouring lines far apart on the colour wheel.
    static std::array<quint32, 16> lineColours()
    {
        std::array<quint32, 16> colours {};
        for (int i = 0; i < 16; ++i)
            colours[i] = QColor::fromHsv(i * 7 % 16 * 360 / 16, 200, 200).rgba();
        return colours;
    }

    QChart *m_chart;
    const QValueAxis *m_axisX;
    const QValueAxis *m_axisY;
    QList<ChartData::Line> m_lines;
    // Below this many points a drawing takes one band; above, at most this
    // many bands.
    static constexpr qsizetype kPointsForBands = 200000;
    static constexpr int kMostBands = 4;

    // A band's columns of the points and one thinned line's points at a time.
    struct Mapped
    {
        QList<int> columns;
        QList<QPointF> points;
    };
    QList<Mapped> m_mapped; // a band each
    QImage m_image; // the lines' pixels, kept for the next paint's size
    QRectF m_plot;
};

namespace {

// The n-th value at x = n, as the kit's series take them.
QList<QPointF> pointsOf(const ChartData::Values &values)
{
    QList<QPointF> points;
    points.reserve(values.size());
    for (double v : values)
        points.append(QPointF(double(points.size() + 1), v));
    return points;
}

// QPointF's == is fuzzy; a series is refilled unless exactly equal.
bool samePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const QPointF &p, const QPointF &q) { return p.x() == q.x() && p.y() == q.y(); });
}

QValueAxis *addValueAxis(QChart *chart, Qt::Alignment side)
{
    auto *axis = new QValueAxis(chart);
    chart->addAxis(axis, side);
    return axis;
}

} // namespace

ValueChart::ValueChart(QChart *chart, QLineSeries *firstSeries)
    : QObject(chart)
    , m_chart(chart)
    , m_axisX(addValueAxis(chart, Qt::AlignBottom))
    , m_axisY(addValueAxis(chart, Qt::AlignLeft))
    , m_pool { firstSeries }
    , m_painted(new PaintedLines(chart, m_axisX, m_axisY))
{
    m_axisX->setLabelFormat(QStringLiteral("%d"));
    firstSeries->attachAxis(m_axisX);
    firstSeries->attachAxis(m_axisY);
    // The item is the context: the chart may lay out while its child items go.
    connect(
        chart, &QChart::plotAreaChanged, m_painted, [painted = m_painted] { painted->replot(); });
}

void ValueChart::setLines(QList<ChartData::Line> drawn)
{
    // No line after them to keep: the drawing's list is taken whole rather
    // than moved line by line into fresh memory.
    if (drawn.size() >= m_lines.size()) {
        m_lines = std::move(drawn);
    } else {
        for (qsizetype i = 0; i < drawn.size(); ++i)
            m_lines[i] = std::move(drawn[i]);
    }
    m_spansFit = false;
}

void ValueChart::setTitle(int index, const QString &title)
{
    m_lines[index].title = title;
}

ChartData::ValueMemory ValueChart::emptyAll()
{
    // The painted item lets go of the lines first: it shares their list,
    // which would otherwise be copied to be changed.
    m_painted->setLines({});
    ChartData::ValueMemory spare;
    for (ChartData::Line &line : m_lines) {
        if (!spare.values)
            spare = line.values.memory();
        line.values = {};
    }
    m_spansFit = false;
    return spare;
}

void ValueChart::drawnFrom(DataSet *view)
{
    if (m_drawnFrom != view) {
        if (m_drawnFrom)
            disconnect(m_drawnFrom, nullptr, this, nullptr);
        m_drawnFrom = view;
        auto changed = [this] { m_rowsAsDrawn = false; };
        connect(view, &DataSet::viewReset, this, changed);
        connect(view, &DataSet::currentValuesChanged, this, changed);
    }
    m_rowsAsDrawn = true;
}

bool ValueChart::showsRowsOf(const DataSet *view) const
{
    return m_drawnFrom == view && m_rowsAsDrawn && !view->controlsDisabled();
}

void ValueChart::show()
{
    fitAxes();
    const auto isDrawn = [](const ChartData::Line &line) { return !line.values.isEmpty(); };
    const bool readable
        = std::count_if(m_lines.cbegin(), m_lines.cend(), isDrawn) <= ChartData::ReadableEntries;
    QList<int> drawn;
    if (readable)
        for (int i = 0; i < m_lines.size(); ++i)
            if (isDrawn(m_lines.at(i)))
                drawn.append(i);
    m_painted->setLines(readable ? QList<ChartData::Line> {} : m_lines);
    // The legend first: a marker shown while the legend is hidden stays
    // hidden when the legend comes back.
    m_chart->legend()->setVisible(readable);
    showAsSeries(drawn);
}

// The axes get their ranges before any series is filled, so that each series
// is laid out once, at its final scale.
void ValueChart::fitAxes()
{
    if (!m_spansFit) {
        m_spanX = ChartData::xSpan(m_lines);
        m_spanY = ChartData::ySpan(m_lines);
        m_spansFit = true;
    }
    m_axisX->setRange(m_spanX.low, m_spanX.high);
    m_axisX->setTickCount(std::clamp(int(m_spanX.high), 2, 11));
    m_axisY->setRange(m_spanY.low, m_spanY.high);
}

QLineSeries *ValueChart::seriesAt(int poolIndex)
{
    while (m_pool.size() <= poolIndex) {
        auto *series = new QLineSeries(m_chart);
        m_chart->addSeries(series);
        series->attachAxis(m_axisX);
        series->attachAxis(m_axisY);
        m_pool.append(series);
    }
    return m_pool.at(poolIndex);
}

// The drawn lines go to the pool's series in turn; the series left over are
// emptied and their legend entries hidden. A series that already shows its
// line's points is not laid out again.
void ValueChart::showAsSeries(const QList<int> &drawn)
{
    QLegend *legend = m_chart->legend();
    for (int k = 0; k < std::max(drawn.size(), m_pool.size()); ++k) {
        QLineSeries *series = seriesAt(k);
        if (k < drawn.size()) {
            const ChartData::Line &line = m_lines.at(drawn.at(k));
            series->setName(line.title);
            const QList<QPointF> points = pointsOf(line.values);
            if (!samePoints(series->points(), points))
                series->replace(points);
        } else if (series->count() > 0) {
            series->clear();
        }
        for (QLegendMarker *marker : legend->markers(series))
            marker->setVisible(k < drawn.size());
    }
}
