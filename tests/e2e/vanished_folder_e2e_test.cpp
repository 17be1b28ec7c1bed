// A folder removed while the viewer shows it: with the mouse alone the user still leaves it, and
// the real, application-modal failure box still comes.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <optional>

#include "main_window_places.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

// A window of the viewer other than its main window: the failure box.
std::optional<Window> otherWindow(const ViewerRun& viewer)
{
    for (Window window : clientWindows(viewer.display())) {
        if (window != viewer.mainWindow() && windowPid(viewer.display(), window) == viewer.pid() &&
            isViewable(viewer.display(), window))
            return window;
    }
    return std::nullopt;
}

TEST(VanishedFolder, ADoubleClickOnItsParentLeavesItAndTheBoxStillComes)
{
    VirtualDesktop desktop;
    test::TempFolder tree;
    const std::string gone = tree.makeFolder("gone");
    ViewerRun viewer(desktop, gone);
    const MainWindowLayout& at = viewer.layout();

    // "/" and an entry for each folder down to "gone", the current one; nothing below it.
    int entries = 1;
    for (const auto& part : std::filesystem::canonical(gone).relative_path())
        entries += part.empty() ? 0 : 1;
    const int top = viewer.screenY(folderListTop(at.clientHeight)) + kListBorder;
    const int left = viewer.screenX(kListLeft) + kListBorder;
    const int width = kListWidth - 2 * kListBorder - 16;  // clear of a scroll bar
    auto rowY = [&](int row) { return top + row * kFolderItemHeight; };
    // The row that held "gone" looks like an empty row once the list stands on the parent.
    auto rowEmpty = [&](int row) {
        const ScreenShot shot(desktop.display(), {left, rowY(row), width, kFolderItemHeight});
        const ScreenShot blank(desktop.display(), {left, rowY(entries + 3), width, kFolderItemHeight});
        for (int y = 0; y < kFolderItemHeight; ++y)
            for (int x = 0; x < width; ++x)
                if (!(shot.at(left + x, rowY(row) + y) == blank.at(left + x, rowY(entries + 3) + y)))
                    return false;
        return true;
    };
    ASSERT_FALSE(rowEmpty(entries - 1)) << "no entry for the current folder where expected";

    std::filesystem::remove(gone);
    viewer.input().doubleClick(left + 40, rowY(entries - 2) + kFolderItemHeight / 2);

    EXPECT_TRUE(waitUntil([&] { return otherWindow(viewer).has_value(); })) << "no failure box for the vanished folder";
    EXPECT_TRUE(waitUntil([&] { return rowEmpty(entries - 1); })) << "the double click did not open the parent";
    viewer.input().keys({XK_Return});
    EXPECT_TRUE(waitUntil([&] { return !otherWindow(viewer).has_value(); })) << "the failure box did not close";
    EXPECT_TRUE(rowEmpty(entries - 1));
}

}  // namespace
}  // namespace vizorel::e2e
