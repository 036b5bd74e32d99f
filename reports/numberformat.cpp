#include "reports/numberformat.h"

#include <cmath>

namespace {

// The general float text: plain for magnitudes from 0.0001 up to below 1e15,
// otherwise a mantissa and an exponent such as "1.5E20" or "2E-5".
QString generalText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0"); // also -0
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    // Qt writes "1e+20" / "2e-05"; keep the sign of a negative exponent only
    // and drop the exponent's leading zeros.
    const QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    bool negative = exponent.startsWith(QLatin1Char('-'));
    if (exponent.startsWith(QLatin1Char('+')) || negative)
        exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

// ".00" for a whole number, otherwise at most four fraction digits, cut.
QString cutFraction(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text + QStringLiteral(".00");
    return text.left(point + 5);
}

// "," left of the 3rd, 5th, 7th ... character counted leftwards from the point,
// never in front of the first character nor right behind a leading "-".
QString addSeparators(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype end = point < 0 ? text.size() : point;
    QString out = text.mid(end);
    int counted = 0;
    for (qsizetype i = end - 1; i >= 0; --i) {
        out.prepend(text.at(i));
        ++counted;
        const bool groupEnds = counted >= 3 && counted % 2 == 1;
        const bool moreDigits = i > 0 && !(i == 1 && text.at(0) == QLatin1Char('-'));
        if (groupEnds && moreDigits)
            out.prepend(QLatin1Char(','));
    }
    return out;
}

} // namespace

QString FormatNumber(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const QString general = generalText(Value);
    const qsizetype e = general.indexOf(QLatin1Char('E'));
    if (e >= 0) {
        // The cut applies to the mantissa; the exponent stays whole so the
        // value keeps its magnitude.
        return cutFraction(general.left(e)) + general.mid(e);
    }
    return addSeparators(cutFraction(general));
}
