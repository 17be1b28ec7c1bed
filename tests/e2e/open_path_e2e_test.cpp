// The viewer started with a path, as a file manager starts it: a picture shown and selected in its
// folder, a folder listed, a missing path reported; Qt's own options change nothing.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

// The file list's designed place in the client area.
constexpr int kListLeft = 8;
constexpr int kListWidth = 145;
constexpr int kFileListTop = 392;
constexpr int kFileItemHeight = 13;
constexpr int kListBorder = 2;

constexpr Rgb kRed{200, 40, 40};
constexpr Rgb kGreen{40, 170, 60};
constexpr Rgb kBlue{40, 40, 160};

int rowY(int row)
{
    return kFileListTop + kListBorder + kFileItemHeight * row + kFileItemHeight / 2;
}

// The colour of a file list row right of any name: the list's base, or the selection's highlight.
Rgb rowBackground(const ViewerRun& viewer, int row)
{
    return pixelAt(viewer.display(), viewer.screenX(kListLeft + kListWidth - 24), viewer.screenY(rowY(row)));
}

// Whether the row shows a name: dark text pixels along its middle.
bool rowHasText(const ViewerRun& viewer, int row)
{
    const Rect stripe{viewer.screenX(kListLeft + kListBorder + 1), viewer.screenY(rowY(row) - 3), 60, 6};
    const ScreenShot shot(viewer.display(), stripe);
    for (int y = stripe.y; y < stripe.y + stripe.height; ++y) {
        for (int x = stripe.x; x < stripe.x + stripe.width; ++x) {
            const Rgb c = shot.at(x, y);
            if (c.r + c.g + c.b < 3 * 110)
                return true;
        }
    }
    return false;
}

// Another viewable top-level window of the viewer's: the failure box (titled by the executable's name).
std::optional<Window> failureBox(const ViewerRun& viewer)
{
    for (Window window : clientWindows(viewer.display())) {
        if (window != viewer.mainWindow() && windowPid(viewer.display(), window) == viewer.pid() &&
            isViewable(viewer.display(), window))
            return window;
    }
    return std::nullopt;
}

// The first dark pixel of the area, row by row: where text begins.
std::optional<std::pair<int, int>> firstText(Display* display, Rect area)
{
    const ScreenShot shot(display, area);
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Rgb c = shot.at(x, y);
            if (c.r + c.g + c.b < 3 * 110)
                return std::pair{x, y};
        }
    }
    return std::nullopt;
}

// A selection's text, asked of its owner as any program asks.
std::optional<std::string> selectionText(Display* display, const char* selection)
{
    const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "VIZOREL_E2E_CLIPBOARD", False);
    XConvertSelection(display, XInternAtom(display, selection, False), XInternAtom(display, "UTF8_STRING", False),
                      property, requestor, CurrentTime);
    XFlush(display);
    XEvent event{};
    std::optional<std::string> text;
    if (waitUntil([&] { return XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event); }) &&
        event.xselection.property != 0) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, requestor, property, 0, 1 << 16, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success && data) {
            text = std::string(reinterpret_cast<const char*>(data), items);
            XFree(data);
        }
    }
    XDestroyWindow(display, requestor);
    return text;
}

class OpenPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        pictures = folder.makeFolder("pictures");
        writeJpeg(folder.file("pictures/a.jpg"), 40, 30, kRed);
        writeBitmap(folder.file("pictures/b.bmp"), 52, 36, kGreen);
        writeJpeg(folder.file("pictures/c.jpg"), 44, 44, kBlue);
        writeJpeg(folder.file("outside.jpg"), 30, 30, kRed);
    }

    VirtualDesktop desktop;
    test::TempFolder folder;
    std::string pictures;
};

TEST_F(OpenPath, AFilePathShowsThePictureSelectedInItsFolder)
{
    // Relative to the folder it is started from, as a shell passes it.
    ViewerRun viewer(desktop, folder.path(), "C.UTF-8", {"pictures/b.bmp"});
    EXPECT_TRUE(viewer.waitForPicture(kGreen, 52, 36))
        << "expected b.bmp, the picture area shows " << viewer.pictureColour(1, 1);
    // a.jpg, b.bmp, c.jpg: the second row stands out from the rows around it.
    EXPECT_TRUE(waitUntil([&] { return !near(rowBackground(viewer, 1), rowBackground(viewer, 0), 10); }))
        << "row 1 " << rowBackground(viewer, 1) << ", row 0 " << rowBackground(viewer, 0);
    EXPECT_TRUE(near(rowBackground(viewer, 0), rowBackground(viewer, 2), 3));
    EXPECT_FALSE(failureBox(viewer));
}

TEST_F(OpenPath, AJpegPathShowsThePhotoWithTheKeysInTheFileList)
{
    ViewerRun viewer(desktop, folder.path(), "C.UTF-8", {"pictures/a.jpg"});
    EXPECT_TRUE(viewer.waitForPicture(kRed, 40, 30))
        << "expected a.jpg, the picture area shows " << viewer.pictureColour(1, 1);
    EXPECT_TRUE(waitUntil([&] { return !near(rowBackground(viewer, 0), rowBackground(viewer, 1), 10); }))
        << "row 0 " << rowBackground(viewer, 0) << ", row 1 " << rowBackground(viewer, 1);
    viewer.input().keys({XK_Down});
    EXPECT_TRUE(viewer.waitForPicture(kGreen, 52, 36))
        << "Down in the file list: expected b.bmp, the picture area shows " << viewer.pictureColour(1, 1);
    EXPECT_FALSE(failureBox(viewer));
}

