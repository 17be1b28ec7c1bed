#include "app/window_manager_hints.h"

#include "platform/malloc_memory.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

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

}  // namespace

// What Qt cannot say to the window manager. A transient dialog would stay out of the taskbar but also
// above its owner; a normal window with the skip-taskbar state does neither. The frame is a dialog's:
// moved and closed, no resize handles, and no window-menu button, which is where window managers put
// the icon. Qt merges the state into the ones it writes when it maps the window, and window managers
// drop the states when the window is withdrawn, so this runs before each showing.
void setAboutWindowHints(const QWidget& window)
{
    // The offscreen platform offers the same interface without windows of the X server behind it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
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

    const xcb_atom_t states = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (states != XCB_ATOM_NONE && skipTaskbar != XCB_ATOM_NONE && !hasAtom(connection, id, states, skipTaskbar))
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, states, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(connection);
}

}  // namespace vizorel
