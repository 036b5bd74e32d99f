#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

class DataSet;

// Texts of the report columns, in the user's format settings. A field without
// a value prints as empty text and counts as 0 in sums.
namespace ReportText {

QString number(const DataSet &view, int field);
double amount(const DataSet &view, int field);
// Short date, then the long time when the value has a time of day other than
// midnight (whole days, as the calendar enters them, show the date only).
QString dateTime(const QVariant &value);
QString date(const QDate &date);
// The long time format without a time zone.
QString time(const QTime &time);
// The first n characters of a text.
QString cut(const QString &text, int n);
// A run of dashes.
QString dashes(int n);

} // namespace ReportText
