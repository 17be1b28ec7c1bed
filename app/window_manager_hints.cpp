#include "app/window_manager_hints.h"

#include "app/x11_connection.h"
#include "platform/malloc_memory.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vizorel {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const MallocMemory<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool hasAtom(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t atom)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    const MallocMemory<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

// Adds the skip-taskbar state unless the window has it. Qt merges the state into the ones it writes
// when it maps the window, and window managers drop the states when the window is withdrawn, so this
// runs before each showing.
void addSkipTaskbarState(xcb_connection_t* connection, xcb_window_t id)
{
    const xcb_atom_t states = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (states != XCB_ATOM_NONE && skipTaskbar != XCB_ATOM_NONE && !hasAtom(connection, id, states, skipTaskbar))
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, states, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
}

}  // namespace

// What Qt cannot say to the window manager. A transient dialog would stay out of the taskbar but also
// above its owner; a normal window with the skip-taskbar state does neither. The frame is a dialog's:
// moved and closed, no resize handles, and no window-menu button, which is where window managers put
// the icon.
void setAboutWindowHints(const QWidget& window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t motifHints = internAtom(connection, "_MOTIF_WM_HINTS");
    if (motifHints != XCB_ATOM_NONE) {
        enum : std::uint32_t { functionsGiven = 1, decorationsGiven = 2 };
        enum : std::uint32_t { moveFunction = 4, closeFunction = 32 };
        enum : std::uint32_t { borderDecoration = 2, titleDecoration = 8 };
        const std::uint32_t hints[5] = {functionsGiven | decorationsGiven, moveFunction | closeFunction,
                                        borderDecoration | titleDecoration, 0, 0};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motifHints, motifHints, 32, 5, hints);
    }
    addSkipTaskbarState(connection, id);
    xcb_flush(connection);
}

// Transient-for alone keeps a dialog out of some taskbars only: icewm lists transient windows too.
void keepOutOfTaskbar(const QWidget& window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    addSkipTaskbarState(connection, static_cast<xcb_window_t>(window.winId()));
    xcb_flush(connection);
}

bool placeFramedOnWorkArea(const QWidget& window, const QRect& workArea)
{
    xcb_connection_t* connection = x11Connection();
    const QScreen* screen = window.screen();
    if (!connection || !screen || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t extentsAtom = internAtom(connection, "_NET_FRAME_EXTENTS");
    if (extentsAtom == XCB_ATOM_NONE)
        return false;
    const auto cookie = xcb_get_property(connection, 0, id, extentsAtom, XCB_ATOM_CARDINAL, 0, 4);
    const MallocMemory<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return false;
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const std::int64_t left = extents[0], right = extents[1], top = extents[2];

    // The window manager reads a requested position by the window's gravity: the client's own corner
    // for static gravity, otherwise (north-west, the default) the frame's outer corner.
    constexpr std::uint32_t gravityGiven = 1u << 9;
    constexpr std::uint32_t staticGravity = 10;
    bool clientCorner = false;
    const auto hintsCookie = xcb_get_property(connection, 0, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
    const MallocMemory<xcb_get_property_reply_t> hints(xcb_get_property_reply(connection, hintsCookie, nullptr));
    if (hints && hints->format == 32 && xcb_get_property_value_length(hints.get()) >= 18 * 4) {
        const auto* fields = static_cast<const std::uint32_t*>(xcb_get_property_value(hints.get()));
        clientCorner = (fields[0] & gravityGiven) && fields[17] == staticGravity;
    }

    const qreal ratio = screen->devicePixelRatio();
    const auto device = [ratio](int logical) { return static_cast<std::int64_t>(qRound(logical * ratio)); };
    const std::int64_t width = std::max<std::int64_t>(1, device(workArea.width()) - left - right);
    const std::int32_t values[3] = {static_cast<std::int32_t>(device(workArea.x()) + (clientCorner ? left : 0)),
                                    static_cast<std::int32_t>(device(workArea.y()) + (clientCorner ? top : 0)),
                                    static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX))};
    // Position and width in one request: icewm shifts a framed window whose size alone changes.
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH, values);
    xcb_flush(connection);
    return true;
}

}  // namespace vizorel
