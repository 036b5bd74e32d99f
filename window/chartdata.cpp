#include "window/chartdata.h"

#include "platform/dataset/dataset.h"
#include "store/datekey.h"
#include "store/tables.h"

#include <QDateTime>
#include <cmath>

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

} // namespace

QList<Line> valueLines(const DataSet &historyView)
{
    QList<Line> lines;
    const int rows = historyView.recordCount();
    for (int row = 0; row < rows; ++row) {
        const QString symbol = textAt(historyView, row, FieldSymbol);
        if (lines.isEmpty() || lines.constLast().symbol != symbol)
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
