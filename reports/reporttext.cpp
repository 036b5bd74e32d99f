#include "reports/reporttext.h"

#include "platform/dataset/dataset.h"
#include "reports/numberformat.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace ReportText {

QString number(const DataSet &view, int field)
{
    if (view.isNull(field))
        return QString();
    return FormatNumber(view.value(field).toDouble());
}

double amount(const DataSet &view, int field)
{
    return view.isNull(field) ? 0.0 : view.value(field).toDouble();
}

QString dateTime(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const QDateTime stamp = value.toDateTime();
    if (!stamp.isValid())
        return QString();
    const QString day = date(stamp.date());
    if (stamp.time() == QTime(0, 0))
        return day;
    return day + QLatin1Char(' ') + time(stamp.time());
}

QString date(const QDate &date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString time(const QTime &time)
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    format.remove(zone);
    return QLocale().toString(time, format.trimmed());
}

QString cut(const QString &text, int n)
{
    return text.left(n);
}

QString dashes(int n)
{
    return QString(n, QLatin1Char('-'));
}

} // namespace ReportText
