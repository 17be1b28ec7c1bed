#pragma once
// Where the main window goes on the work area, as plain arithmetic: the frame's outer top-left at the
// work area's top-left, the window with its frame as wide as the work area.

#include <QMargins>
#include <QRect>

namespace vizorel {

// The window's own rectangle (inside the frame) for a frame of those extents; its height stays. A
// frame not known yet counts as none.
QRect placedOnWorkArea(const QRect& workArea, const QMargins& frame, int height);

// The frame's extents from the outer rectangle and the window's own.
QMargins frameExtents(const QRect& outer, const QRect& inner);

}  // namespace vizorel
