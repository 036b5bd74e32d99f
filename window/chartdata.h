#pragma once

#include <QDate>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <limits>
#include <memory>

class DataSet;

// What the three charts of the Graphs tab draw, worked out from the table
// views without any widget, and the History filters that go with them.
namespace ChartData {

// Legends and pie labels beyond this many entries would overlap into noise.
constexpr int ReadableEntries = 30;

// The kit stacks background, plot area, shades, grid and axes below its
// series, which sit at this height; the items that paint lines, wedges or
// bars in their place sit there too.
constexpr double SeriesZ = 4;

// The memory that holds the values of every line of a drawing, so that a
// drawing takes one allocation however many lines it has.
struct ValueMemory
{
    std::shared_ptr<double[]> values;
    qsizetype capacity = 0;
};

// The values of one line of the value chart: a stretch of a drawing's
// memory. A list of values is copied into memory of its own.
class Values
{
public:
    Values() = default;
    Values(ValueMemory memory, qsizetype from, qsizetype count);
    Values(const QList<double> &own); // NOLINT: a list of values is a stretch of itself

    const double *begin() const { return m_memory.values.get() + m_from; }
    const double *end() const { return begin() + m_count; }
    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    double operator[](qsizetype i) const { return begin()[i]; }
    QList<double> toList() const { return QList<double>(begin(), end()); }
    // The whole memory this is a stretch of.
    const ValueMemory &memory() const { return m_memory; }
    // The same stretch of the same memory, not merely equal values.
    bool isSameAs(const Values &other) const;

private:
    ValueMemory m_memory;
    qsizetype m_from = 0;
    qsizetype m_count = 0;
};

// One line of the value chart: a run of History rows with the same symbol,
// the holding's value at each snapshot, the n-th value drawn at x = n. Its
// title is the symbol of its rows until the drawing names the chart by its
// first line. Only the values are kept, not points: millions of points
// would take twice the memory.
struct Line
{
    QString title;
    Values values;
};

// The values an axis spans, low < high.
struct Span
{
    double low = 0;
    double high = 1;
};

// One holding of the pie and bar charts: running number from 1, value, symbol.
struct Slice
{
    double x = 0;
    double value = 0;
    QString label;
};

// Lines of the view's rows in view order; a new line starts wherever the
// symbol changes. An empty Extension counts as 0. A snapshot whose Extension
// is not finite (NaN or infinite, as a file may hold) draws no point: x
// counts the points drawn. Each row's value is read once; a view ordered by
// account and symbol has its lines' ends found without reading every row's
// symbol. The values go into `spare` (an earlier drawing's memory) when it
// has room and no one else holds it any longer, else into memory from the
// tables' pool: fresh memory costs a fault a page, millions of values
// thousands of them.
QList<Line> valueLines(const DataSet &historyView, ValueMemory spare = {});

// One slice per row of the (per-account) summary view, in view order. A
// holding whose Extension is not finite gets no slice.
QList<Slice> holdingSlices(const DataSet &summaryView);

// One holding's piece of a pie, in degrees clockwise from twelve o'clock as
// the charting kit draws a pie: its share of the total of absolute values.
// Only the slices of at least a thirtieth of the total carry their label.
struct Wedge
{
    double start = 0;
    double span = 0;
    bool labelled = false;
};

// The wedges of these slices, in order, closing the circle. A total of zero
// gives empty, unlabelled wedges. The shares stay finite for the largest
// finite values.
QList<Wedge> pieWedges(const QList<Slice> &slices);

// The square a pie fills: centred in the plot area, its diameter seven
// tenths of the plot's smaller side, as the kit sizes a pie by default.
QRectF pieSquare(const QRectF &plot);

// The bar chart's value axis: from the lowest value (0 at most) to the
// highest (0 at least) with a twentieth of the span added above; all values
// zero: 0 to 1. Finite for the largest finite values.
Span barSpan(const QList<Slice> &slices);

// The bars side by side across the whole plot width in holding order, each
// from 0 to its value on a value axis spanning `axis` (y grows upwards).
// Values beyond the axis reach no further than one plot height outside it.
QList<QRectF> barRects(const QList<Slice> &slices, const QRectF &plot, const Span &axis);

// The value chart's axes over these lines: x from 1 to the last point of the
// longest line (at least 2); y over every value with a twentieth of the span
// to spare above and below, a flat line or a lone value given room round it.
// No points: 0 to 1. The span stays finite for the largest finite values.
Span xSpan(const QList<Line> &lines);
Span ySpan(const QList<Line> &lines);

// Where a line's values land in a plot area whose edges show the axes'
// spans (y grows upwards), written over `out` (whose memory is reused).
// Values beyond the spans land no further than one plot size outside the
// area, so that a painter clipped to it never sees huge coordinates.
void toPlot(
    const Values &values, const QRectF &plot, const Span &x, const Span &y, QList<QPointF> &out);

// Some of a line's points: `count` from the one at index `from`.
struct Stretch
{
    qsizetype from = 0;
    qsizetype count = 0;
};

// The pixel columns `fromColumn` up to (not including) `toColumn` of a
// plot, and which points of its lines (placed as toPlot() places them, the
// longest of `longest` values) reach into them. Lines of every length share
// the band: its points are found once.
class ColumnBand
{
public:
    ColumnBand(const QRectF &plot, const Span &x, int fromColumn, int toColumn, qsizetype longest);

