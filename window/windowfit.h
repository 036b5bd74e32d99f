#pragma once

#include <QRect>
#include <QSize>

namespace WindowFit {

// Where a window that asks for `wanted` goes on a screen whose free area is
// `available`: no larger than that area (yet never below `minimum`), and
// moved so that it lies on the area; a window larger than the area keeps its
// top-left corner on it. A window that already fits is left as it is.
QRect ontoScreen(const QRect &wanted, const QRect &available, const QSize &minimum);

} // namespace WindowFit
