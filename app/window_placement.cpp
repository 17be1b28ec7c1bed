/*
 * Converts between a window's rectangle and its frame's with plain margin arithmetic.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace vizorel {

QRect placedOnWorkArea(const QRect& workArea, const QMargins& frame, int height)
{
    // Width 1000 with borders of 4 gives 992; borders wider than the area give 1.
    const int width = std::max(1, workArea.width() - frame.left() - frame.right());
    return {workArea.x() + frame.left(), workArea.y() + frame.top(), width, height};
}

QMargins frameExtents(const QRect& outer, const QRect& inner)
{
    // QRect's right() is left() + width() - 1 for both rectangles, so the offset cancels.
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace vizorel
