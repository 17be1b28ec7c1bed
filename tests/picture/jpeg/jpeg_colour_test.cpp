// JPEGs that carry an ICC profile, and the screen's profile: pixels against LittleCMS's own transform
// of what the untagged file decodes to; pictures already in the screen's colours stay exact.

#include "picture/colour_test_profiles.h"
#include "picture/jpeg/jpeg_test_support.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <lcms2.h>

#include <jpeglib.h>

namespace vizorel::test {
namespace {

// The second byte of an APP2 marker (0xFF 0xE2), the segment type in which JPEG files carry ICC
// profiles; jpeg_write_marker takes just this code.
constexpr int app2 = 0xE2;

// An RGB profile from primaries, white point and one gamma. It is written to bytes and opened
// again, so LittleCMS's side of a comparison starts from the numbers as a profile file holds them,
// not from the ones in memory.
Profile adobeRgb()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // 563 / 256 = 2.19921875 needs just eight fractional bits, so the fixed-point numbers of a
    // profile hold it exactly.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    // The profile keeps its own copy of the curves, and the three channels share this one, so it
    // is freed once.
    cmsFreeToneCurve(gamma);
    return reopened(saved(profile.get()));
}

// An output profile of CMYK to Lab: any smooth mapping serves, the test compares with LittleCMS.
Profile cmykProfile()
{
    Profile profile(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(profile.get(), 2.1);  // its table alone is a lut16 of version 2
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    // Four inks in, three Lab channels out; the sizes must agree with the colour space and
    // connection space set above.
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    // Five grid points along each of four inks make 5^4 = 625 nodes of 3 values. The table is
    // passed as null because the sampler below fills it.
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
            // LittleCMS calls this once a node with inks of 0 to 65535, scaled here to 0 to 1,
            // where 1 is full ink.
            const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
            // Lightness: no ink gives 65535, full cyan without black gives 65535 * 0.4 = 26214,
            // and full black gives 0 whatever the other inks are.
            out[0] = static_cast<cmsUInt16Number>(65535 * (1 - k) * (1 - 0.6 * std::max({c, m, y})));
            // The ink difference lies between -1 and 1, so this stays within 0x5080 to 0xB080 and
            // the cast can't overflow. The same holds for the next channel.
            out[1] = static_cast<cmsUInt16Number>(0x8080 + (m - c) * 0x3000);
            out[2] = static_cast<cmsUInt16Number>(0x8080 + (y - (c + m) / 2) * 0x3000);
            // A false result would stop the sampling and leave the remaining nodes unfilled.
            return TRUE;
        },
        nullptr, 0);
    // The pipeline owns the stage from here on, so the table has no free of its own.
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
    // The tag is stored as a copy, which is why the pipeline can be freed before the profile is
    // saved.
    cmsWriteTag(profile.get(), cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    return reopened(saved(profile.get()));
}

// The profile in APP2 segments of at most `piece` bytes of profile each, in the order given by
// `order` (sequence numbers from 1); `count` overrides the count every segment states.
std::vector<std::pair<int, Bytes>> chunks(const Bytes& profile, std::size_t piece, std::vector<int> order = {}, int count = 0)
{
    // Rounded up, so that a short rest gets its own segment: 250 bytes in pieces of 100 make 3.
    const int pieces = static_cast<int>((profile.size() + piece - 1) / piece);
    if (order.empty())
        for (int i = 1; i <= pieces; ++i)
            order.push_back(i);
    std::vector<std::pair<int, Bytes>> segments;
    for (const int sequence : order) {
        // The signature with its closing zero takes 12 bytes, which puts the sequence number at
        // index 12 and the count at index 13. The case CountsDisagree relies on that position.
        Bytes payload = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        payload.push_back(static_cast<std::uint8_t>(sequence));
        payload.push_back(static_cast<std::uint8_t>(count ? count : pieces));
        // Both ends are clamped to the profile, so a sequence number outside it gives a segment
        // with a header and no profile bytes. For sequence 0 the subtraction wraps to a huge
        // offset, which the clamp turns into the profile's end.
        const std::size_t from = std::min(profile.size(), static_cast<std::size_t>(sequence - 1) * piece);
        const std::size_t to = std::min(profile.size(), from + piece);
        payload.insert(payload.end(), profile.begin() + static_cast<std::ptrdiff_t>(from), profile.begin() + static_cast<std::ptrdiff_t>(to));
        segments.emplace_back(app2, payload);
    }
    return segments;
}

// Gradients that differ in each channel and, at the default size, never wrap: the largest values
// are 32 * 7 + 20 = 244, 18 * 12 + 32 = 248 and 200. Neither 33 nor 19 is a multiple of 8, so the
// blocks at the right and bottom edges are partly filled.
Encoding colourful(int width = 33, int height = 19)
{
    Encoding e;
    e.width = width;
    e.height = height;
    e.sample = [](int x, int y) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 7 + 20), static_cast<std::uint8_t>(y * 12 + x),
                                         static_cast<std::uint8_t>(200 - x * 3)};
    };
    return e;
}