    // The points of a line of `count` values whose segments reach into the
    // columns: from the last point left of them to the first point right of
    // them. Drawn alone, they set the same pixels in those columns as the
    // whole line, so that a plot can be drawn in bands side by side.
    Stretch pointsReaching(qsizetype count) const;

private:
    qsizetype m_firstInside = 0; // the first point in or right of the columns
    qsizetype m_firstRight = 0; // the first point right of them
};

// toPlot() of the stretch of the values only (x still counts from the first
// value of the line).
void toPlot(const Values &values, Stretch stretch, const QRectF &plot, const Span &x, const Span &y,
    QList<QPointF> &out);

// Thins a polyline of growing x to what a plot shows apart: of the points
// that fall in one pixel column (`columnWidth` wide, a column starting at
// `origin`) it keeps
// the first, the lowest, the highest and the last, in their order. Drawn
// through them, the line covers the same pixels as through every point, and
// it costs at most four points a column however long its history is.
void keepColumnExtremes(QList<QPointF> &polyline, double origin, double columnWidth);

// Pixels of 32 bits, row after row `stride` pixels apart: an image's memory
// without the image. Drawing sets pixels in the columns `fromColumn` up to
// (not including) `toColumn` only: a band of the image.
struct PixelRows
{
    quint32 *pixels = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;
    int fromColumn = 0;
    int toColumn = std::numeric_limits<int>::max();
};

// Draws a polyline one pixel wide, unsmoothed, in one pixel value: a point
// falls in the pixel whose square holds it, and each segment sets one pixel
// per column or row along its longer extent, its ends included, as a plain
// line of the painter does. Pixels outside the rows are left alone, however
// far outside the points are. Thousands of short lines draw several times
// faster than through a painter.
void rasterisePolyline(
    const PixelRows &into, const QPointF *points, qsizetype count, quint32 pixel);

// The pixel columns of the points of a stretch, k-th for the stretch's k-th
// point, as rasterisePolyline() finds them in toPlot()'s points into `into`:
// the same for every line, so found once for all of them.
void pixelColumns(
    const PixelRows &into, Stretch stretch, const QRectF &plot, const Span &x, QList<int> &out);

// rasterisePolyline() of toPlot()'s points of the stretch of the values,
// without making the points: `columns` are the pixelColumns() of a stretch
// from the same point, at least as long. Each point's column is looked up
// and only its value is placed.
void rasteriseValues(const PixelRows &into, const Values &values, Stretch stretch,
    const int *columns, const QRectF &plot, const Span &y, quint32 pixel);

// A filter value: enclosed in single quotes, inner single quotes doubled.
QString quoted(const QString &value);

// "[AccountNo] = 'a'"
QString accountFilter(const QString &accountNo);
// "[AccountNo] = 'a' AND [Symbol] = 's'"
QString holdingFilter(const QString &accountNo, const QString &symbol);
// The holding filter and "[DateCreated] >= 'from' AND [DateCreated] <= 'to'",
// from and to being day keys. Because a snapshot's key is longer than the
// eight-character day key it begins with, the From day is included and the
// To day is not.
QString dateRangeFilter(
    const QString &accountNo, const QString &symbol, const QString &fromKey, const QString &toKey);

// The first eight characters of a date's key: year, month, day ("20160305").
QString dayKey(const QDate &date);

// Title texts of the value chart and of its first line.
QString valueChartTitle(const QString &accountOrSymbol); // "Stock Value vs. Date - x"
QString firstLineTitle(const QString &symbol); // "Stock Value vs. Date for - x"

} // namespace ChartData
