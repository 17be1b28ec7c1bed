#pragma once
// Keys that scroll a picture larger than its area, wherever the focus is in the area's window:
// Ctrl with an arrow key scrolls by a step, Ctrl with Page Up or Page Down by a page. The lists and
// the drive selector take the plain keys, so these keep Ctrl.

class QAbstractScrollArea;

namespace vizorel {

// The keys live as long as the area does.
void addPictureScrollKeys(QAbstractScrollArea& area);

}  // namespace vizorel
