// The About window opened from the menu, and the program's end while it is open.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vizorel::e2e
