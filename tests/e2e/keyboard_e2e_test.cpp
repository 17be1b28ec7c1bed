// The viewer from the keyboard alone, with real key presses: started on a picture as a file
// manager starts it, the arrow keys step through the folder; Ctrl with the arrow and page keys
// scrolls a picture larger than its area; F10 and Alt lead into the menus.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <optional>
#include <string>

#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

constexpr Rgb kRed{200, 40, 40};
constexpr Rgb kGreen{40, 170, 60};
constexpr Rgb kBlue{40, 40, 160};

TEST(Keyboard, StartedOnAPictureDownShowsTheNextOne)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    writeJpeg(folder.file("a.jpg"), 40, 30, kRed);
    writeJpeg(folder.file("b.jpg"), 44, 30, kGreen);
    writeJpeg(folder.file("c.jpg"), 48, 30, kBlue);
    ViewerRun viewer(desktop, folder.path(), "C.UTF-8", {"a.jpg"});
    ASSERT_TRUE(viewer.waitForPicture(kRed, 40, 30));

    viewer.input().keys({XK_Down});
    EXPECT_TRUE(viewer.waitForPicture(kGreen, 44, 30)) << "Down did not reach the file list";
    viewer.input().keys({XK_End});
    EXPECT_TRUE(viewer.waitForPicture(kBlue, 48, 30));
}

TEST(Keyboard, CtrlWithTheArrowAndPageKeysScrollsALargePicture)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    // Its first ten rows red, the rest green: the area's top shows how far it is scrolled.
    writeBitmap(folder.file("tall.bmp"), 1400, 3000, kRed, 10, kGreen);
    // Started without it, so that the window's parts are found beside the initial picture.
    ViewerRun viewer(desktop, folder.path());
    viewer.input().keys({XK_Tab});
    viewer.input().keys({XK_Home});
    ASSERT_TRUE(viewer.waitForPicture(kRed));

    viewer.input().keys({XK_Control_L, XK_Down});
    EXPECT_TRUE(viewer.waitForPicture(kGreen)) << "Ctrl+Down did not scroll the picture";
    viewer.input().keys({XK_Control_L, XK_Up});
    EXPECT_TRUE(viewer.waitForPicture(kRed)) << "Ctrl+Up did not scroll back";
    viewer.input().keys({XK_Control_L, XK_Next});
    EXPECT_TRUE(viewer.waitForPicture(kGreen)) << "Ctrl+Page Down did not scroll the picture";
    viewer.input().keys({XK_Control_L, XK_Prior});
    EXPECT_TRUE(viewer.waitForPicture(kRed)) << "Ctrl+Page Up did not scroll back";
}

TEST(Keyboard, F10ThenEnterChoosesTheFirstMenusItemAndEndsTheProgram)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    ViewerRun viewer(desktop, folder.path());
    viewer.input().keys({XK_F10});
    viewer.input().keys({XK_Return});
    EXPECT_EQ(viewer.waitForExit(), std::optional<int>(0)) << "F10 and Enter did not choose \"Ukončiť\"";
}

TEST(Keyboard, AltAloneThenTheArrowsOpenTheAboutWindow)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    ViewerRun viewer(desktop, folder.path());
    // The menu bar's left end, where "Súbor" stands.
    const Rect& window = viewer.layout().window;
    const Rect firstMenu{window.x, window.y, 50, viewer.layout().clientY - window.y};
    const ScreenShot before(desktop.display(), firstMenu);
    viewer.input().keys({XK_Alt_L});
    EXPECT_TRUE(waitUntil([&] { return !(ScreenShot(desktop.display(), firstMenu) == before); }))
        << "Alt alone did not show the active menu";
    viewer.input().keys({XK_Right});  // "Pomoc"
    viewer.input().keys({XK_Down});   // opens it, "O programe" highlighted
    viewer.input().keys({XK_Return});
    EXPECT_TRUE(waitUntil([&] { return findClient(desktop.display(), viewer.pid(), kAboutTitle).has_value(); }))
        << "the About window did not appear";
}

// Fusion's highlight, the colour the drive selector's text stands on while it has the focus.
constexpr Rgb kHighlight{0x30, 0x8c, 0xc6};

TEST(Keyboard, TabFramesTheFileListTwoPixelsDeepInTheHighlight)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    ViewerRun viewer(desktop, folder.path());
    // The file list's left edge, at 8 in the client area, below its first rows.
    const int y = viewer.screenY(392 + 60);
    auto edge = [&](int depth) { return pixelAt(desktop.display(), viewer.screenX(8 + depth), y); };
    EXPECT_FALSE(near(edge(0), kHighlight, 6) || near(edge(1), kHighlight, 6)) << "framed before it has the focus";
    viewer.input().keys({XK_Tab});
    EXPECT_TRUE(waitUntil([&] { return near(edge(0), kHighlight, 6) && near(edge(1), kHighlight, 6); }))
        << "the focused file list's frame is " << edge(0) << " and " << edge(1);
}

TEST(Keyboard, EscapeClosesTheAboutWindow)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    ViewerRun viewer(desktop, folder.path());
    viewer.chooseMenuItem(1);  // "Pomoc", "O programe"
    std::optional<Window> about;
    ASSERT_TRUE(waitUntil([&] {
        return (about = findClient(desktop.display(), viewer.pid(), kAboutTitle)).has_value() &&
               activeWindow(desktop.display()) == *about;
    })) << "the About window did not become active";
    viewer.input().keys({XK_Escape});
    EXPECT_TRUE(waitUntil([&] { return !isViewable(desktop.display(), *about); })) << "Escape left the About window open";
}

}  // namespace
}  // namespace vizorel::e2e
