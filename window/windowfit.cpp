#include "window/windowfit.h"

#include <algorithm>

namespace WindowFit {

namespace {

    // One axis: the start and length of the window on the span [from, from + room).
    void fitSpan(int &start, int &length, int from, int room, int least)
    {
        length = std::max(std::min(length, room), least);
        const int last = from + room - length; // the last start that keeps the end on the span
        start = std::max(from, std::min(start, last));
    }

} // namespace

QRect ontoScreen(const QRect &wanted, const QRect &available, const QSize &minimum)
{
    if (available.isEmpty() || available.contains(wanted))
        return wanted;
    int left = wanted.x();
    int top = wanted.y();
    int width = wanted.width();
    int height = wanted.height();
    fitSpan(left, width, available.x(), available.width(), std::max(0, minimum.width()));
    fitSpan(top, height, available.y(), available.height(), std::max(0, minimum.height()));
    return { left, top, width, height };
}

} // namespace WindowFit
