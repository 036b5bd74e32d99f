#include "window/axisticks.h"

#include <algorithm>
#include <cmath>

namespace AxisTicks {

namespace {

    // The smallest of 1, 2 and 5 times a power of ten that leaves at most `most`
    // ticks on the span; `raw` is the span divided into most - 1 steps.
    double roundStep(const ChartData::Span &span, double raw, int most)
    {
        const double power = std::pow(10.0, std::floor(std::log10(raw)) - 1);
        for (const double p : { power, power * 10, power * 100 })
            for (const double m : { 1.0, 2.0, 5.0 }) {
                const double step = m * p;
                if (std::floor(span.high / step) - std::ceil(span.low / step) + 1 <= most)
                    return step;
            }
        return power * 1000;
    }

    struct Unit
    {
        double size;
        const char *suffix;
    };

    // Thousands, millions, billions, trillions: by the largest magnitude shown.
    Unit unitFor(double largest)
    {
        static const Unit units[] = { { 1e12, "T" }, { 1e9, "B" }, { 1e6, "M" }, { 1e4, "K" } };
        for (const Unit &u : units)
            if (largest >= u.size)
                return u.size == 1e4 ? Unit { 1e3, "K" } : u;
        return { 1, "" };
    }

} // namespace

QString shortForm(double value, double step, double largest, const QLocale &locale)
{
    if (value == 0)
        return locale.toString(0);
    if (largest >= 1e15) // beyond trillions a power of ten reads better
        return locale.toString(value, 'e', 1);
    const Unit unit = unitFor(largest);
    // As many decimals as tell one tick from the next.
    const int decimals = std::clamp(int(std::ceil(-std::log10(step / unit.size) - 1e-9)), 0, 6);
    QString text = locale.toString(value / unit.size, 'f', decimals);
    return text + QLatin1String(unit.suffix);
}

QList<Tick> ticks(const ChartData::Span &span, int most, const QLocale &locale)
{
    most = std::max(most, 2);
    if (!(span.high > span.low) || !std::isfinite(span.low) || !std::isfinite(span.high))
        return {};
    // In halves, so that the width of the largest finite span stays finite.
    const double step = roundStep(span, (span.high / 2 - span.low / 2) / (most - 1) * 2, most);
    const double first = std::ceil(span.low / step) * step;
    QList<double> values;
    // Step by step from the first: i * step alone could overflow.
    for (double v = first; values.size() < most && v <= span.high && std::isfinite(v); v += step)
        values.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
    double largest = 0;
    for (double v : values)
        largest = std::max(largest, std::abs(v));
    QList<Tick> out;
    for (double v : values)
        out.append({ v, shortForm(v, step, largest, locale) });
    return out;
}

} // namespace AxisTicks
