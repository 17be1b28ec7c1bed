// The matrix-shaper conversion against LittleCMS's own transform: every 8-bit colour, for profile
// pairs of cameras, phones and screens, in every form this processor runs; and rows of every length
// around the vector widths, in place and not, through the viewer's transform.

#include "picture/colour_test_profiles.h"
#include "picture/colour_transform.h"
#include "picture/matrix_shaper.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vizorel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Form = MatrixShaper::Form;

struct CurveFree {
    void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;

Curve gamma(double g)
{
    return Curve(cmsBuildGamma(nullptr, g));
}

// The sRGB and Display P3 curve, and Rec. 709's: IEC 61966-2-1's parametric form.
Curve srgbCurve()
{
    const double p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return Curve(cmsBuildParametricToneCurve(nullptr, 4, p));
}

Curve rec709Curve()
{
    const double p[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
    return Curve(cmsBuildParametricToneCurve(nullptr, 4, p));
}

// A measured curve, as a calibration tool writes it: 1024 samples of a power of 2.3.
Curve tabulatedCurve()
{
    std::vector<cmsUInt16Number> samples(1024);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<cmsUInt16Number>(std::lround(65535 * std::pow(double(i) / 1023, 2.3)));
    return Curve(cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(samples.size()), samples.data()));
}

const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
const cmsCIExyY d50 = {0.3457, 0.3585, 1.0};

Profile rgb(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, const Curve& red, const Curve& green, const Curve& blue)
{
    cmsToneCurve* curves[3] = {red.get(), green.get(), blue.get()};
    const Profile made(cmsCreateRGBProfile(&white, &primaries, curves));
    return reopened(saved(made.get()));
}

Profile srgb()
{
    const Profile made(cmsCreate_sRGBProfile());
    return reopened(saved(made.get()));
}

Profile adobeRgb()
{
    const Curve g = gamma(563.0 / 256);
    return rgb(d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, g, g, g);
}

Profile displayP3()
{
    const Curve c = srgbCurve();
    return rgb(d65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, c, c, c);
}

// ProPhoto's primaries and white, its gamma of 1.8 without the linear toe.
Profile proPhoto()
{
    const Curve g = gamma(1.8);
    return rgb(d50, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, g, g, g);
}

// Rec. 2020's primaries with Rec. 709's parametric curve.
Profile rec2020()
{
    const Curve c = rec709Curve();
    return rgb(d65, {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}}, c, c, c);
}

// A calibrated screen: a curve of its own per channel, one of them measured.
Profile calibratedScreen()
{
    const Curve red = gamma(2.1), green = srgbCurve(), blue = tabulatedCurve();
    return rgb(d65, {{0.655, 0.335, 1}, {0.295, 0.615, 1}, {0.152, 0.066, 1}}, red, green, blue);
}

struct Pair {
    const char* what;
    std::function<Profile()> from, to;
};

const Pair pairs[] = {
    {"AdobeRgbToSrgb", adobeRgb, srgb},
    {"DisplayP3ToSrgb", displayP3, srgb},
    {"ProPhotoToSrgb", proPhoto, srgb},
    {"Rec2020ToSrgb", rec2020, srgb},
    {"SrgbToCalibratedScreen", srgb, calibratedScreen},
    {"AdobeRgbToCalibratedScreen", adobeRgb, calibratedScreen},
    {"SrgbToAdobeRgbScreen", srgb, adobeRgb},
};

std::vector<Form> formsHere()
{
    std::vector<Form> forms;
    for (const Form form : {Form::Scalar, Form::Sse2})
        if (MatrixShaper::runsHere(form))
            forms.push_back(form);
    return forms;
}

// LittleCMS's transform of blue-green-red pixels, the reference.
Bytes reference(cmsHPROFILE from, cmsHPROFILE to, const Bytes& bgr)
{
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_BGR_8, to, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    Bytes out(bgr.size());
    cmsDoTransform(transform, bgr.data(), out.data(), static_cast<cmsUInt32Number>(bgr.size() / 3));
    cmsDeleteTransform(transform);
    return out;
}

// Blue-green-red pixels as pixels of `bytes`, the fourth byte `fourth`.
Bytes widened(const Bytes& bgr, int bytes, std::uint8_t fourth)
{
    if (bytes == 3)
        return bgr;
    Bytes out(bgr.size() / 3 * 4, fourth);
    for (std::size_t p = 0; p < bgr.size() / 3; ++p)
        std::copy_n(bgr.begin() + static_cast<std::ptrdiff_t>(p * 3), 3, out.begin() + static_cast<std::ptrdiff_t>(p * 4));
    return out;
}

// The largest difference of a sample from the reference's, with the fourth byte expected as it was.
int farthest(const Bytes& got, const Bytes& bgrExpected, int bytes, std::uint8_t fourth)
{
    int most = 0;
    for (std::size_t p = 0; p < bgrExpected.size() / 3; ++p) {
        for (std::size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(got[p * std::size_t(bytes) + c]) - int(bgrExpected[p * 3 + c])));
        if (bytes == 4 && got[p * 4 + 3] != fourth)
            return 256;
    }
    return most;
}

class MatrixShaperPairs : public testing::TestWithParam<Pair> {};