// Decodes to blue-green-red pixels, the layout that transformed() hands to LittleCMS. A file that
// does not load gives a null image, which differingPixels reports as a mismatch against any real
// picture.
QImage decoded(const Bytes& bytes)
{
    const auto graphic = loadJpeg(bytes);
    if (!graphic)
        return {};
    graphic->decode();
    // A copy: the image's pixels are the graphic's, and go with it.
    return graphic->image().convertToFormat(QImage::Format_BGR888).copy();
}

// LittleCMS's transform of every pixel, row by row, of a blue-green-red image.
QImage transformed(const QImage& image, cmsHPROFILE from, cmsHPROFILE to)
{
    // TYPE_BGR_8 matches the byte order of Format_BGR888 on both sides, so rows go in and out
    // without a channel swap.
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_BGR_8, to, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    QImage out(image.size(), QImage::Format_BGR888);
    // One call a row, because QImage pads its rows to four bytes: 33 pixels take 99 bytes and the
    // next row starts at 100.
    for (int y = 0; y < image.height(); ++y)
        cmsDoTransform(transform, image.constScanLine(y), out.scanLine(y), static_cast<cmsUInt32Number>(image.width()));
    cmsDeleteTransform(transform);
    return out;
}

TEST(JpegColour, AnAdobeRgbPhotoIsConvertedToSrgbAsLittleCmsConvertsIt)
{
    Encoding e = colourful();
    // Decoded before the markers are set. The same Encoding makes both files, so the profile is
    // all that tells them apart.
    const QImage untagged = decoded(encodeJpeg(e));
    const Profile adobe = adobeRgb();
    const Profile srgb(cmsCreate_sRGBProfile());
    // A marker segment holds at most 65533 bytes after its length field; less the 14 bytes of
    // signature, sequence and count, 65519 remain for the profile.
    e.markers = chunks(saved(adobe.get()), 65519);
    const QImage tagged = decoded(encodeJpeg(e));
    const QImage expected = transformed(untagged, adobe.get(), srgb.get());
    EXPECT_EQ(apart(tagged, expected), 0u);
    // Of 33 * 19 = 627 pixels, at most 30 may differ at all from LittleCMS's result (627 / 20 =
    // 31, and the bound is strict).
    EXPECT_LT(differingPixels(tagged, expected), untagged.width() * untagged.height() / 20u);
    // More than 313 pixels must have changed, otherwise a decoder that ignored the profile might
    // go unnoticed.
    EXPECT_GT(differingPixels(tagged, untagged), untagged.width() * untagged.height() / 2u);
}

