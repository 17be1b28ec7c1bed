#pragma once
// A stand-in for a desktop panel: a dock window that reserves a strip along the bottom or the top
// edge of the screen, so that the work area differs from the screen. At the bottom it stands above
// a panel already there (the window manager's own taskbar), leaving it in sight.

#include <X11/Xlib.h>

namespace vizorel::e2e {

class TaskbarDock {
public:
    static constexpr int kThickness = 32;

    // bottomInset: the height of the panel already along the bottom edge, 0 when there is none.
    TaskbarDock(Display* display, int bottomInset);
    ~TaskbarDock();
    TaskbarDock(const TaskbarDock&) = delete;
    TaskbarDock& operator=(const TaskbarDock&) = delete;

    void moveToTop();
    void moveToBottom();
    // Maps it afresh with its strip, for a window manager that missed it while starting.
    void remap();

private:
    void place(bool top);

    Display* display_;
    int bottomInset_;
    Window window_ = 0;
    bool top_ = false;
};

}  // namespace vizorel::e2e
