/*
 * Pulls a quote's price and name out of a fetched page by locating marker strings, using 1-based
 * InStr and Pos helpers that return 0 when nothing is found. extractPriceText takes a fixed window
 * after the stock or fund marker and cuts it at the end marker. parseNumber then accepts only a
 * plain decimal once commas are removed. The file also rounds values the way the grid shows them
 * and turns pipe-separated file filters into Qt's form.
 */
#include "quotes/extract.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace Quotes {

namespace {
    constexpr int kPriceSkip = 9; // characters between the stock marker and the price window
    constexpr int kPriceWindow = 10; // characters in which the end marker must lie
    constexpr int kNameWindow = 100; // characters after "News - " that may hold the name
} // namespace

void PageHolder::setLine0(const QString &page)
{
    m_line0 = expandTabs(page);
}

QString expandTabs(const QString &text)
{
    if (!text.contains(QLatin1Char('\t')))
        return text; // most pages: no copy, no replace
    QString out = text;
    out.replace(QLatin1Char('\t'), QLatin1String("    "));
    return out;
}

// A start below 1 is clamped to 1. For example, InStr(1, "abc", "c") gives 3.
int InStr(int start, const QString &text, const QString &sought)
{
    if (start < 1)
        start = 1;
    if (start > text.size())
        return 0;
    const qsizetype at = text.indexOf(sought, start - 1);
    return at < 0 ? 0 : int(at) + 1;
}

int Pos(const QString &sought, const QString &text)
{
    if (sought.isEmpty())
        return 0;
    // indexOf's -1 for "not found" becomes 0.
    return int(text.indexOf(sought)) + 1;
}

QString RemoveCommas(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(','));
    return out;
}

QString extractPriceText(const QString &page, const QuoteMarkers &markers)
{
    QString window;
    QString endMarker;
    if (const int p = Pos(markers.stock1, page); p > 0) {
        // For a stock, the window starts kPriceSkip characters after the marker's end. A
        // 6-character marker at index 0 gives a window of characters 15 to 24.
        window = page.mid(p - 1 + markers.stock1.size() + kPriceSkip, kPriceWindow);
        endMarker = markers.stock2;
    } else if (const int f = Pos(markers.fund1, page); f > 0) {
        window = page.mid(f - 1 + markers.fund1.size(), kPriceWindow);
        endMarker = markers.fund2;
    } else {
        return {};
    }
    const int e = InStr(1, window, endMarker);
    // An end marker at the window's first character (e == 1), or none at all, gives an empty
    // price.
    QString price = e > 1 ? window.left(e - 1) : QString();
    // A stock price is also cut at the fund end marker if one appears inside it.
    if (const int cut = Pos(markers.fund2, price); cut > 0)
        price.truncate(cut - 1);
    return price;
}

std::optional<double> parseNumber(const QString &text)
{
    // Accepts "1,234.5" once commas are removed, as well as "-.5" and "3e2". Rejects "1.2.3", "$5"
    // and inner spaces.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString cleaned = RemoveCommas(text).trimmed();
    if (!number.match(cleaned).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = cleaned.toDouble(&ok); // QString::toDouble is C-locale: "." decimal point
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> extractPrice(const QString &page, const QuoteMarkers &markers)
{
    const QString text = extractPriceText(page, markers);
    // A page without price text yields 0.0, while text that fails to parse yields nullopt.
    if (text.isEmpty())
        return 0.0;
    return parseNumber(text);
}

double valueAsShown(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // The grid's text comes from the same 'f' rounding; only its symbols
    // follow the locale.
    return QString::number(value, 'f', decimals).toDouble();
}

QString RemoveAmpersand(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1String("&amp"));
    if (at < 0)
        return text;
    QString out = text;
    // Removes the four characters of "&amp" and the one after them, only at the first occurrence.
    out.remove(at, 5);
    return out.trimmed();
}

bool extractName(const QString &page, QString &name)
{
    static const QString start = QStringLiteral("News - ");
    static const QString end = QStringLiteral(" - ");
    const int p = Pos(start, page);
    if (p == 0)
        return false;
    const QString window = page.mid(p - 1 + start.size(), kNameWindow);
    const int e = Pos(end, window);
    // The name is the text before " - " within kNameWindow characters. Without that marker the
    // name is empty, yet the result is still true.
    name = RemoveAmpersand(e > 0 ? window.left(e - 1).trimmed() : QString());
    return true;
}

QString cutCell(const QString &text)
{
    // Grid cells hold at most 8 characters.
    return text.size() > 8 ? text.left(8) : text;
}

QString toQtNameFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read as description and pattern pairs, and a trailing unpaired part is ignored.
    // "Text|*.txt;*.csv|All|*" becomes "Text (*.txt *.csv);;All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                patterns << p.trimmed();
        filters << QStringLiteral("%1 (%2)").arg(
            parts[i].trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace Quotes
