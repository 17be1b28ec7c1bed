#pragma once
// What the window manager and the clients publish about top-level windows, read from the X server.

#include <X11/Xlib.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vizorel::e2e {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::ostream& operator<<(std::ostream& out, const Rect& r);

// The managed top-level windows, from the window manager's _NET_CLIENT_LIST.
std::vector<Window> clientWindows(Display* display);
std::string windowTitle(Display* display, Window window);
std::optional<pid_t> windowPid(Display* display, Window window);
bool isViewable(Display* display, Window window);
// The first viewable client of that process with that title.
std::optional<Window> findClient(Display* display, pid_t pid, const std::string& title);

// The window's own area (no frame), in screen coordinates.
Rect clientGeometry(Display* display, Window window);
// The window manager's frame around it, in screen coordinates: the window's outer rectangle.
Rect frameGeometry(Display* display, Window window);
// The primary work area from _NET_WORKAREA.
std::optional<Rect> workArea(Display* display);

// The managed windows from the bottom of the stack to its top (_NET_CLIENT_LIST_STACKING).
std::vector<Window> stackingOrder(Display* display);
// Whether the first window is stacked above the second; false when either is not managed.
bool isAbove(Display* display, Window upper, Window lower);

// The window's ICCCM state (WM_STATE): NormalState, IconicState or WithdrawnState (also when it has none).
long icccmState(Display* display, Window window);
// Whether the window manager lists that state (an atom name like "_NET_WM_STATE_HIDDEN") in _NET_WM_STATE.
bool hasNetState(Display* display, Window window, const char* state);

// The window the window manager has made active (_NET_ACTIVE_WINDOW), 0 when none.
Window activeWindow(Display* display);

// The window that this one is transient for (WM_TRANSIENT_FOR), nothing when it is not transient.
std::optional<Window> transientFor(Display* display, Window window);

// How many entries icewm's taskbar shows: the buttons in its task pane; nothing when icewm shows no
// taskbar.
std::optional<int> icewmTaskbarEntries(Display* display);

// Asks the window manager to minimise the window, as its title bar button does.
void requestMinimize(Display* display, Window window);

// Asks the window manager to maximise the window (both ways), or to restore it, as its title bar
// button does.
void requestMaximize(Display* display, Window window, bool maximized = true);

// Asks the window manager to close the window, as its title bar button or a taskbar does.
void requestClose(Display* display, Window window);

}  // namespace vizorel::e2e