// Checks against fixed numbers instead of a LittleCMS transform, so an error shared by both sides
// of the other comparisons would show here.
TEST(JpegColour, AnAdobeRedReachesAnSrgbScreenBrighter)
{
    Encoding e;
    // Full chroma and quality 100 keep the coded colour close to the one given, so the tolerance
    // of 2 is left for rounding.
    e.fullChroma = true;
    e.quality = 100;
    e.sample = [](int, int) { return std::vector<std::uint8_t>{180, 60, 60}; };
    const Profile adobe = adobeRgb();
    e.markers = chunks(saved(adobe.get()), 65519);
    const QColor shown = decoded(encodeJpeg(e)).pixelColor(8, 8);
    // Red 180 is about 0.465 in linear light and 60 about 0.0415. In sRGB's narrower primaries red
    // becomes roughly 1.398 * 0.465 - 0.398 * 0.0415 = 0.634, which encodes as 208; green and blue
    // stay near 0.0415, which encodes as 57.
    EXPECT_NEAR(shown.red(), 208, 2);
    EXPECT_NEAR(shown.green(), 57, 2);
    EXPECT_NEAR(shown.blue(), 57, 2);
}

// A conversion works pixel by pixel, so the expected image may be converted first and turned
// afterwards, whatever order the decoder uses.
TEST(JpegColour, TurnedAndTaggedIsConvertedAndTurned)
{
    Encoding e = colourful(26, 11);
    e.progressive = true;
    const Profile adobe = adobeRgb();
    const Profile srgb(cmsCreate_sRGBProfile());
    // Exif orientation 3 is a half turn, the same as mirroring both ways. The untagged file is
    // encoded here, before the markers are added.
    const QImage expected = transformed(decoded(encodeJpeg(e)), adobe.get(), srgb.get()).mirrored(true, true);
    e.markers = chunks(saved(adobe.get()), 65519);
    // 0xE1 is APP1, the segment of Exif data; the orientation is written in big-endian order.
    e.markers.emplace_back(0xE1, exifOrientationPayload(3, true));
    EXPECT_EQ(apart(decoded(encodeJpeg(e)), expected), 0u);
}

// Profiles in the file that leave its pixels exactly as the untagged file decodes.
struct Unconverted {
    // Also the suffix of the test's name, so it must be unique and hold nothing but letters,
    // digits and underscores.
    const char* what;
    // A function, so that the profile is built when its test runs and not while the tests are
    // being registered.
    std::function<std::vector<std::pair<int, Bytes>>()> segments;
};

Bytes adobeBytes()
{
    return saved(adobeRgb().get());
}

class JpegUnconverted : public testing::TestWithParam<Unconverted> {};

// A profile that needs no conversion and one that can't be used must both come out the same: the
// picture decodes without failing, and no pixel differs from the untagged file's.
TEST_P(JpegUnconverted, DecodesAsTheUntaggedFile)
{
    Encoding e = colourful();
    const QImage untagged = decoded(encodeJpeg(e));
    e.markers = GetParam().segments();
    // Loaded here rather than through decoded(), so that a failure inside decode() can be checked
    // apart from the pixels.
    const auto graphic = loadJpeg(encodeJpeg(e));
    ASSERT_TRUE(graphic);
    EXPECT_EQ(failureOf([&] { graphic->decode(); }), "");
    EXPECT_EQ(differingPixels(graphic->image().convertToFormat(QImage::Format_BGR888), untagged), 0u);
}

