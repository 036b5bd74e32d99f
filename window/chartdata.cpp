#include "window/chartdata.h"

#include "platform/dataset/dataset.h"
#include "store/datekey.h"
#include "store/tables.h"

#include <QDateTime>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

namespace ChartData {

namespace {

    QString textAt(const DataSet &view, int row, int field)
    {
        const QVariant v = view.valueAt(row, field);
        return v.isValid() ? v.toString() : QString();
    }

    double numberAt(const DataSet &view, int row, int field)
    {
        const QVariant v = view.valueAt(row, field);
        return v.isValid() ? v.toDouble() : 0.0;
    }

    // The affine map v * scale + offset that takes a span's ends to `from` and
    // `to`, its results kept within one plot size of those ends so that a
    // clipped painter never meets huge coordinates. Halves keep the width of
    // the largest finite spans finite.
    struct AxisMap
    {
        double scale = 0;
        double offset = 0;
        double lowest = 0;
        double highest = 0;

        double at(double value) const
        {
            return std::clamp(value * scale + offset, lowest, highest);
        }
    };

    AxisMap axisMap(const Span &span, double from, double to)
    {
        const double size = std::abs(to - from);
        const double lowest = std::min(from, to) - size, highest = std::max(from, to) + size;
        const double half = span.high / 2 - span.low / 2;
        if (!(half > 0))
            return AxisMap { 0, (from + to) / 2, lowest, highest };
        const double scale = (to - from) / 2 / half;
        return AxisMap { scale, from - span.low * scale, lowest, highest };
    }

    // Whether the view keeps each holding's rows together: ordered by account,
    // then symbol, and not showing a row being edited (whose values may have
    // left that order).
    bool holdingsTogether(const DataSet &view)
    {
        const QStringList index = view.indexFieldNames().split(QLatin1Char(';'));
        return index.size() >= 2 && index[0] == QLatin1String("AccountNo")
            && index[1] == QLatin1String("Symbol") && view.state() != DataSet::State::Edit;
    }

    // The end (one past the last row) of the holding's rows that begin at `row` in a view that
    // keeps them together. Rows between two of the holding are the holding's, so the end is found
    // by probing a few rows: first where the previous holding's length puts it, then in growing
    // steps and halving. Reading every row's texts instead would cost more than the values do.
    int holdingEnd(const DataSet &view, int row, int rows, int guess)
    {
        auto same = [&](int r) {
            return view.sameTextAt(row, r, FieldPos::HisSymbol)
                && view.sameTextAt(row, r, FieldPos::HisAccountNo);
        };
        int lo = row; // the holding's
        int hi = rows; // not the holding's, or the end
        const int probe = row + guess - 1;
        if (probe > lo && probe < hi)
            (same(probe) ? lo : hi) = probe;
        for (int step = 1; lo + step < hi; step *= 2) {
            if (!same(lo + step)) {
                hi = lo + step;
                break;
            }
            lo += step;
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (same(mid) ? lo : hi) = mid;
        }
        return hi;
    }

    // The pixel a coordinate falls in. Whole pixels; the points lie within a
    // few plot sizes of the rows, so the ints cannot overflow. Far points are
    // brought in first all the same.
    class PixelOf
    {
    public:
        explicit PixelOf(const PixelRows &into)
            : m_far(4.0 * (qMax(into.width, into.height) + 1))
        {
        }
        int operator()(double v) const
        {
            // floor() of a value well within an int, without a library call.
            const double near = std::clamp(v, -m_far, m_far);
            const int truncated = int(near);
            return truncated - int(near < double(truncated));
        }

    private:
        double m_far;
    };

