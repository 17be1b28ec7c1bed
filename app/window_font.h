#pragma once
// The font of both windows' components.

#include <QFont>

namespace vizorel {

// "MS Sans Serif" at 11 pixels where it is installed, else a sans-serif font 11 pixels high.
QFont windowFont();

}  // namespace vizorel