// The first two cases hold a usable profile that already matches the target. The others break the
// numbering of the segments, damage the profile's bytes, or hold a profile whose class or colour
// space does not fit an RGB file.
INSTANTIATE_TEST_SUITE_P(Profiles, JpegUnconverted, testing::Values(
    Unconverted{"Srgb", [] { return chunks(saved(Profile(cmsCreate_sRGBProfile()).get()), 65519); }},
    Unconverted{"SrgbInPieces", [] { return chunks(saved(Profile(cmsCreate_sRGBProfile()).get()), 100); }},
    Unconverted{"MissingPiece", [] { return chunks(adobeBytes(), 100, {1, 2, 4}); }},
    Unconverted{"DoubledPiece", [] { return chunks(adobeBytes(), 100, {1, 2, 2, 3, 4, 5}); }},
    Unconverted{"CountsDisagree", [] {
        auto segments = chunks(adobeBytes(), 200);
        // Index 13 is the count byte, so the last segment claims one piece more than those before
        // it.
        segments.back().second[13] = static_cast<std::uint8_t>(segments.back().second[13] + 1);
        return segments;
    }},
    Unconverted{"SequenceZero", [] { return chunks(adobeBytes(), 100000, {0}, 1); }},
    Unconverted{"SequencePastCount", [] { return chunks(adobeBytes(), 100000, {2}, 1); }},
    Unconverted{"NotAProfile", [] { return chunks(Bytes(300, 0x5A), 100000); }},
    Unconverted{"SizeTheFileDoesNotHold", [] {
        Bytes bytes = adobeBytes();
        // An ICC profile begins with its own size as four big-endian bytes; this makes it claim at
        // least 0x7F000000 bytes, about 2 GB.
        bytes[0] = 0x7F;
        return chunks(bytes, 65519);
    }},
    Unconverted{"CutShort", [] {
        Bytes bytes = adobeBytes();
        // The header still states the full size, of which half the bytes are there.
        bytes.resize(bytes.size() / 2);
        return chunks(bytes, 65519);
    }},
    Unconverted{"AbstractClass", [] { return chunks(saved(Profile(cmsCreateLab4Profile(nullptr)).get()), 65519); }},
    Unconverted{"CmykProfileOfAnRgbFile", [] { return chunks(saved(cmykProfile().get()), 65519); }},
    Unconverted{"GreyProfileOfAnRgbFile", [] {
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        Profile grey(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
        cmsFreeToneCurve(gamma);
        return chunks(saved(grey.get()), 65519);
    }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(JpegColour, APieceOfProfileInAnotherAppTwoSegmentIsPassedOver)
{
    Encoding e = colourful();
    const QImage untagged = decoded(encodeJpeg(e));
    const Profile adobe = adobeRgb();
    const Profile srgb(cmsCreate_sRGBProfile());
    const Bytes bytes = saved(adobe.get());
    // The piece size is rounded up to give three segments: 560 bytes would split into 187, 187 and
    // 186. They are written as 3, 1, 2, so the reader must join them by number and not by
    // position.
    e.markers = chunks(bytes, (bytes.size() + 2) / 3, {3, 1, 2});  // in any order
    // Lands between pieces 3 and 1. It has the same marker code but not the ICC signature, so it
    // must neither be joined in nor end the search.
    e.markers.insert(e.markers.begin() + 1, {app2, Bytes{'M', 'P', 'F', 0, 1, 2, 3}});
    EXPECT_EQ(apart(decoded(encodeJpeg(e)), transformed(untagged, adobe.get(), srgb.get())), 0u);
}

TEST(JpegColour, TheScreensProfileIsTheTarget)
{
    Encoding e = colourful();
    const Bytes untaggedFile = encodeJpeg(e);
    // Decoded before a screen profile is set, so these are the pixels without any conversion.
    const QImage plain = decoded(untaggedFile);
    const Profile adobe = adobeRgb();
    const Profile srgb(cmsCreate_sRGBProfile());
    e.markers = chunks(saved(adobe.get()), 65519);
    const Bytes adobeFile = encodeJpeg(e);

    // From here on the target is Adobe RGB, the profile embedded in adobeFile.
    const ScreenProfile screen(saved(adobe.get()));
    // An untagged picture is sRGB; one in the screen's own colours is left alone.
    EXPECT_EQ(apart(decoded(untaggedFile), transformed(plain, srgb.get(), adobe.get())), 0u);
    // Source and target are the same profile, so the pixels must be exact; a round trip through a
    // transform could shift some by rounding.
    EXPECT_EQ(differingPixels(decoded(adobeFile), plain), 0u);
}

// 500 bytes of 7 are no profile. The target is then sRGB, which an untagged picture is taken to be
// in already, so nothing may change.
TEST(JpegColour, AnUnusableScreenProfileIsSrgb)
{
    Encoding e = colourful();
    const Bytes untaggedFile = encodeJpeg(e);
    const QImage plain = decoded(untaggedFile);
    const ScreenProfile screen(Bytes(500, 7));
    EXPECT_EQ(differingPixels(decoded(untaggedFile), plain), 0u);
}

// Both pictures are decoded once plainly, then again with Adobe RGB as the screen's profile and,
// in the files, as their own. The results must be equal.
TEST(JpegColour, GreyPicturesAndTheEightBitFormAreNotConverted)
{
    const Bytes adobe = adobeBytes();
    Encoding grey = colourful();
    grey.space = Encoding::Space::Grey;
    grey.sample = [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 5 + y)}; };
    const QImage plainGrey = decoded(encodeJpeg(grey));
    Encoding colour = colourful();
    QImage plainEightBit;
    {
        // The block limits the life of this object, so the grey picture below is compared before a
        // depth of 8 is set again.
        const DisplayDepth eightBits(8);
        plainEightBit = decoded(encodeJpeg(colour));
    }
    const ScreenProfile screen(adobe);
    grey.markers = chunks(adobe, 65519);
    colour.markers = chunks(adobe, 65519);
    EXPECT_EQ(differingPixels(decoded(encodeJpeg(grey)), plainGrey), 0u);
    const DisplayDepth eightBits(8);
    EXPECT_EQ(differingPixels(decoded(encodeJpeg(colour)), plainEightBit), 0u);
}

// What libjpeg decodes a four-component file to, before any conversion.
std::vector<std::uint8_t> rawCmyk(const Bytes& file, bool& inverted)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on a fatal error, so this reader suits well-formed
    // files.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // The caller allows no differing pixel, so the samples must be reconstructed just as the
    // decoder under test does it; another DCT method could round differently.
    info.dct_method = JDCT_FLOAT;
    info.do_block_smoothing = TRUE;
    jpeg_start_decompress(&info);
    std::vector<std::uint8_t> samples(std::size_t{info.output_width} * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines moves output_scanline on, so the row pointer is worked out anew for
        // each line. The rows lie close together, without padding.
        JSAMPROW row = samples.data() + std::size_t{info.output_scanline} * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // The Adobe marker is taken as the sign that ink values are stored inverted, with 255 for no
    // ink. It is read while the decompressor still exists.
    inverted = info.saw_Adobe_marker;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return samples;
}

// The parameter says whether the file gets an Adobe marker.
class JpegCmyk : public testing::TestWithParam<bool> {};

TEST_P(JpegCmyk, IsConvertedThroughItsEmbeddedProfile)
{
    Encoding e = colourful(21, 14);
    e.space = Encoding::Space::Cmyk;
    e.adobeMarker = GetParam();
    // Black is x * y, which wraps at one pixel of the 21 x 14: 20 * 13 = 260 becomes 4. The other
    // inks stay below 241.
    e.sample = [](int x, int y) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 18),
                                         static_cast<std::uint8_t>(90 + x), static_cast<std::uint8_t>(x * y)};
    };
    const Profile cmyk = cmykProfile();
    e.markers = chunks(saved(cmyk.get()), 65519);
    const Bytes file = encodeJpeg(e);
    bool inverted = false;
    const std::vector<std::uint8_t> samples = rawCmyk(file, inverted);
    // Makes sure the encoder wrote or left out the marker as asked, since the choice of pixel
    // format below depends on it.
    EXPECT_EQ(inverted, GetParam());

    const Profile srgb(cmsCreate_sRGBProfile());
    // The _REV format reads 0 as full ink. The samples are encoded alike in both cases, so the
    // marker alone decides which colours are expected.
    cmsHTRANSFORM transform = cmsCreateTransform(cmyk.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb.get(), TYPE_BGR_8,
                                                 INTENT_PERCEPTUAL, 0);
    ASSERT_NE(transform, nullptr);
    QImage expected(e.width, e.height, QImage::Format_BGR888);
    for (int y = 0; y < e.height; ++y)
        cmsDoTransform(transform, samples.data() + std::size_t(y) * e.width * 4, expected.scanLine(y), static_cast<cmsUInt32Number>(e.width));
    cmsDeleteTransform(transform);
    // Exact, unlike the RGB tests: both sides start from the same decoded ink samples.
    EXPECT_EQ(differingPixels(decoded(file), expected), 0u);
}

INSTANTIATE_TEST_SUITE_P(Forms, JpegCmyk, testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("AdobeInverted") : std::string("Plain"); });

}  // namespace
}  // namespace vizorel::test
