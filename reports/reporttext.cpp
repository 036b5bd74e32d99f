/*
 * Turns data set fields and date and time values into report texts, using the default QLocale's
 * formats. number and amount read one field of the current row, so a null field gives empty text
 * or 0. dateTime joins date with time, and time uses the locale's long time format after
 * withoutZone strips it of its time zone. splitFormat cuts a format into quoted literals, runs of
 * one letter and single characters, so the zone and what frames it can be removed without touching
 * quoted text.
 */
#include "reports/reporttext.h"

#include "platform/dataset/dataset.h"
#include "reports/numberformat.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace ReportText {

namespace {

    // One piece of a time format: a quoted literal, a run of one pattern letter,
    // or a single other character.
    struct FormatPiece
    {
        QString text;
        bool quoted = false;
    };

    // Each letter run is one piece, so "h:mm:ss t" splits into "h", ":", "mm", ":", "ss", " ",
    // "t".
    std::vector<FormatPiece> splitFormat(const QString &format)
    {
        std::vector<FormatPiece> pieces;
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format.at(i);
            qsizetype end = i + 1;
            // A quote with no closing quote takes the rest of the format as one piece.
            if (c == QLatin1Char('\'')) {
                // Up to the closing quote; a doubled quote inside stays part of it.
                while (end < format.size()) {
                    if (format.at(end) == QLatin1Char('\'')) {
                        // A doubled quote skips both characters, so "'o''clock'" stays one quoted
                        // piece.
                        if (end + 1 < format.size() && format.at(end + 1) == QLatin1Char('\'')) {
                            end += 2;
                            continue;
                        }
                        ++end;
                        break;
                    }
                    ++end;
                }
            } else if (c.isLetter()) {
                while (end < format.size() && format.at(end) == c)
                    ++end;
            }
            // Only a piece that starts with a quote is marked quoted, so letters inside quotes are
            // never taken for the zone.
            pieces.push_back({ format.mid(i, end - i), c == QLatin1Char('\'') });
            i = end;
        }
        return pieces;
    }

    bool isPiece(const FormatPiece &piece, QStringView chars)
    {
        return !piece.quoted && piece.text.size() == 1 && chars.contains(piece.text.at(0));
    }

    bool isSeparator(const FormatPiece &piece)
    {
        return !piece.quoted && piece.text.size() == 1
            && (piece.text.at(0).isSpace()
                || QStringView(u",\u060C\u3001").contains(piece.text.at(0)));
    }

    bool isZone(const FormatPiece &piece)
    {
        // An unquoted run of any length that starts with 't' counts as a zone, so "t" and "tt"
        // both match.
        return !piece.quoted && piece.text.startsWith(QLatin1Char('t'));
    }

    // The format without its time zone and without what framed it: the brackets
    // around it and the separator that joined it to the time.
    QString withoutZone(const QString &format)
    {
        std::vector<FormatPiece> pieces = splitFormat(format);
        // Each pass erases at least the zone piece, so the loop ends once no zone is left.
        for (auto zone = std::find_if(pieces.begin(), pieces.end(), isZone); zone != pieces.end();
             zone = std::find_if(pieces.begin(), pieces.end(), isZone)) {
            auto first = zone;
            auto last = zone + 1;
            // For "HH:mm:ss (t)" the brackets are taken with the zone, then the blank before "(",
            // which leaves "HH:mm:ss".
            if (first != pieces.begin() && isPiece(*(first - 1), u"([\uFF08")
                && last != pieces.end() && isPiece(*last, u")]\uFF09")) {
                --first;
                ++last;
            }
            while (first != pieces.begin() && isSeparator(*(first - 1)))
                --first;
            // A zone that led the format leaves the separator after it at the start.
            if (first == pieces.begin())
                while (last != pieces.end() && isSeparator(*last))
                    ++last;
            pieces.erase(first, last);
        }
        QString out;
        for (const FormatPiece &piece : pieces)
            out += piece.text;
        return out;
    }

} // namespace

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
    // A value that does not convert to a valid date and time prints as empty text.
    if (!stamp.isValid())
        return QString();
    const QString day = date(stamp.date());
    // Only exactly 00:00:00.000 counts as midnight, so a time of one second past it still prints.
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
    const QLocale locale;
    return locale.toString(time, withoutZone(locale.timeFormat(QLocale::LongFormat)));
}

QString cut(const QString &text, int n)
{
    // A text shorter than n comes back whole.
    return text.left(n);
}

QString dashes(int n)
{
    return QString(n, QLatin1Char('-'));
}

} // namespace ReportText
