// The About window opened from the menu, brought back from minimised, and the program's end while it
// is open.

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <sstream>

#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

TEST(AboutWindow, OpensAtItsPlaceAndGoesWithTheMainWindow)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    ViewerRun viewer(desktop, folder.path());

    viewer.chooseMenuItem(1);  // "Pomoc", "O programe"
    std::optional<Window> about;
    ASSERT_TRUE(waitUntil([&] { return (about = findClient(desktop.display(), viewer.pid(), kAboutTitle)).has_value(); }))
        << "the About window did not appear";
    EXPECT_TRUE(waitUntil([&] {
        const Rect frame = frameGeometry(desktop.display(), *about);
        return frame.x == 259 && frame.y == 209;
    })) << "the About window's frame is at " << frameGeometry(desktop.display(), *about);

    requestClose(desktop.display(), viewer.mainWindow());
    EXPECT_EQ(viewer.waitForExit(), std::optional<int>(0));
    EXPECT_TRUE(waitUntil([&] {
        for (Window window : clientWindows(desktop.display())) {
            const std::string title = windowTitle(desktop.display(), window);
            if (title == kMainTitle || title == kAboutTitle)
                return false;
        }
        return true;
    })) << "a window of the program is still on the screen";
}

// What the window manager says of the window, for a failure's message.
std::string describe(Display* display, Window window)
{
    std::ostringstream text;
    text << "WM_STATE " << icccmState(display, window)
         << (hasNetState(display, window, "_NET_WM_STATE_HIDDEN") ? ", hidden" : "")
         << (isViewable(display, window) ? ", viewable" : ", not viewable") << ", active window "
         << activeWindow(display);
    return text.str();
}

// It has no taskbar entry: once minimised, the menu command is the only way back. Not under icewm,
// which keeps to the window's hints: moving and closing, no minimising.
TEST(AboutWindow, TheMenuCommandBringsItBackFromMinimisedInFrontAndActive)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    ViewerRun viewer(desktop, folder.path());
    Display* display = desktop.display();

    viewer.chooseMenuItem(1);  // "Pomoc", "O programe"
    std::optional<Window> about;
    ASSERT_TRUE(waitUntil([&] { return (about = findClient(display, viewer.pid(), kAboutTitle)).has_value(); }))
        << "the About window did not appear";
    requestMinimize(display, *about);
    ASSERT_TRUE(waitUntil([&] { return icccmState(display, *about) == IconicState; })) << describe(display, *about);

    viewer.chooseMenuItem(1);
    EXPECT_TRUE(waitUntil([&] {
        return icccmState(display, *about) == NormalState &&
               !hasNetState(display, *about, "_NET_WM_STATE_HIDDEN") && isViewable(display, *about) &&
               activeWindow(display) == *about && isAbove(display, *about, viewer.mainWindow());
    })) << describe(display, *about);
}

}  // namespace
}  // namespace vizorel::e2e
