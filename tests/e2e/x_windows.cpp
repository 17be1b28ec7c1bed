/*
 * Asks the X server about windows and asks the window manager to act on them. Nearly every answer
 * comes from a window property, read through one helper that owns Xlib's buffer and then copied
 * out as longs or text; geometry and the window tree are queried directly. An absent property or a
 * failed query gives an empty result, so callers can poll while windows come and go. Requests
 * return once the server has processed them, not once the window manager has acted, so their
 * effect has to be waited for.
 */
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace vizorel::e2e {

namespace {

struct XFreeDeleter {
    void operator()(void* p) const
    {
        if (p)
            XFree(p);
    }
};

// A window property as Xlib hands it over; no data when it is absent.
struct RawProperty {
    std::unique_ptr<unsigned char, XFreeDeleter> data;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
};

// Reads at most 4096 units of 32 bits, that is 16384 bytes. When the property has another type
// than the one asked for, the server reports the actual type and no items, which is why the type
// is stored for the caller to compare.
RawProperty readProperty(Display* display, Window window, const char* name, Atom type)
{
    RawProperty property;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &property.type, &property.format,
                           &property.count, &after, &raw) != Success)
        return {};
    // Ownership passes to the property here, so each return in the callers frees the buffer.
    property.data.reset(raw);
    return property;
}

// The property's items as longs (Xlib hands 32-bit items as longs), empty when it is absent.
std::vector<long> longProperty(Display* display, Window window, const char* name, Atom type)
{
    const RawProperty property = readProperty(display, window, name, type);
    if (!property.data || property.format != 32 || property.type != type)
        return {};
    const long* items = reinterpret_cast<const long*>(property.data.get());
    // The items are copied into the vector before the property goes and frees them.
    return {items, items + property.count};
}

std::string textProperty(Display* display, Window window, const char* name, Atom type)
{
    const RawProperty property = readProperty(display, window, name, type);
    // The type is not compared here, because windowTitle() may pass AnyPropertyType, which no
    // actual type equals.
    if (!property.data || property.format != 8)
        return {};
    return {reinterpret_cast<const char*>(property.data.get()), property.count};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    // Prints in X geometry form: x 0, y 32, width 1280 and height 992 give "1280x992+0+32".
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

std::vector<Window> clientWindows(Display* display)
{
    std::vector<Window> result;
    for (long item : longProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW))
        result.push_back(static_cast<Window>(item));
    return result;
}

std::string windowTitle(Display* display, Window window)
{
    const std::string title =
        textProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    // WM_NAME may be stored in one of several text encodings, so the fallback accepts any type.
    return title.empty() ? textProperty(display, window, "WM_NAME", AnyPropertyType) : title;
}

std::optional<pid_t> windowPid(Display* display, Window window)
{
    const std::vector<long> pid = longProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (pid.empty())
        return std::nullopt;
    return static_cast<pid_t>(pid[0]);
}

bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    // IsViewable needs the window and all its ancestors to be mapped, so a mapped window inside a
    // hidden frame does not count.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::optional<Window> findClient(Display* display, pid_t pid, const std::string& title)
{
    for (Window window : clientWindows(display)) {
        // An empty optional never equals a pid, so windows that do not state their process are
        // passed over. The first match in the list wins.
        if (windowPid(display, window) == pid && windowTitle(display, window) == title && isViewable(display, window))
            return window;
    }
    return std::nullopt;
}

Rect clientGeometry(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which is usually the window manager's
    // frame, so the window's own origin is translated to the root instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Rect frameGeometry(Display* display, Window window)
{
    // The frame is the window's ancestor that is a child of the root.
    const Window root = DefaultRootWindow(display);
    Window current = window;
    for (;;) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count))
            return {};
        std::unique_ptr<Window, XFreeDeleter> owned(children);
        // A parent of 0 means that the root itself was passed in; without this test the next query
        // would ask about window 0.
        if (parent == root || parent == 0)
            break;
        current = parent;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, current, &attributes))
        return {};
    // X leaves the border out of a window's width and height: 800 wide with a border of 1 takes up
    // 802 on the screen. The position already refers to the border's outer corner.
    return {attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
            attributes.height + 2 * attributes.border_width};
}

std::optional<Rect> workArea(Display* display)
{
    const std::vector<long> area = longProperty(display, DefaultRootWindow(display), "_NET_WORKAREA", XA_CARDINAL);
    // The property holds four numbers for each desktop: x, y, width and height. Those of the first
    // desktop are used.
    if (area.size() < 4)
        return std::nullopt;
    return Rect{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                static_cast<int>(area[3])};
}