TEST_P(MatrixShaperPairs, EveryColourIsWithinAStepOfLittleCms)
{
    const Profile from = GetParam().from(), to = GetParam().to();
    const auto shaper = MatrixShaper::between(from.get(), to.get());
    ASSERT_TRUE(shaper);
    // And the viewer's transform of a picture in `from` on a screen in `to`.
    const ScreenProfile screen(saved(to.get()));
    const auto viewer = colourTransformFor(saved(from.get()), SourcePixels::Bgr);
    const auto viewerFour = colourTransformFor(saved(from.get()), SourcePixels::Bgrx);
    ASSERT_TRUE(viewer && viewerFour);

    // A slab of the cube at a time: every green and red for one blue. The viewer's transform of
    // blue-green-red pixels goes over the whole cube; every form in both pixel sizes over a slab of
    // every 17th blue, 0 and 255 among them.
    Bytes slab(256 * 256 * 3);
    for (int blue = 0; blue < 256; ++blue) {
        for (std::size_t i = 0; i < 256 * 256; ++i)
            slab[i * 3] = static_cast<std::uint8_t>(blue), slab[i * 3 + 1] = static_cast<std::uint8_t>(i >> 8), slab[i * 3 + 2] = static_cast<std::uint8_t>(i);
        const Bytes expected = reference(from.get(), to.get(), slab);
        Bytes out(slab.size());
        viewer->apply(slab.data(), out.data(), 256 * 256);
        ASSERT_LE(farthest(out, expected, 3, 0), 1) << "blue " << blue << ", the viewer's";
        if (blue % 17 != 0)
            continue;
        for (const int bytes : {3, 4}) {
            const Bytes in = widened(slab, bytes, 0xA5);
            const Bytes blank = widened(Bytes(slab.size(), 0), bytes, 0x5A);
            Bytes scalar;
            out = blank;
            (bytes == 3 ? viewer : viewerFour)->apply(in.data(), out.data(), 256 * 256);
            ASSERT_LE(farthest(out, expected, bytes, 0x5A), 1) << "blue " << blue << ", the viewer's, " << bytes << " bytes";
            for (const Form form : formsHere()) {
                out = blank;
                shaper->apply(form, in.data(), out.data(), 256 * 256, bytes);
                ASSERT_LE(farthest(out, expected, bytes, 0x5A), 1) << "blue " << blue << ", form " << int(form) << ", " << bytes << " bytes";
                // The vector form computes what the scalar form does.
                if (form == Form::Scalar)
                    scalar = out;
                else
                    ASSERT_EQ(out, scalar) << "blue " << blue << ", form " << int(form) << ", " << bytes << " bytes";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, MatrixShaperPairs, testing::ValuesIn(pairs), [](const auto& info) { return std::string(info.param.what); });

TEST(MatrixShaper, IsNotMadeForAProfileOfTablesOrOtherColours)
{
    const Profile lab(cmsCreateLab4Profile(nullptr));
    const Profile s = srgb();
    EXPECT_FALSE(MatrixShaper::between(lab.get(), s.get()));
    EXPECT_FALSE(MatrixShaper::between(s.get(), lab.get()));
    EXPECT_TRUE(MatrixShaper::between(s.get(), s.get()));
}

struct Row {
    int pixels;
    int bytes;
    bool inPlace;
};

std::vector<Row> rows()
{
    std::vector<Row> rows;
    for (const int pixels : {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 15, 16, 17, 31, 32, 33, 1001})
        for (const int bytes : {3, 4})
            for (const bool inPlace : {false, true})
                rows.push_back({pixels, bytes, inPlace});
    return rows;
}

class ColourTransformRows : public testing::TestWithParam<Row> {};

// Through the viewer's own transform, the fastest form here: nothing outside the row is written,
// and the fourth byte is kept.
TEST_P(ColourTransformRows, ConvertsEveryPixelAndNothingElse)
{
    const auto [pixels, bytes, inPlace] = GetParam();
    const Profile adobe = adobeRgb(), screen = calibratedScreen();
    const ScreenProfile target(saved(screen.get()));
    const auto transform = colourTransformFor(saved(adobe.get()), bytes == 4 ? SourcePixels::Bgrx : SourcePixels::Bgr);
    ASSERT_TRUE(transform);

    Bytes bgr(std::size_t(pixels) * 3);
    for (std::size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = static_cast<std::uint8_t>(i * 97 + i / 3 * 13);
    const Bytes expected = reference(adobe.get(), screen.get(), bgr);
    constexpr std::size_t guard = 16;
    const std::uint8_t fourth = inPlace ? 0xA5 : 0x5A;
    Bytes in(guard, 0xEE), out(guard, 0xEE);
    const Bytes pixelsIn = widened(bgr, bytes, 0xA5), pixelsOut = widened(Bytes(bgr.size(), 0), bytes, 0x5A);
    in.insert(in.end(), pixelsIn.begin(), pixelsIn.end());
    out.insert(out.end(), pixelsOut.begin(), pixelsOut.end());
    in.resize(in.size() + guard, 0xEE);
    out.resize(out.size() + guard, 0xEE);
    Bytes& written = inPlace ? in : out;
    transform->apply(in.data() + guard, written.data() + guard, std::size_t(pixels));

    const Bytes row(written.begin() + guard, written.end() - guard);
    EXPECT_LE(farthest(row, expected, bytes, fourth), 1);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + guard), Bytes(guard, 0xEE));
    EXPECT_EQ(Bytes(written.end() - guard, written.end()), Bytes(guard, 0xEE));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ColourTransformRows, testing::ValuesIn(rows()), [](const auto& info) {
    return std::to_string(info.param.pixels) + (info.param.bytes == 4 ? "Bgrx" : "Bgr") + (info.param.inPlace ? "InPlace" : "Apart");
});

}  // namespace
}  // namespace vizorel::test
