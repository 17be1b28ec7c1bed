#pragma once
// What Qt cannot say to an X11 window manager about the About window.

class QWidget;

namespace vizorel {

// No taskbar entry, a dialog's frame (moved and closed only, no window-menu button); nothing on
// platforms other than X11. Call before each showing.
void setAboutWindowHints(const QWidget& window);

}  // namespace vizorel
