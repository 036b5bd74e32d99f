#include "window/chartdata.h"

#include "platform/dataset/dataset.h"
#include "store/datekey.h"
#include "store/tables.h"

#include <QDateTime>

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
            lines.append(Line{symbol, {}});
        QList<QPointF> &points = lines.last().points;
        points.append(QPointF(points.size() + 1, numberAt(historyView, row, FieldExtension)));
    }
    return lines;
}

QList<Slice> holdingSlices(const DataSet &summaryView)
{
    QList<Slice> slices;
    const int rows = summaryView.recordCount();
    slices.reserve(rows);
    for (int row = 0; row < rows; ++row)
        slices.append(Slice{double(row + 1), numberAt(summaryView, row, FieldExtension),
                            textAt(summaryView, row, FieldSymbol)});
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
