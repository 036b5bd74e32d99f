#include "window/chartdata.h"

#include "platform/dataset/dataset.h"
#include "store/datekey.h"
#include "store/tables.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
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
// `to`. Halves keep the width of the largest finite spans finite.
struct AxisMap
{
    double scale = 0;
    double offset = 0;
};

AxisMap axisMap(const Span &span, double from, double to)
{
    const double half = span.high / 2 - span.low / 2;
    if (!(half > 0))
        return AxisMap { 0, (from + to) / 2 };
    const double scale = (to - from) / 2 / half;
    return AxisMap { scale, from - span.low * scale };
}

} // namespace

QList<Line> valueLines(const DataSet &historyView)
{
    QList<Line> lines;
    const int rows = historyView.recordCount();
    for (int row = 0; row < rows; ++row) {
        const QString symbol = textAt(historyView, row, FieldSymbol);
        if (lines.isEmpty() || lines.constLast().title != symbol)
            lines.append(Line { symbol, {} });
        const double value = numberAt(historyView, row, FieldExtension);
        QList<QPointF> &points = lines.last().points;
        if (std::isfinite(value))
            points.append(QPointF(points.size() + 1, value));
    }
    return lines;
}

QList<Slice> holdingSlices(const DataSet &summaryView)
{
    QList<Slice> slices;
    const int rows = summaryView.recordCount();
    slices.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const double value = numberAt(summaryView, row, FieldExtension);
        if (std::isfinite(value))
            slices.append(
                Slice { double(slices.size() + 1), value, textAt(summaryView, row, FieldSymbol) });
    }
    return slices;
}

Span xSpan(const QList<Line> &lines)
{
    qsizetype longest = 0;
    for (const Line &line : lines)
        longest = std::max(longest, line.points.size());
    return Span { 1, std::max(double(longest), 2.0) };
}

Span ySpan(const QList<Line> &lines)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Line &line : lines)
        for (const QPointF &p : line.points) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    if (low > high)
        return Span { 0, 1 };
    const double pad = high > low ? (high / 2 - low / 2) * 0.1 : std::max(1.0, std::abs(high) * 0.05);
    const double largest = std::numeric_limits<double>::max();
    return Span { std::max(low - pad, -largest), std::min(high + pad, largest) };
}

void toPlot(const QList<QPointF> &values, const QRectF &plot, const Span &x, const Span &y,
            QList<QPointF> &out)
{
    const AxisMap across = axisMap(x, plot.left(), plot.right());
    const AxisMap up = axisMap(y, plot.bottom(), plot.top());
    const double left = plot.left() - plot.width(), right = plot.right() + plot.width();
    const double top = plot.top() - plot.height(), bottom = plot.bottom() + plot.height();
    out.resize(values.size());
    QPointF *at = out.data();
    for (const QPointF &v : values)
        *at++ = QPointF(std::clamp(v.x() * across.scale + across.offset, left, right),
                        std::clamp(v.y() * up.scale + up.offset, top, bottom));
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

QString dateRangeFilter(const QString &accountNo, const QString &symbol, const QString &fromKey,
                        const QString &toKey)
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
