/*
 * Converts report positions in Fixed4 inches into printer dots and tracks the running line that
 * triggers page breaks. begin has to run once the document's page size is known, before any line
 * is placed.
 */
#include "reports/pageframe.h"

#include <cmath>

Fixed4 Fixed4::fromDouble(double value)
{
    return fromRaw(std::llround(value * 10000.0));
}

void PageFrame::begin(int pageWidthDots, int pageHeightDots)
{
    PageX = AssumedWidth;
    PageY = AssumedHeight;
    Line = PageY;
    WkXRes = float(pageWidthDots / PageX.toDouble());
    WkYRes = float(pageHeightDots / PageY.toDouble());
}

PageFrame::PageStart PageFrame::checkDetailLine() const
{
    if (Line <= PageY - BottomMargin)
        return PageStart::None;
    // Line equals PageY only before the first header, because startPage then moves it to PRINT_Y.
    return Line == PageY ? PageStart::First : PageStart::Next;
}

Fixed4 PageFrame::advance()
{
    Line += LineStep;
    return Line;
}

int PageFrame::xDots(Fixed4 inches) const
{
    return int(std::lround(inches.toDouble() * double(WkXRes)));
}

int PageFrame::yDots(Fixed4 inches) const
{
    return int(std::lround(inches.toDouble() * double(WkYRes)));
}

int PageFrame::roomDots(Fixed4 x, Fixed4 end) const
{
    return xDots(end - ColumnGap) - xDots(x);
}

int PageFrame::centredX(double textWidthDots) const
{
    return int(std::lround((PageX.toDouble() * double(WkXRes) - textWidthDots) / 2.0));
}
