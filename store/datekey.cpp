/*
 * Builds the text date key by joining the parts of a moment in order; a time of 09:05:07 adds
 * "957".
 */
#include "store/datekey.h"

QString FlopDate(const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    return QString::number(date.year()) + QStringLiteral("%1").arg(date.month(), 2, 10, QChar('0'))
        + QStringLiteral("%1").arg(date.day(), 2, 10, QChar('0')) + QString::number(time.hour())
        + QString::number(time.minute()) + QString::number(time.second());
}
