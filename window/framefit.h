#pragma once

class QWidget;

// Keeps a top-level window's frame, title bar included, on its screen each
// time the window is shown. Under a window manager the frame's size is known
// only once the manager has framed the window, after it was first shown: the
// window is fitted when shown and once more when its frame becomes known.
// The place given to the window is its frame's, so its title bar, and not
// only its client area, lands on the screen.
namespace FrameFit {

// mayShrink: the window may become smaller to fit, down to its least size;
// otherwise (dialogs) it keeps its size and only moves.
void watch(QWidget *window, bool mayShrink);

} // namespace FrameFit
