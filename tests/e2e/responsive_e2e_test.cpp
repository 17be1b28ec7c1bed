// A file that takes long to decode: a 700-byte greyscale JPEG whose header claims 30000 x 30000
// pixels. The window goes on answering while it decodes, and the next picture shows at once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "pictures.h"
#include "support/temp_folder.h"
#include "viewer_run.h"
#include "virtual_desktop.h"
#include "wait_until.h"

namespace vizorel::e2e {
namespace {

constexpr int kButtonTop = 2;
constexpr int kNextLeft = 207;
constexpr Rgb kGrey{200, 200, 200};
constexpr Rgb kRed{200, 40, 40};

// 16 x 16 of grey by cjpeg, then its frame's size patched: libjpeg decodes every claimed row.
void writeSlowJpeg(const std::string& path)
{
    writeJpeg(path, 16, 16, kGrey);
    const std::string colour = path + ".colour.jpg";
    std::filesystem::rename(path, colour);
    Launch launch;
    launch.argv = {"/bin/sh", "-c", "djpeg -pnm '" + colour + "' | cjpeg -grayscale -baseline -outfile '" + path + "'"};
    launch.env = {"PATH=/usr/bin:/bin"};
    ChildProcess convert(launch);
    ASSERT_EQ(convert.waitForExit(std::chrono::seconds(30)), 0);
    std::filesystem::remove(colour);
    std::vector<unsigned char> bytes = test::readFile(path);
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = bytes[i + 7] = 30000 >> 8;
            bytes[i + 6] = bytes[i + 8] = 30000 & 0xFF;
            test::writeFile(path, bytes);
            return;
        }
    }
    FAIL() << "no baseline frame in " << path;
}

TEST(Responsive, TheNextPictureShowsWhileALongDecodeRuns)
{
    VirtualDesktop desktop;
    test::TempFolder folder;
    writeSlowJpeg(folder.file("a.jpg"));
    writeJpeg(folder.file("b.jpg"), 40, 30, kRed);
    ViewerRun viewer(desktop, folder.path());

    // The whole decode of a.jpg takes seconds: a window that waited for it would show its rows,
    // and then b.jpg, only after that.
    constexpr std::chrono::seconds kSoon{5};
    viewer.clickClient(kNextLeft + 11, kButtonTop + 11);
    ASSERT_TRUE(waitUntil([&] { return near(viewer.pictureColour(3, 3), kGrey, 12); }, kSoon))
        << "the first rows of a.jpg did not show; the picture area shows " << viewer.pictureColour(3, 3);
    viewer.clickClient(kNextLeft + 11, kButtonTop + 11);
    EXPECT_TRUE(waitUntil([&] { return near(viewer.pictureColour(3, 3), kRed, 12); }, kSoon))
        << "b.jpg did not show while a.jpg decoded; the picture area shows " << viewer.pictureColour(3, 3);
    EXPECT_TRUE(viewer.waitForPicture(kRed, 40, 30));
}

}  // namespace
}  // namespace vizorel::e2e
