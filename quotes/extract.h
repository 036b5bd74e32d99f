#pragma once

#include <QString>

#include <optional>

// Widget-free pieces of the quote retrieval: the page holder, the text
// helpers and the cuts that take a price or a name out of a quote page.
namespace Quotes {

// Holds the last downloaded page as its line 0. The page is kept whole (not
// split at its line breaks) and each tab becomes four spaces, so every
// position taken in it counts a tab as four characters.
class PageHolder
{
public:
    void setLine0(const QString &page);
    QString line0() const { return m_line0; }
    void clear() { m_line0.clear(); }

private:
    QString m_line0;
};

QString expandTabs(const QString &text);

// 1-based position of the first occurrence of sought in text at or after
// start; 0 when there is none or start lies beyond the end of the text. An
// empty sought text gives start when that lies within the text.
int InStr(int start, const QString &text, const QString &sought);

// 1-based position of the first occurrence; 0 when absent. An empty sought
// text is never found.
int Pos(const QString &sought, const QString &text);

QString RemoveCommas(const QString &text);

// The four texts that bound a price in a quote page.
struct QuoteMarkers
{
    QString stock1; // start of a stock price
    QString stock2; // end of a stock price
    QString fund1; // start of a fund price
    QString fund2; // end of a fund price; also cuts every price text
};

// The price text between the markers (see the quote run): after the stock
// start marker the end marker is sought in the 10 characters that follow a
// gap of 9; after the fund start marker in the 10 characters right after it.
// Empty when no start marker occurs or the end marker is not in that window.
QString extractPriceText(const QString &page, const QuoteMarkers &markers);

// A price text as a number, "." as the decimal point. Blanks around it and
// "," thousands separators are ignored; nothing when the text is empty or not
// otherwise wholly a number.
std::optional<double> parseNumber(const QString &text);

// The price in a quote page: 0 when the page gives no price text (no start
// marker, or no end marker in the window); nothing when it gives a text that
// is not a number ("N/A"), so that the holding keeps its last price.
std::optional<double> extractPrice(const QString &page, const QuoteMarkers &markers);

// A number as a grid shows it with at most this many decimals, rounded the
// way the grid rounds. Taken from the number itself, never from the cell's
// text, which is written in the user's locale.
double valueAsShown(double value, int decimals);

// Deletes the five characters starting at the first "&amp" (the entity and
// the ";" after it) and trims the result; other texts come back unchanged.
QString RemoveAmpersand(const QString &text);

// The security name in a quote page: the text between "News - " and the next
// " - " within the 100 characters after it, trimmed, passed through
// RemoveAmpersand. False when the page holds no "News - " (the name is then
// left as it is); true with an empty name when no " - " follows in time.
bool extractName(const QString &page, QString &name);

// A grid cell text cut to its first 8 characters (average cost, difference).
QString cutCell(const QString &text);

// The audio file dialog's filter, pairs of description and patterns separated
// by "|" ("MP3 | *.mp3;|WAV | *.wav"), in the form Qt's file dialog reads
// ("MP3 (*.mp3);;WAV (*.wav)").
inline const QString AudioFilter
    = QStringLiteral("MP3 | *.mp3;|WMA | *.wma;|MID | *.wmv;|RMI | *.mpg;|WAV | *.wav;|"
                     "All Audio Files | *.wma;*.mid;*.rmi;*.wav;*.mp3");
QString toQtNameFilter(const QString &pipeFilter);

} // namespace Quotes