    // Draws the polyline of `count` points whose i-th falls in the pixel
    // pixelAt(i), as rasterisePolyline() says.
    template <typename PixelAt>
    void rasterise(const PixelRows &into, qsizetype count, quint32 pixel, PixelAt &&pixelAt)
    {
        const int left = std::max(into.fromColumn, 0);
        const int right = std::min(into.toColumn, into.width);
        if (left >= right)
            return;
        const auto inside = [&into, left, right](int x, int y) {
            return unsigned(x - left) < unsigned(right - left)
                && unsigned(y) < unsigned(into.height);
        };
        // Bresenham's line from (x0, y0) up to, not including, (x1, y1): the next
        // segment sets that one. A segment with both ends inside the rows sets
        // its pixels without asking each one.
        const auto segment = [](int x0, int y0, int x1, int y1, auto &&set) {
            const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
            const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
            for (int err = dx + dy; x0 != x1 || y0 != y1;) {
                set(x0, y0);
                const int twice = 2 * err;
                if (twice >= dy) {
                    err += dy;
                    x0 += sx;
                }
                if (twice <= dx) {
                    err += dx;
                    y0 += sy;
                }
            }
        };
        const auto put = [&into, pixel, &inside](int x, int y) {
            if (inside(x, y))
                into.pixels[qsizetype(y) * into.stride + x] = pixel;
        };
        const auto set
            = [&into, pixel](int x, int y) { into.pixels[qsizetype(y) * into.stride + x] = pixel; };
        if (count == 0)
            return;
        QPoint at = pixelAt(0);
        int x0 = at.x(), y0 = at.y();
        for (qsizetype i = 1; i < count; ++i) {
            at = pixelAt(i);
            const int x1 = at.x(), y1 = at.y();
            if (inside(x0, y0) && inside(x1, y1))
                segment(x0, y0, x1, y1, set);
            else
                segment(x0, y0, x1, y1, put);
            x0 = x1;
            y0 = y1;
        }
        put(x0, y0); // the last point: each segment stops short of its far end
    }

} // namespace

Values::Values(ValueMemory memory, qsizetype from, qsizetype count)
    : m_memory(std::move(memory))
    , m_from(from)
    , m_count(count)
{
}

Values::Values(const QList<double> &own)
    : m_memory { DataSet::floatBuffer(own.size()), own.size() }
    , m_count(own.size())
{
    std::copy(own.begin(), own.end(), m_memory.values.get());
}

bool Values::isSameAs(const Values &other) const
{
    return m_memory.values == other.m_memory.values && m_from == other.m_from
        && m_count == other.m_count;
}

QList<Line> valueLines(const DataSet &historyView, ValueMemory spare)
{
    const int rows = historyView.recordCount();
    const bool together = holdingsTogether(historyView);
    // Calls found(row, end, newLine) for each holding's rows in view order;
    // a new line starts wherever the symbol changes.
    const auto forEachHolding = [&historyView, rows, together](auto &&found) {
        for (int row = 0, end = 0, lineRow = 0; row < rows; row = end) {
            end = together ? holdingEnd(historyView, row, rows, end - row) : row + 1;
            const bool newLine
                = row == 0 || !historyView.sameTextAt(lineRow, row, FieldPos::HisSymbol);
            if (newLine)
                lineRow = row;
            found(row, end, newLine);
        }
    };
    QStringList titles;
    const auto title
        = [&](int row) { titles.append(textAt(historyView, row, FieldPos::HisSymbol)); };
    QList<qsizetype> starts; // where each line's values begin
    qsizetype size = 0;
    double *all = nullptr;
    // Reads the rows in bulk straight into the memory, then closes it up over
    // the values that draw no point.
    const auto read = [&](int from, int end) {
        historyView.floatsAt(from, end - from, FieldPos::HisExtension, 0.0, all + size);
        size = std::remove_if(all + size, all + size + (end - from), [](double v) {
            return !std::isfinite(v);
        }) - all;
    };
    ValueMemory memory = std::move(spare);
    if (memory.capacity >= rows && memory.values.use_count() == 1) {
        // An earlier drawing's memory: each holding read as found.
        all = memory.values.get();
        forEachHolding([&](int row, int end, bool newLine) {
            if (newLine) {
                title(row);
                starts.append(size);
            }
            read(row, end);
        });
    } else {
        // Fresh memory costs a fault a page, millions of values thousands of
        // them: it is entered on a helper thread while the lines are found,
        // then each line is read. A page at a time, not in one call, which
        // would hold up this thread's own first call for memory.
        memory = {}; // given back first: the pool may grow it in place
        auto fresh = std::async(std::launch::async, [rows] {
            std::shared_ptr<double[]> buffer = DataSet::floatBuffer(rows, false);
            char *const bytes = reinterpret_cast<char *>(buffer.get());
            const size_t length = size_t(std::max(rows, 1)) * sizeof(double);
            for (size_t at = 0; at < length; at += 4096)
                bytes[at] = 0;
            return buffer;
        });
        QList<int> lineRows;
        forEachHolding([&](int row, int, bool newLine) {
            if (newLine) {
                title(row);
                lineRows.append(row);
            }
        });
        lineRows.append(rows);
        memory = ValueMemory { fresh.get(), rows };
        all = memory.values.get();
        for (qsizetype i = 0; i + 1 < lineRows.size(); ++i) {
            starts.append(size);
            read(lineRows.at(i), lineRows.at(i + 1));
        }
    }
    QList<Line> lines;
    lines.reserve(titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const qsizetype next = i + 1 < titles.size() ? starts.at(i + 1) : size;
        lines.append(Line { titles.at(i), Values(memory, starts.at(i), next - starts.at(i)) });
    }
    return lines;
}

QList<Slice> holdingSlices(const DataSet &summaryView)
{
    QList<Slice> slices;
    const int rows = summaryView.recordCount();
    slices.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const double value = numberAt(summaryView, row, FieldPos::SumExtension);
        if (std::isfinite(value))
            slices.append(Slice {
                double(slices.size() + 1), value, textAt(summaryView, row, FieldPos::SumSymbol) });
    }
    return slices;
}

