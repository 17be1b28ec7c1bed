// Real wheel turns through the X server: with Alt held, and over pictures taller than the picture
// area, where each notch must show the next picture from its top.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "fake_input.h"
#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"

namespace vizorel::e2e {
namespace {

// The first turn is expected to bring up a.bmp, so the viewer has to start without having stepped
// to a picture. The second turn goes on to b.bmp and the turn away comes back.
TEST(Wheel, StepsWithAltHeld)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    const std::vector<Rgb> colours = {{200, 40, 40}, {40, 170, 60}, {120, 40, 160}};
    // The files are named a.bmp, b.bmp and c.bmp, so their name order is the order of the colours.
    for (std::size_t i = 0; i < colours.size(); ++i)
        writeBitmap(folder.file(std::string(1, static_cast<char>('a' + i)) + ".bmp"), 40, 30, colours[i]);
    ViewerRun viewer(desktop, folder.path());
    // An offset of 300 lies well outside a picture of 40 by 30, so the wheel turns over the empty
    // part of the picture area.
    const int x = viewer.layout().pictureX + 300;
    const int y = viewer.layout().pictureY + 300;

    viewer.input().wheelHolding({XK_Alt_L}, x, y, kWheelToward);
    EXPECT_TRUE(viewer.waitForPicture(colours[0], 40, 30)) << "Alt and a turn toward the user, the picture area shows "
                                                           << viewer.pictureColour(1, 1);
    viewer.input().wheelHolding({XK_Alt_L}, x, y, kWheelToward);
    EXPECT_TRUE(viewer.waitForPicture(colours[1], 40, 30)) << "again, the picture area shows " << viewer.pictureColour(1, 1);
    // Stepping onward by mistake would show the third colour, so the wrong direction cannot pass.
    viewer.input().wheelHolding({XK_Alt_L}, x, y, kWheelAway);
    EXPECT_TRUE(viewer.waitForPicture(colours[0], 40, 30)) << "Alt and a turn away, the picture area shows "
                                                           << viewer.pictureColour(1, 1);
}

TEST(Wheel, EachNotchShowsATallPictureFromItsTop)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    // Taller than the picture area; only the top 40 rows tell the pictures apart.
    constexpr int kWidth = 100;
    // This is more than the 1024 rows of the whole screen, so the picture cannot fit whatever size
    // the window has.
    constexpr int kHeight = 1200;
    // All three pictures share this grey below row 40, so one left scrolled down shows grey at the
    // top-left and fails.
    const Rgb below{128, 128, 128};
    const std::vector<Rgb> tops = {{200, 40, 40}, {40, 170, 60}, {120, 40, 160}};
    for (std::size_t i = 0; i < tops.size(); ++i)
        writeBitmap(folder.file(std::string(1, static_cast<char>('a' + i)) + ".bmp"), kWidth, kHeight, tops[i], 40, below);
    ViewerRun viewer(desktop, folder.path());
    const MainWindowLayout& at = viewer.layout();
    // Beside the picture, then over it.
    const std::pair<int, int> pointer[] = {{at.pictureX + 300, at.pictureY + 300},
                                           {at.pictureX + kWidth / 2, at.pictureY + 300},
                                           {at.pictureX + kWidth / 2, at.pictureY + 300}};
    for (std::size_t i = 0; i < tops.size(); ++i) {
        viewer.input().wheel(pointer[i].first, pointer[i].second, kWheelToward);
        // The overload without a size is used because these pictures are not flat.
        EXPECT_TRUE(viewer.waitForPicture(tops[i])) << "notch " << i + 1 << ": the picture area's top-left shows "
                                                    << viewer.pictureColour(3, 3);
    }
}

}  // namespace
}  // namespace vizorel::e2e
