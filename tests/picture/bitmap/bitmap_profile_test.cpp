// Bitmaps of the fifth header version with a colour profile: an embedded one converts the colours
// drawn, a linked one names a file that is never opened, a broken one converts nothing.

#include "picture/bitmap/bitmap_test_support.h"
#include "picture/colour_target.h"
#include "picture/colour_test_profiles.h"
#include "support/temp_folder.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <fstream>

namespace vizorel::test {
namespace {

// Builds small fifth-version bitmaps around an Adobe RGB profile and checks which colours reach a
// QImage when they are drawn. The expected image comes either from the stored colours alone or
// from LittleCMS converting them. v5Bitmap assembles the file and patches its profile fields,
// stored reads the colours back, and drawn sends the same file through the drawing path. The last
// test also sets the screen profile, which is shared state, and clears it again after drawing.
Bytes adobeRgbBytes()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    // All three channels share this one curve, so it is freed once; the profile keeps its own
    // copy.
    cmsFreeToneCurve(gamma);
    return saved(profile.get());
}

constexpr std::uint32_t embedded = 0x4D424544;  // 'MBED'
constexpr std::uint32_t linked = 0x4C494E4B;    // 'LINK'
constexpr int width = 5;
constexpr int height = 3;

// A 5 x 3 24-bit bitmap of the fifth version whose colour space is `space`, with `data` after the
// pixels at the offset the header gives; `declared` overrides the size the header states.
Bytes v5Bitmap(std::uint32_t space, const Bytes& data, std::int64_t declared = -1)
{
    BitmapFields f;
    f.headerSize = 124;
    f.width = width;
    f.height = height;
    for (int y = 0; y < height; ++y) {
        // Bytes go blue, green, red. Blue rises by 40 and red falls by 30 per column, and green
        // rises by 50 per row, so all 15 pixels differ and a misplaced one shows.
        for (int x = 0; x < width; ++x)
            f.pixels.insert(f.pixels.end(), {std::uint8_t(40 * x), std::uint8_t(90 + 50 * y), std::uint8_t(200 - 30 * x)});
        // 5 pixels take 15 bytes, so one more fills the row to 16.
        f.pixels.insert(f.pixels.end(), {0});  // to four bytes
    }
    Bytes file = bitmapFile(f);
    // Overwrites four existing bytes, least significant first, so the file must already reach past
    // `at + 3`.
    const auto put = [&file](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(14 + 56, space);
    // Has to be taken before `data` is appended, while the end of the file is still the place
    // where the profile will start.
    put(14 + 112, static_cast<std::uint32_t>(file.size() - 14));  // from the header's start
    // A negative `declared` means the real size of `data`.
    put(14 + 116, static_cast<std::uint32_t>(declared >= 0 ? declared : static_cast<std::int64_t>(data.size())));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

QImage drawn(const Graphic& constGraphic)
{
    auto& graphic = const_cast<Graphic&>(constGraphic);
    // The target is not filled first, so a pixel the draw leaves out holds arbitrary data.
    QImage target(width, height, QImage::Format_RGB32);
    QPainter painter(&target);
    graphic.draw(painter, {0, 0}, QRect(0, 0, width, height));
    return target;
}

// LittleCMS's transform of the colours the bitmap stores.
QImage converted(const QImage& image, cmsHPROFILE from, cmsHPROFILE to)
{
    // On a little-endian machine an RGB32 pixel lies in memory as blue, green, red and a fourth
    // byte, which is what TYPE_BGRA_8 describes.
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    // The transform skips the fourth byte, so starting from a copy keeps it equal to the source's,
    // and whole images can be compared.
    QImage out = image.copy();
    for (int y = 0; y < out.height(); ++y)
        cmsDoTransform(transform, image.constScanLine(y), out.scanLine(y), static_cast<cmsUInt32Number>(out.width()));
    cmsDeleteTransform(transform);
    return out;
}

QImage stored(const Bytes& file)
{
    const auto graphic = readBytes(file);
    return imageOf(dynamic_cast<const BitmapGraphic&>(*graphic));
}

TEST(BitmapProfile, AnEmbeddedProfileConvertsTheColoursDrawn)
{
    const Bytes adobe = adobeRgbBytes();
    const Bytes file = v5Bitmap(embedded, adobe);
    const Profile from = reopened(adobe);
    const Profile srgb(cmsCreate_sRGBProfile());
    const QImage expected = converted(stored(file), from.get(), srgb.get());
    // Shows that the conversion changes these colours; without this, a draw that ignored the
    // profile could pass the next check.
    EXPECT_NE(expected, stored(file));
    EXPECT_EQ(apart(drawn(*readBytes(file)), expected), 0u);
}

TEST(BitmapProfile, ALinkedProfileIsNeverOpened)
{
    // The path names a real Adobe RGB profile: opened, it would change the colours.
    TempFolder folder;
    const std::string path = folder.file("linked.icc");
    const Bytes adobe = adobeRgbBytes();
    // The temporary stream closes at the end of this statement, so the profile is complete on disk
    // before the bitmap is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(adobe.data()), static_cast<std::streamsize>(adobe.size()));
    Bytes name(path.begin(), path.end());
    // The linked path is stored as a zero-terminated string.
    name.push_back(0);
    const Bytes file = v5Bitmap(linked, name);
    EXPECT_EQ(drawn(*readBytes(file)), stored(file));
}

struct Broken {
    const char* what;
    // A function rather than bytes, so the profile is built when the case runs, not when the list
    // of cases is made.
    std::function<Bytes()> file;
};

class BitmapUnusableProfile : public testing::TestWithParam<Broken> {};

TEST_P(BitmapUnusableProfile, LoadsAndDrawsTheColoursAsStored)
{
    const Bytes file = GetParam().file();
    // Stops here with the failure's message if the file does not load, as the next line needs a
    // graphic.
    ASSERT_EQ(outcomeOf(file), "loads");
    EXPECT_EQ(drawn(*readBytes(file)), stored(file));
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapUnusableProfile, testing::Values(
    Broken{"SizeTheFileDoesNotHold", [] { return v5Bitmap(embedded, adobeRgbBytes(), 1 << 20); }},
    Broken{"SizeOverTheBound", [] { return v5Bitmap(embedded, adobeRgbBytes(), 0x7FFFFFFF); }},
    Broken{"NotAProfile", [] { return v5Bitmap(embedded, Bytes(400, 0x33)); }},
    Broken{"CutShort", [] {
        Bytes adobe = adobeRgbBytes();
        // v5Bitmap then states the halved size, so the file holds all the bytes it declares and
        // only the profile itself is incomplete.
        adobe.resize(adobe.size() / 2);
        return v5Bitmap(embedded, adobe);
    }},
    Broken{"BeforeThePixels", [] {
        Bytes file = v5Bitmap(embedded, adobeRgbBytes());
        file[14 + 112] = 124;  // points into the header
        // Clears the upper three bytes of the little-endian offset, so its value is exactly 124
        // whatever v5Bitmap wrote there.
        file[14 + 113] = file[14 + 114] = file[14 + 115] = 0;
        return file;
    }},
    Broken{"SrgbSpace", [] { return v5Bitmap(0x73524742, adobeRgbBytes()); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(BitmapProfile, AnUntaggedBitmapIsSrgbOnAScreenOfAnotherProfile)
{
    const Bytes adobe = adobeRgbBytes();
    const Bytes file = v5Bitmap(0x73524742, {});  // 'sRGB'
    setScreenProfile(adobe);
    const QImage shown = drawn(*readBytes(file));
    // Cleared as soon as the drawing is done, so later tests do not draw for this screen.
    setScreenProfile({});
    const Profile to = reopened(adobe);
    const Profile srgb(cmsCreate_sRGBProfile());
    EXPECT_EQ(apart(shown, converted(stored(file), srgb.get(), to.get())), 0u);
}

}  // namespace
}  // namespace vizorel::test