QList<Wedge> pieWedges(const QList<Slice> &slices)
{
    // Shares of the values divided by the largest one, whose total cannot
    // overflow.
    double largest = 0;
    for (const Slice &s : slices)
        largest = std::max(largest, std::abs(s.value));
    double total = 0;
    for (const Slice &s : slices)
        total += largest > 0 ? std::abs(s.value) / largest : 0;
    QList<Wedge> wedges;
    wedges.reserve(slices.size());
    double before = 0; // the running total up to the wedge
    for (const Slice &s : slices) {
        const double share = largest > 0 ? std::abs(s.value) / largest : 0;
        const double start = total > 0 ? 360 * before / total : 0;
        before += share;
        const double end = total > 0 ? 360 * before / total : 0;
        wedges.append(Wedge { start, end - start, total > 0 && share * ReadableEntries >= total });
    }
    return wedges;
}

QRectF pieSquare(const QRectF &plot)
{
    const double diameter = std::min(plot.width(), plot.height()) * 0.7;
    QRectF square(0, 0, diameter, diameter);
    square.moveCenter(plot.center());
    return square;
}

Span barSpan(const QList<Slice> &slices)
{
    double low = 0, high = 0;
    for (const Slice &s : slices) {
        low = std::min(low, s.value);
        high = std::max(high, s.value);
    }
    if (!(high > low))
        return Span { low, low + 1 };
    // high * 1.05 - low * 0.05, in halves so that it cannot overflow.
    const double above = high + (high / 2 - low / 2) * 0.1;
    return Span { low, std::min(above, std::numeric_limits<double>::max()) };
}

QList<QRectF> barRects(const QList<Slice> &slices, const QRectF &plot, const Span &axis)
{
    const AxisMap up = axisMap(axis, plot.bottom(), plot.top());
    const double base = up.at(0);
    const double width = slices.isEmpty() ? 0 : plot.width() / slices.size();
    QList<QRectF> rects;
    rects.reserve(slices.size());
    for (int i = 0; i < slices.size(); ++i) {
        const double top = up.at(slices[i].value);
        rects.append(QRectF(QPointF(plot.left() + i * width, std::min(top, base)),
            QPointF(plot.left() + (i + 1) * width, std::max(top, base))));
    }
    return rects;
}

Span xSpan(const QList<Line> &lines)
{
    qsizetype longest = 0;
    for (const Line &line : lines)
        longest = std::max(longest, line.values.size());
    return Span { 1, std::max(double(longest), 2.0) };
}

Span ySpan(const QList<Line> &lines)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Line &line : lines)
        for (double v : line.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    if (low > high)
        return Span { 0, 1 };
    const double pad
        = high > low ? (high / 2 - low / 2) * 0.1 : std::max(1.0, std::abs(high) * 0.05);
    const double largest = std::numeric_limits<double>::max();
    return Span { std::max(low - pad, -largest), std::min(high + pad, largest) };
}

void toPlot(
    const Values &values, const QRectF &plot, const Span &x, const Span &y, QList<QPointF> &out)
{
    toPlot(values, Stretch { 0, values.size() }, plot, x, y, out);
}

ColumnBand::ColumnBand(
    const QRectF &plot, const Span &x, int fromColumn, int toColumn, qsizetype longest)
{
    const AxisMap across = axisMap(x, plot.left(), plot.right());
    // The columns of the points never fall as x grows.
    const auto firstInOrRightOf = [&across, longest](int column) {
        qsizetype lo = 0, hi = longest;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            (std::floor(across.at(double(mid + 1))) < column ? lo = mid + 1 : hi = mid);
        }
        return lo;
    };
    m_firstInside = firstInOrRightOf(fromColumn);
    m_firstRight = firstInOrRightOf(toColumn);
}

