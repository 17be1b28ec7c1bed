// Stepping through a folder of pictures with real clicks on the toolbar and real wheel turns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_input.h"
#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"

namespace vizorel::e2e {
namespace {

// Toolbar buttons, 23 x 22 at top 2 of the toolbar along the client area's top.
constexpr int kButtonTop = 2;
// The two buttons touch: 207 plus the width of 23 gives 230.
constexpr int kNextLeft = 207;
constexpr int kLastLeft = 230;

// Colour and size identify a picture on the screen. The name picks the encoder in SetUp() and is
// quoted when a check fails.
struct Shown {
    std::string name;
    Rgb colour;
    int width;
    int height;
};

// In the file list's order; JPEGs and bitmaps mixed, each of its own size.
const std::vector<Shown> kPictures = {
    {"a.jpg", {200, 40, 40}, 40, 30},
    {"b.bmp", {40, 170, 60}, 52, 36},
    {"c.jpg", {120, 40, 160}, 44, 44},
    {"d.bmp", {230, 150, 30}, 60, 24},
};

// Fills the folder before the test body constructs its ViewerRun, so the pictures are already
// there when the viewer starts. The viewer is a local of the test body and is therefore gone
// before the desktop and the folder are destroyed.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const Shown& picture : kPictures) {
            if (picture.name.ends_with(".jpg"))
                writeJpeg(folder.file(picture.name), picture.width, picture.height, picture.colour);
            else
                writeBitmap(folder.file(picture.name), picture.width, picture.height, picture.colour);
        }
    }

    // Waits rather than looking once, since the viewer draws some time after the input arrives. On
    // failure the pixel at (1, 1) tells which picture stands there instead.
    static ::testing::AssertionResult shows(const ViewerRun& viewer, const Shown& picture)
    {
        if (viewer.waitForPicture(picture.colour, picture.width, picture.height))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected " << picture.name << " (" << picture.colour << ") but the "
                                             << "picture area shows " << viewer.pictureColour(1, 1);
    }

    static void clickButton(ViewerRun& viewer, int left)
    {
        // Half of 23 x 22 is about 11 each way, so the next button is clicked at client point
        // (218, 13).
        viewer.clickClient(left + 11, kButtonTop + 11);
    }

    VirtualDesktop desktop;
    test::TempFolder folder;
};

TEST_F(Navigation, ButtonsAndWheelStepThroughTheFolder)
{
    ViewerRun viewer(desktop, folder.path());
    const MainWindowLayout& at = viewer.layout();
    // Screen coordinates, unlike those given to clickClient(). The largest picture sides are 60
    // and 44, well short of 300.
    const int overPictureX = at.pictureX + 300;  // inside the picture area, clear of any picture here
    const int overPictureY = at.pictureY + 300;

    // Nothing has been shown yet, so the first step lands on entry 0, not on entry 1.
    clickButton(viewer, kNextLeft);
    EXPECT_TRUE(shows(viewer, kPictures[0])) << "next from start-up";
    clickButton(viewer, kNextLeft);
    EXPECT_TRUE(shows(viewer, kPictures[1])) << "next";
    viewer.input().wheel(overPictureX, overPictureY, kWheelToward);
    EXPECT_TRUE(shows(viewer, kPictures[2])) << "wheel toward the user";
    clickButton(viewer, kLastLeft);
    EXPECT_TRUE(shows(viewer, kPictures[3])) << "last";
    viewer.input().wheel(overPictureX, overPictureY, kWheelAway);
    EXPECT_TRUE(shows(viewer, kPictures[2])) << "wheel away from the user";
    viewer.input().wheel(overPictureX, overPictureY, kWheelAway);
    EXPECT_TRUE(shows(viewer, kPictures[1])) << "wheel away again";
}

// The button must also set the place the wheel counts from: after entry 3, one notch away gives
// entry 2.
TEST_F(Navigation, LastRightAfterStartUpThenTheWheelStepsBack)
{
    ViewerRun viewer(desktop, folder.path());
    clickButton(viewer, kLastLeft);
    EXPECT_TRUE(shows(viewer, kPictures[3])) << "last from start-up";
    viewer.input().wheel(viewer.layout().pictureX + 300, viewer.layout().pictureY + 300, kWheelAway);
    EXPECT_TRUE(shows(viewer, kPictures[2])) << "wheel away from the user";
}

}  // namespace
}  // namespace vizorel::e2e
