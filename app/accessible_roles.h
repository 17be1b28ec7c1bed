#pragma once
// What a screen reader is told a control is, where Qt's own account says nothing or the wrong
// thing: the picture control is a graphic, not an empty panel, and a selector that cannot be typed
// into is named by its name, with its choice as its value (on Linux Qt names it by its choice).

namespace vizorel {

// Once per program; later calls do nothing.
void installAccessibleRoles();

}  // namespace vizorel
