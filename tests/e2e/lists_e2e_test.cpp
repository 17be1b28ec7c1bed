// The lists in a real window: a maximised window shows the whole file list from its first entry,
// and the file list follows the folder list's openings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_places.h"
#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"
#include "x_windows.h"

namespace vizorel::e2e {
namespace {

constexpr int kPictureSide = 30;

// Picture i of the folder, named so that the file list holds them in that order.
Rgb colourOf(int i)
{
    return {15 * i, 100, 220 - 10 * i};
}

std::string nameOf(int i)
{
    return "p" + std::to_string(10 + i) + ".bmp";
}

// Clicks file list row `row` and waits for that picture.
::testing::AssertionResult clickShows(ViewerRun& viewer, int row)
{
    viewer.clickClient(kListLeft + 40, kFileListTop + kListBorder + kFileItemHeight * row + kFileItemHeight / 2);
    if (viewer.waitForPicture(colourOf(row), kPictureSide, kPictureSide))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a click on row " << row << " shows " << viewer.pictureColour(1, 1)
                                         << ", not " << nameOf(row) << " " << colourOf(row);
}

TEST(Lists, AMaximisedWindowShowsTheFileListFromItsFirstEntry)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    constexpr int kFiles = 17;
    for (int i = 0; i < kFiles; ++i)
        writeBitmap(folder.file(nameOf(i)), kPictureSide, kPictureSide, colourOf(i));
    ViewerRun viewer(desktop, folder.path());
    const int designedHeight = viewer.layout().clientHeight;

    requestMaximize(desktop.display(), viewer.mainWindow());
    ASSERT_TRUE(waitUntil([&] { return viewer.relocate() && viewer.layout().clientHeight > designedHeight + 100; }))
        << "the window was not maximised";
    // The first and the last entry both stand where the file list's rows begin and end.
    EXPECT_TRUE(clickShows(viewer, 0));
    EXPECT_TRUE(clickShows(viewer, kFiles - 1));
    EXPECT_TRUE(clickShows(viewer, 1));

    requestMaximize(desktop.display(), viewer.mainWindow(), false);
    ASSERT_TRUE(waitUntil([&] { return viewer.relocate() && viewer.layout().clientHeight == designedHeight; }))
        << "the window was not restored";
    EXPECT_TRUE(clickShows(viewer, 0));
}

}  // namespace
}  // namespace vizorel::e2e