Stretch ColumnBand::pointsReaching(qsizetype count) const
{
    // A shorter line has the same points as the longest, up to its end.
    const qsizetype inside = std::min(m_firstInside, count);
    const qsizetype right = std::min(m_firstRight, count);
    if (inside == count || (inside == right && inside == 0))
        return {}; // every point left of the columns, or every point right of them
    const qsizetype from = std::max<qsizetype>(inside - 1, 0);
    const qsizetype last = std::min(right, count - 1);
    return Stretch { from, last - from + 1 };
}

void toPlot(const Values &values, Stretch stretch, const QRectF &plot, const Span &x, const Span &y,
    QList<QPointF> &out)
{
    const AxisMap across = axisMap(x, plot.left(), plot.right());
    const AxisMap up = axisMap(y, plot.bottom(), plot.top());
    out.resize(stretch.count);
    QPointF *at = out.data();
    const qsizetype end = stretch.from + stretch.count;
    for (qsizetype i = stretch.from; i < end; ++i)
        *at++ = QPointF(across.at(double(i + 1)), up.at(values[i]));
}

void keepColumnExtremes(QList<QPointF> &polyline, double origin, double columnWidth)
{
    const qsizetype count = polyline.size();
    QPointF *points = polyline.data();
    auto columnOf = [origin, columnWidth](
                        const QPointF &p) { return std::floor((p.x() - origin) / columnWidth); };
    qsizetype kept = 0;
    for (qsizetype first = 0, next = 0; first < count; first = next) {
        const double column = columnOf(points[first]);
        qsizetype lowest = first, highest = first;
        for (next = first + 1; next < count && columnOf(points[next]) == column; ++next) {
            if (points[next].y() < points[lowest].y())
                lowest = next;
            if (points[next].y() > points[highest].y())
                highest = next;
        }
        // In their order, each once; `kept` never passes `first`.
        qsizetype previous = -1;
        for (qsizetype k :
            { first, std::min(lowest, highest), std::max(lowest, highest), next - 1 })
            if (k != previous)
                points[kept++] = points[previous = k];
    }
    polyline.resize(kept);
}

void rasterisePolyline(const PixelRows &into, const QPointF *points, qsizetype count, quint32 pixel)
{
    const PixelOf pixelOf(into);
    rasterise(into, count, pixel, [&pixelOf, points](qsizetype i) {
        return QPoint(pixelOf(points[i].x()), pixelOf(points[i].y()));
    });
}

void pixelColumns(
    const PixelRows &into, Stretch stretch, const QRectF &plot, const Span &x, QList<int> &out)
{
    const PixelOf pixelOf(into);
    const AxisMap across = axisMap(x, plot.left(), plot.right());
    out.resize(stretch.count);
    for (qsizetype k = 0; k < stretch.count; ++k)
        out[k] = pixelOf(across.at(double(stretch.from + k + 1)));
}

void rasteriseValues(const PixelRows &into, const Values &values, Stretch stretch,
    const int *columns, const QRectF &plot, const Span &y, quint32 pixel)
{
    const PixelOf pixelOf(into);
    const AxisMap up = axisMap(y, plot.bottom(), plot.top());
    const double *const from = values.begin() + stretch.from;
    rasterise(into, stretch.count, pixel, [&pixelOf, &up, from, columns](qsizetype k) {
        return QPoint(columns[k], pixelOf(up.at(from[k])));
    });
}

QString quoted(const QString &value)
{
    return Tables::quoted(value);
}

QString accountFilter(const QString &accountNo)
{
    return Tables::accountFilter(accountNo);
}

QString holdingFilter(const QString &accountNo, const QString &symbol)
{
    return Tables::holdingFilter(accountNo, symbol);
}

QString dateRangeFilter(
    const QString &accountNo, const QString &symbol, const QString &fromKey, const QString &toKey)
{
    return holdingFilter(accountNo, symbol) + QStringLiteral(" AND [DateCreated] >= ")
        + quoted(fromKey) + QStringLiteral(" AND [DateCreated] <= ") + quoted(toKey);
}

QString dayKey(const QDate &date)
{
    return FlopDate(QDateTime(date, QTime(0, 0))).left(8);
}

QString valueChartTitle(const QString &accountOrSymbol)
{
    return QStringLiteral("Stock Value vs. Date - ") + accountOrSymbol;
}

QString firstLineTitle(const QString &symbol)
{
    return QStringLiteral("Stock Value vs. Date for - ") + symbol;
}

} // namespace ChartData