TEST_F(OpenPath, ABrokenPhotoIsReportedOnceTheWindowIsUp)
{
    // Its header reads, its scan names a Huffman table the file never defines: the decode fails.
    std::vector<unsigned char> bytes = test::readFile(folder.file("pictures/a.jpg"));
    const unsigned char startOfScan[] = {0xFF, 0xDA};
    const auto scan = std::search(bytes.begin(), bytes.end(), std::begin(startOfScan), std::end(startOfScan));
    ASSERT_GE(bytes.end() - scan, 7);
    scan[6] = 0x22;
    test::writeFile(folder.file("pictures/broken.jpg"), bytes);

    ViewerRun viewer(desktop, folder.path(), "C.UTF-8", {"pictures/broken.jpg"});
    EXPECT_TRUE(waitUntil([&] { return failureBox(viewer).has_value(); })) << "no failure box";
    EXPECT_TRUE(isViewable(viewer.display(), viewer.mainWindow()));
    // a.jpg, b.bmp, broken.jpg, c.jpg: the load succeeded, so its entry is selected.
    EXPECT_TRUE(waitUntil([&] { return !near(rowBackground(viewer, 2), rowBackground(viewer, 1), 10); }))
        << "row 2 " << rowBackground(viewer, 2) << ", row 1 " << rowBackground(viewer, 1);
}

TEST_F(OpenPath, AFolderPathListsThatFolder)
{
    ViewerRun viewer(desktop, folder.path(), "C.UTF-8", {pictures});
    EXPECT_TRUE(waitUntil([&] { return rowHasText(viewer, 0) && rowHasText(viewer, 2); })) << "three names";
    EXPECT_FALSE(rowHasText(viewer, 3));
    EXPECT_TRUE(near(rowBackground(viewer, 0), rowBackground(viewer, 1), 3)) << "nothing is selected";
    viewer.clickClient(kListLeft + 40, rowY(2));
    EXPECT_TRUE(viewer.waitForPicture(kBlue, 44, 44))
        << "expected c.jpg of that folder, the picture area shows " << viewer.pictureColour(1, 1);
}

TEST_F(OpenPath, AMissingPathIsReportedAndTheViewerStartsInTheCurrentFolder)
{
    ViewerRun viewer(desktop, pictures, "C.UTF-8", {"missing.jpg"});
    std::optional<Window> box;
    ASSERT_TRUE(waitUntil([&] { return (box = failureBox(viewer)).has_value(); })) << "no failure box";
    // Three clicks on the message select its paragraph, which X offers as the primary selection.
    // The clicks count as three only when they come quickly enough: on a loaded machine, again.
    // The box is found again at each attempt: a window manager busy on a loaded machine may still
    // move it after it first appears.
    const auto findWord = [&] {
        const Rect at = clientGeometry(viewer.display(), *box);
        return firstText(viewer.display(), {at.x + 50, at.y + 4, at.width - 60, 40});
    };
    std::optional<std::pair<int, int>> found;
    ASSERT_TRUE(waitUntil([&] { return (found = findWord()).has_value(); })) << "no text in the box";
    std::pair<int, int> word = *found;
    const std::string expected = "Cannot open file \"" + pictures + "/missing.jpg\". No such file or directory.";
    std::optional<std::string> text;
    for (int attempt = 0; attempt < 5 && text != expected; ++attempt) {
        if (const auto again = findWord())
            word = *again;
        viewer.input().doubleClick(word.first + 2, word.second + 2);
        viewer.input().click(word.first + 2, word.second + 2);
        waitUntil([&] { return (text = selectionText(viewer.display(), "PRIMARY")) == expected; }, std::chrono::seconds(3));
    }
    EXPECT_EQ(text.value_or("(nothing)"), expected) << "what the box says";

    viewer.input().keys({XK_Return});
    EXPECT_TRUE(waitUntil([&] { return !failureBox(viewer); })) << "the box stays after Enter";
    viewer.clickClient(kListLeft + 40, rowY(0));
    EXPECT_TRUE(viewer.waitForPicture(kRed, 40, 30))
        << "expected a.jpg of the current folder, the picture area shows " << viewer.pictureColour(1, 1);
}

TEST_F(OpenPath, QtOptionsChangeNothing)
{
    // A mirrored layout puts the scroll box on the left edge's other side, where it is not found,
    // and another title hides the main window from the search.
    ViewerRun viewer(desktop, pictures, "C.UTF-8", {"-reverse", "-qwindowtitle", "Foo"});
    EXPECT_EQ(windowTitle(viewer.display(), viewer.mainWindow()), kMainTitle);
    EXPECT_LT(viewer.layout().pictureX - viewer.layout().window.x, viewer.layout().window.width / 2);
    EXPECT_TRUE(waitUntil([&] { return failureBox(viewer).has_value(); }))
        << "\"Foo\" is taken as the path and reported missing";
    EXPECT_TRUE(rowHasText(viewer, 0)) << "the current folder is listed";
}

}  // namespace
}  // namespace vizorel::e2e
