// Opening a subfolder in the folder list and showing one of its pictures, with real clicks: the
// file list follows the opening at once.

#include <gtest/gtest.h>

#include <filesystem>

#include "main_window_places.h"
#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

// "/" and one entry for each folder down to this one.
int ancestorEntries(const std::string& folder)
{
    int entries = 1;
    for (const auto& part : std::filesystem::canonical(folder).relative_path())
        entries += part.empty() ? 0 : 1;
    return entries;
}

TEST(FolderList, OpeningASubfolderThenClickingAFileShowsItsPicture)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    const Rgb outside{200, 40, 40};
    const Rgb inside{40, 170, 60};
    writeJpeg(folder.file("outer.jpg"), 40, 30, outside);
    folder.makeFolder("pictures");
    writeBitmap(folder.file("pictures/inner.bmp"), 50, 40, inside);
    writeJpeg(folder.file("pictures/more.jpg"), 30, 30, {40, 40, 160});

    // The folder list sorts in the user's locale: a Slovak user's.
    ViewerRun viewer(desktop, folder.path(), "sk_SK.UTF-8");
    const MainWindowLayout& at = viewer.layout();
    const int folderTop = folderListTop(at.clientHeight);
    const int subfolderY = folderTop + kListBorder + kFolderItemHeight * ancestorEntries(folder.path()) + kFolderItemHeight / 2;
    const int itemX = kListLeft + 40;
    const Rect folderList{viewer.screenX(kListLeft), viewer.screenY(folderTop), kListWidth, kFolderListHeight};
    const Rect fileList{viewer.screenX(kListLeft), viewer.screenY(kFileListTop), kListWidth, 100};

    const ScreenShot foldersBefore(desktop.display(), folderList);
    const ScreenShot filesBefore(desktop.display(), fileList);
    viewer.doubleClickClient(itemX, subfolderY);
    EXPECT_TRUE(waitUntil([&] { return !(ScreenShot(desktop.display(), folderList) == foldersBefore); }))
        << "the folder list did not change after the double click";
    EXPECT_TRUE(waitUntil([&] { return !(ScreenShot(desktop.display(), fileList) == filesBefore); }))
        << "the file list did not follow the opened folder";

    viewer.clickClient(itemX, kFileListTop + kListBorder + kFileItemHeight / 2);
    EXPECT_TRUE(viewer.waitForPicture(inside, 50, 40))
        << "expected inner.bmp from the subfolder, the picture area shows " << viewer.pictureColour(1, 1);
}

}  // namespace
}  // namespace vizorel::e2e
