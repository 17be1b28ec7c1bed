// What a person reads off the screen: the contrast of the About window's grey text and of the
// scroll-bar handles, measured from the screen's pixels; the keyboard focus on the drive selector
// seen at a glance; the failure box kept with the main window.

#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

double luminance(Rgb c)
{
    auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The contrast ratio of the web's accessibility guidelines, 1 to 21.
double contrast(Rgb a, Rgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb darkest(const ScreenShot& shot)
{
    const Rect& r = shot.area();
    Rgb found{255, 255, 255};
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (luminance(shot.at(x, y)) < luminance(found))
                found = shot.at(x, y);
    return found;
}

int differingPixels(const ScreenShot& a, const ScreenShot& b)
{
    const Rect& r = a.area();
    int count = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            count += a.at(x, y) == b.at(x, y) ? 0 : 1;
    return count;
}

// Along a vertical scroll bar's middle column, from below its up arrow to above its down arrow:
// the handle's colour (its middle) and the groove's (the far end), with the handle at the top.
std::pair<Rgb, Rgb> handleAndGroove(Display* display, int column, int top, int bottom)
{
    const ScreenShot bar(display, {column, top, 1, bottom - top});
    return {bar.at(column, top + 25), bar.at(column, bottom - 25)};
}

class Readability : public ::testing::Test {
protected:
    VirtualDesktop desktop;
    test::TempFolder folder;
};

TEST_F(Readability, AboutTextReadsAtLeastFourAndAHalfToOne)
{
    ViewerRun viewer(desktop, folder.path());
    viewer.chooseMenuItem(1);  // "Pomoc", "O programe"
    std::optional<Window> about;
    ASSERT_TRUE(waitUntil([&] { return (about = findClient(desktop.display(), viewer.pid(), kAboutTitle)).has_value(); }));
    // Memo1 at 8, 8, 185 x 65, inside its 2-pixel border.
    Rgb background, text;
    const bool painted = waitUntil([&] {
        const Rect window = clientGeometry(desktop.display(), *about);
        const ScreenShot memo(desktop.display(), {window.x + 10, window.y + 10, 181, 61});
        background = memo.at(window.x + 11, window.y + 11);
        text = darkest(memo);
        return background == Rgb{255, 255, 255} && luminance(text) < 0.9;
    });
    ASSERT_TRUE(painted) << "the memo's white and its text not found; background " << background;
    EXPECT_GE(contrast(text, background), 4.5) << "text " << text << " on " << background;
}

TEST_F(Readability, FocusedDriveSelectorDiffersAtAGlanceFromAnUnfocusedOne)
{
    ViewerRun viewer(desktop, folder.path());
    const Rect selector{viewer.screenX(8), viewer.screenY(32), 145, 19};
    // The focus is on the drive selector from start-up, without a key pressed.
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.display()) == viewer.mainWindow(); }));
    const ScreenShot focused(desktop.display(), selector);
    viewer.input().keys({XK_Tab});  // on to the file list
    ASSERT_TRUE(waitUntil([&] { return differingPixels(focused, ScreenShot(desktop.display(), selector)) > 0; }))
        << "the drive selector looks the same with and without the focus";
    const ScreenShot unfocused(desktop.display(), selector);
    // A tenth of its face, not a dotted line: seen at a glance.
    EXPECT_GT(differingPixels(focused, unfocused), selector.width * selector.height / 10);
}

TEST_F(Readability, ScrollBarHandlesStandOutThreeToOneInThePictureAreaAndTheFileList)
{
    // A picture larger than the picture area, and more files than the file list shows.
    writeBitmap(folder.file("a.bmp"), 1200, 900, Rgb{250, 250, 250});
    for (int i = 0; i < 40; ++i)
        writeBitmap(folder.file("file" + std::to_string(10 + i) + ".bmp"), 4, 4, Rgb{0, 0, 200});
    ViewerRun viewer(desktop, folder.path());
    viewer.clickClient(40, 392 + 2 + 6);  // the first file: the large picture
    ASSERT_TRUE(viewer.waitForPicture(Rgb{250, 250, 250}, 2));

    struct Bar {
        const char* where;
        int column, top, bottom;  // client coordinates of the bar's middle column and its ends
    };
    const int listBottom = viewer.layout().clientHeight - 5 - 2;
    for (const Bar& bar : {Bar{"picture area", 160 + 849 - 2 - 8, 32 + 2 + 16, 32 + 665 - 2 - 16 - 16},
                           Bar{"file list", 8 + 145 - 1 - 8, 392 + 1 + 16, listBottom - 16}}) {
        SCOPED_TRACE(bar.where);
        std::pair<Rgb, Rgb> colours;
        waitUntil([&] {
            colours = handleAndGroove(desktop.display(), viewer.screenX(bar.column), viewer.screenY(bar.top), viewer.screenY(bar.bottom));
            return contrast(colours.first, colours.second) >= 3.0;
        }, std::chrono::seconds(3));
        EXPECT_GE(contrast(colours.first, colours.second), 3.0) << "handle " << colours.first << ", groove " << colours.second;
    }
}

TEST_F(Readability, FailureBoxBelongsToTheMainWindow)
{
    folder.write("broken.bmp", std::string("not a bitmap"));
    ViewerRun viewer(desktop, folder.path());
    viewer.clickClient(40, 392 + 2 + 6);
    std::optional<Window> box;
    ASSERT_TRUE(waitUntil([&] {
        for (Window window : clientWindows(desktop.display()))
            if (window != viewer.mainWindow() && windowPid(desktop.display(), window) == viewer.pid() && isViewable(desktop.display(), window))
                box = window;
        return box.has_value();
    })) << "no failure box appeared";
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(desktop.display(), *box, &owner));
    EXPECT_EQ(owner, viewer.mainWindow());
}

}  // namespace
}  // namespace vizorel::e2e
