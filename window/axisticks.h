#pragma once

#include "window/chartdata.h"

#include <QList>
#include <QLocale>
#include <QString>

// The ticks of a chart's value axis and their labels: round values (1, 2 or
// 5 times a power of ten) across the axis, labelled in a short form that a
// narrow chart shows whole ("40M", "2.5K", "0.75"), in the locale's digits.
namespace AxisTicks {

struct Tick
{
    double value = 0;
    QString label;
};

// At most `most` ticks (at least two) within the span, ascending, with
// labels that differ from each other. Finite spans of any size give finite
// ticks.
QList<Tick> ticks(const ChartData::Span &span, int most, const QLocale &locale);

// A value in the short form, with the unit and decimals fitting a step of
// `step` between ticks whose largest magnitude is `largest`.
QString shortForm(double value, double step, double largest, const QLocale &locale);

} // namespace AxisTicks
