#pragma once
// What Qt cannot say to an X11 window manager: the About window's hints, a message box's taskbar
// state, and a placement in device pixels.

class QRect;
class QWidget;

namespace vizorel {

// No taskbar entry, a dialog's frame (moved and closed only, no window-menu button); nothing on
// platforms other than X11. Call before each showing.
void setAboutWindowHints(const QWidget& window);

// No taskbar entry, for a window transient for another (a message box); nothing on platforms other
// than X11. Call before each showing.
void keepOutOfTaskbar(const QWidget& window);

// Puts the framed window's outer left and top at the work area's (logical pixels), the frame as wide
// as the work area, keeping the height, all in device pixels: at a scale factor other than 1 a frame
// border of an odd number of device pixels has no logical position. False when the frame is not known
// yet or the platform is not X11.
bool placeFramedOnWorkArea(const QWidget& window, const QRect& workArea);

}  // namespace vizorel
