#pragma once

#include <QtGlobal>

#include <compare>

// A decimal with four fraction digits held as a whole number of ten-thousandths,
// so that 1.0 plus any number of steps of 0.22 compares exactly with 9.3.
class Fixed4
{
public:
    constexpr Fixed4() = default;
    static constexpr Fixed4 fromRaw(qint64 tenThousandths)
    {
        Fixed4 f;
        f.m_raw = tenThousandths;
        return f;
    }
    // Nearest ten-thousandth of the value.
    static Fixed4 fromDouble(double value);

    constexpr qint64 raw() const { return m_raw; }
    constexpr double toDouble() const { return double(m_raw) / 10000.0; }

    constexpr Fixed4 operator+(Fixed4 other) const { return fromRaw(m_raw + other.m_raw); }
    constexpr Fixed4 operator-(Fixed4 other) const { return fromRaw(m_raw - other.m_raw); }
    constexpr Fixed4 &operator+=(Fixed4 other)
    {
        m_raw += other.m_raw;
        return *this;
    }
    constexpr auto operator<=>(const Fixed4 &) const = default;

private:
    qint64 m_raw = 0;
};

// Inches written as a literal: 0.22_in.
constexpr Fixed4 operator""_in(long double inches)
{
    return Fixed4::fromRaw(qint64(inches * 10000.0L + (inches < 0 ? -0.5L : 0.5L)));
}

// The layout that every report shares: positions in inches on an assumed page
// of 8.3 x 10.8 inches, scaled to whatever page the printer offers, and the
// running line position with its page break.
class PageFrame
{
public:
    static constexpr Fixed4 AssumedWidth = 8.3_in;
    static constexpr Fixed4 AssumedHeight = 10.8_in;
    static constexpr Fixed4 LineStep = 0.22_in;
    static constexpr Fixed4 FirstLine = 1.0_in; // where detail lines continue after a header
    static constexpr Fixed4 BottomMargin = 1.5_in; // a line below PageY - 1.5 starts a new page
    static constexpr Fixed4 ColumnGap = 0.05_in; // blank kept before the next column

    // What has to happen before the next detail line.
    enum class PageStart {
        None, // the line still fits on this page
        First, // no page started yet: header without a page break
        Next // page break, then header
    };

    Fixed4 PageX = AssumedWidth;
    Fixed4 PageY = AssumedHeight;
    float WkXRes = 0; // printer dots per assumed inch across
    float WkYRes = 0; // printer dots per assumed inch down
    Fixed4 Line = AssumedHeight; // equal to PageY while no page has been started

    // Start of a report: the printer's page size in dots, read after BeginDoc.
    void begin(int pageWidthDots, int pageHeightDots);

    PageStart checkDetailLine() const;
    void startPage(Fixed4 printY) { Line = printY; }
    // The line position of the next line (detail line, rule or total).
    Fixed4 advance();

    int xDots(Fixed4 inches) const;
    int yDots(Fixed4 inches) const;
    // Width in dots a text at x may take so that it ends a column gap before
    // the next column, starting at end (the page's right edge for the last).
    int roomDots(Fixed4 x, Fixed4 end) const;
    // Left edge of a text of that width centred on the page width.
    int centredX(double textWidthDots) const;
};