std::vector<Window> stackingOrder(Display* display)
{
    std::vector<Window> result;
    for (long item : longProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
        result.push_back(static_cast<Window>(item));
    return result;
}

bool isAbove(Display* display, Window upper, Window lower)
{
    const std::vector<Window> order = stackingOrder(display);
    const auto upperAt = std::find(order.begin(), order.end(), upper);
    const auto lowerAt = std::find(order.begin(), order.end(), lower);
    // The list runs from bottom to top, so a later position is higher. The answer is false when
    // either window is not listed, and also when both are the same window.
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

long icccmState(Display* display, Window window)
{
    // WM_STATE is the name of both the property and its type.
    const Atom type = XInternAtom(display, "WM_STATE", False);
    const std::vector<long> state = longProperty(display, window, "WM_STATE", type);
    return state.empty() ? WithdrawnState : state[0];
}

bool hasNetState(Display* display, Window window, const char* state)
{
    const std::vector<long> states = longProperty(display, window, "_NET_WM_STATE", XA_ATOM);
    // The atom is created if nobody has used the name yet; it is then simply not found among the
    // states.
    const long wanted = static_cast<long>(XInternAtom(display, state, False));
    return std::find(states.begin(), states.end(), wanted) != states.end();
}

Window activeWindow(Display* display)
{
    const std::vector<long> active = longProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? 0 : static_cast<Window>(active[0]);
}

void requestMinimize(Display* display, Window window)
{
    // Xlib turns this into a message to the root window, so the window manager decides whether and
    // when to minimize.
    XIconifyWindow(display, window, DefaultScreen(display));
    XSync(display, False);
}

namespace {

// A request to the window manager about the window, as a pager or a taskbar sends it.
void sendToWindowManager(Display* display, Window window, const char* type, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    // The message has room for five longs, so the list must not be longer; the places it leaves
    // are zero from the initialization above.
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    // The window manager is the client that selects substructure redirection on the root, so
    // sending there with this mask reaches it rather than the window.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(display, False);
}

}  // namespace

void requestMaximize(Display* display, Window window, bool maximized)
{
    // In _NET_WM_STATE messages 1 adds a state and 0 removes it. Both directions travel in one
    // message, so the window is not asked to pass through a half-maximized state.
    const long addOrRemove = maximized ? 1 : 0;
    constexpr long fromPager = 2;
    sendToWindowManager(display, window, "_NET_WM_STATE",
                        {addOrRemove, static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                         static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), fromPager});
}

void requestClose(Display* display, Window window)
{
    constexpr long fromPager = 2;
    sendToWindowManager(display, window, "_NET_CLOSE_WINDOW", {CurrentTime, fromPager});
}

std::optional<Window> transientFor(Display* display, Window window)
{
    const std::vector<long> owner = longProperty(display, window, "WM_TRANSIENT_FOR", XA_WINDOW);
    if (owner.empty())
        return std::nullopt;
    return static_cast<Window>(owner[0]);
}

namespace {

// The children of the window, bottom to top.
std::vector<Window> children(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count))
        return {};
    std::unique_ptr<Window, XFreeDeleter> owned(list);
    // With no children the list is null and the count 0, which makes an empty vector.
    return {list, list + count};
}

// The first window of that name below the window, depth first.
std::optional<Window> findNamed(Display* display, Window window, const std::string& name)
{
    for (Window child : children(display, window)) {
        // A child is compared before its own descendants, and its whole subtree is searched before
        // the next sibling.
        if (windowTitle(display, child) == name)
            return child;
        if (std::optional<Window> found = findNamed(display, child, name))
            return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> icewmTaskbarEntries(Display* display)
{
    // No pane gives nullopt, which stays distinct from a pane with 0 entries.
    const std::optional<Window> pane = findNamed(display, DefaultRootWindow(display), "TaskPane");
    if (!pane)
        return std::nullopt;
    const std::vector<Window> buttons = children(display, *pane);
    return static_cast<int>(std::count_if(buttons.begin(), buttons.end(), [&](Window button) {
        XWindowAttributes attributes{};
        // Only unmapped buttons are left out; a mapped button whose pane is hidden still counts.
        return XGetWindowAttributes(display, button, &attributes) && attributes.map_state != IsUnmapped;
    }));
}

}  // namespace vizorel::e2e
