/*
 * Asks the X server for a screen's profile property, waiting for each reply, and passes the result
 * to setScreenProfile each time the followed window is shown or changes screen. A failure on the
 * way yields empty bytes, which are passed on just as a profile is.
 */
#include "app/screen_profile.h"

#include "app/x11_connection.h"
#include "picture/icc_profile_chunks.h"
#include "platform/malloc_memory.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <string>

namespace vizorel {

ProfileBytes readScreenProfile(const QScreen* screen)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !screen)
        return {};
    const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen));
    // Index 0 and a screen not in the list (-1) both take the plain name; index 1 gives
    // _ICC_PROFILE_1.
    const std::string name = index <= 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(index);
    const auto atomCookie = xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str());
    const MallocMemory<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, atomCookie, nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};  // no program ever named it: no screen states a profile
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root)
        return {};
    // One byte more than a profile may have tells a property that is too large.
    const auto words = static_cast<std::uint32_t>(largestProfile / 4 + 1);
    const auto cookie = xcb_get_property(connection, 0, root->root, atom->atom, XCB_ATOM_ANY, 0, words);
    const MallocMemory<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    // Profile bytes come as format 8; a property the root window lacks has format 0. Bytes left
    // over mean that the property goes on past the words asked for.
    if (!reply || reply->format != 8 || reply->bytes_after != 0)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    if (length <= 0 || static_cast<std::size_t>(length) > largestProfile)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    return ProfileBytes(bytes, bytes + length);
}

ScreenProfileFollower::ScreenProfileFollower(QWidget* window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
}

bool ScreenProfileFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Show) {
        QWindow* handle = window_->windowHandle();
        // The native window may not exist before the first show, so its signal is connected here;
        // the flag keeps later shows from connecting it twice.
        if (handle && !connected_) {
            connected_ = true;
            connect(handle, &QWindow::screenChanged, this, [this](const QScreen* screen) { follow(screen); });
        }
        follow(window_->screen());
    }
    return false;
}

void ScreenProfileFollower::follow(const QScreen* screen)
{
    setScreenProfile(readScreenProfile(screen));
}

}  // namespace vizorel
