/*
 * Shows a dock window across the full screen width and tells the window manager, through strut
 * properties, how much of an edge to keep free. The constructor, both moves and remap() go through
 * place(), which updates position, size hints and struts together and records the edge in top_ for
 * a later remap(). Each change ends in XSync, so the X server has handled the requests on return.
 * The display is borrowed and must outlive the object.
 */
#include "taskbar_dock.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace vizorel::e2e {

TaskbarDock::TaskbarDock(Display* display, int bottomInset) : display_(display), bottomInset_(bottomInset)
{
    const int screen = DefaultScreen(display_);
    const int width = DisplayWidth(display_, screen);
    const int height = DisplayHeight(display_, screen);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, height - bottomInset_ - kThickness,
                                  static_cast<unsigned>(width), kThickness, 0, 0, 0x303030);
    const Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display_, window_, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock),
                    1);
    // Hints and struts are set before mapping, so the window manager finds them when it takes the
    // window in.
    place(false);
    XMapWindow(display_, window_);
    XSync(display_, False);
}

TaskbarDock::~TaskbarDock()
{
    XDestroyWindow(display_, window_);
    XSync(display_, False);
}

void TaskbarDock::moveToTop()
{
    place(true);
}

void TaskbarDock::moveToBottom()
{
    place(false);
}

void TaskbarDock::remap()
{
    XUnmapWindow(display_, window_);
    place(top_);
    XMapWindow(display_, window_);
    XSync(display_, False);
}

void TaskbarDock::place(bool top)
{
    top_ = top;
    const int screen = DefaultScreen(display_);
    const long width = DisplayWidth(display_, screen);
    const long height = DisplayHeight(display_, screen);
    const int y = top ? 0 : static_cast<int>(height) - bottomInset_ - kThickness;
    XMoveWindow(display_, window_, 0, y);
    // A position of the program's own: icewm places a window without one where it finds room.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
    hints.x = 0;
    hints.y = y;
    hints.width = hints.min_width = hints.max_width = static_cast<int>(width);
    hints.height = hints.min_height = hints.max_height = kThickness;
    XSetWMNormalHints(display_, window_, &hints);
    // left, right, top, bottom, then the start and end of each strip along its edge.
    long partial[12] = {};
    long strut[4] = {};
    if (top) {
        strut[2] = partial[2] = kThickness;
        partial[8] = 0;
        partial[9] = width - 1;
    } else {
        // Struts count from the screen edge, so the panel underneath is included: an inset of 25
        // reserves 25 + 32 = 57.
        strut[3] = partial[3] = bottomInset_ + kThickness;
        partial[10] = 0;
        partial[11] = width - 1;
    }
    // Format 32 data is passed to Xlib as an array of long, even where long has 64 bits.
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 12);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XSync(display_, False);
}

}  // namespace vizorel::e2e
