// Decoded pixels against libjpeg-turbo's djpeg with the viewer's settings (floating-point DCT;
// block smoothing and fancy upsampling are its defaults too; 236 colours for greyscale files and on
// an 8-bit display). The files are the public corpus and files made here with cjpeg.

#include "picture/jpeg/jpeg_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace vizorel::test {
namespace {

// The decode under test, as the first draw does it.
QImage decodeFile(const std::string& path)
{
    const auto graphic = loadJpeg(readFile(path));
    // A null result becomes a null image: its format is not Indexed8 and its size cannot match
    // djpeg's picture, so expectSameAsOracle reports a failure instead of crashing here.
    if (!graphic)
        return {};
    graphic->decode();
    return graphic->image().copy();  // the image's pixels belong to the graphic
}

// Looks at the palette, not the pixels: one coloured entry makes the answer false even if no pixel
// uses it, and an RGB image is never greyscale here, whatever it shows.
bool isGreyscale(const QImage& image)
{
    const QList<QRgb> palette = image.colorTable();
    return image.format() == QImage::Format_Indexed8
        && std::all_of(palette.begin(), palette.end(), [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); });
}

// djpeg's output for the file, with -colors 236 when the viewer quantizes.
std::optional<QImage> oracle(const std::string& jpeg, bool quantized, const TempFolder& work)
{
    // The whole file name is kept, so grey.jpg gives grey.jpg.pnm. Files of one name from
    // different corpus folders share an output path, which holds because each output is read back
    // before the next run.
    const std::string out = work.file(std::filesystem::path(jpeg).filename().string() + ".pnm");
    const std::string colours = quantized ? " -colors 236" : "";
    // Exit status 2 is djpeg's "finished with warnings", as for a cut file.
    const int status = exitStatus(std::string(VIZOREL_DJPEG) + " -dct float" + colours + " -outfile '" + out + "' '" + jpeg + "' 2>/dev/null");
    // Returning here also keeps an earlier output at the same path from being read as this file's.
    if (status != 0 && status != 2)
        return std::nullopt;
    return readPnm(out);
}

// The ASSERT inside leaves only this function, so a caller's loop goes on to its next file.
void expectSameAsOracle(const std::string& jpeg, const TempFolder& work)
{
    const QImage decoded = decodeFile(jpeg);
    // The decoded image's own format chooses djpeg's mode, so this comparison does not settle
    // whether quantizing was right; the tests that check for Indexed8 do.
    const bool quantized = decoded.format() == QImage::Format_Indexed8;
    const auto expected = oracle(jpeg, quantized, work);
    ASSERT_TRUE(expected) << "djpeg could not decode " << jpeg;
    EXPECT_EQ(decoded.size(), expected->size()) << jpeg;
    EXPECT_EQ(differingPixels(decoded, *expected), 0u) << jpeg;
}

// GoogleTest builds a new fixture for each test, so fixed names such as in.ppm do not clash
// between tests. A skip in SetUp keeps the test body from running, in the derived fixture too.
class JpegOracle : public testing::Test {
protected:
    void SetUp() override
    {
        if (!haveJpegTools())
            GTEST_SKIP() << "djpeg and cjpeg (package libjpeg-turbo-progs) are not installed";
    }
    TempFolder work_;
};

TEST_F(JpegOracle, EveryCorpusJpegDecodesAsDjpegDoesOrFailsWithItsCode)
{
    const std::string folder = corpusPath("jpeg");
    // The library refuses 12-bit samples (#15) and the lossless process (#60) at load.
    const std::map<std::string, int> refused = {
        {"testorig12.jpg", 15}, {"monkey12.jpg", 15}, {"testimgl.jpg", 60}};

    int decodedFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // The comparison is exact: a file ending in .jpeg or .JPG is passed over.
        if (entry.path().extension() != ".jpg")
            continue;
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(path);
        // Matched by file name alone, in whatever subfolder it lies. These files are never given
        // to djpeg; only the message of the failed load is compared.
        if (const auto code = refused.find(name); code != refused.end()) {
            EXPECT_EQ(failureOf([&] { loadJpeg(readFile(path)); }), messages::jpegError(code->second));
            continue;
        }
        expectSameAsOracle(path, work_);
        ++decodedFiles;
    }
    // Without a lower bound, a folder with no matching files would pass. Refused files do not
    // count towards it.
    EXPECT_GE(decodedFiles, 10);
}

// `what` is also the test's name and the JPEG's file name, so it must be unique and hold only
// letters and digits. `cjpegOptions` goes into the shell command unquoted, so that it splits into
// separate arguments.
struct Made {
    const char* what;  // the decoder path the file exercises
    int width;
    int height;
    const char* cjpegOptions;
};

class JpegOracleMade : public JpegOracle, public testing::WithParamInterface<Made> {};

TEST_P(JpegOracleMade, DecodesAsDjpegDoes)
{
    const Made& made = GetParam();
    const std::string ppm = work_.write("in.ppm", syntheticPpm(made.width, made.height));
    const std::string jpeg = work_.file(std::string(made.what) + ".jpg");
    ASSERT_TRUE(run(std::string("cjpeg ") + made.cjpegOptions + " -outfile '" + jpeg + "' '" + ppm + "'"));
    expectSameAsOracle(jpeg, work_);
}

// The odd sizes leave partly filled units at the right and bottom edges: 37 x 23 in 16 x 16 units
// takes 3 x 2 of them, covering 48 x 32, and 1 x 17 in 16 x 8 units takes 1 x 3.
INSTANTIATE_TEST_SUITE_P(Cjpeg, JpegOracleMade, testing::Values(
    Made{"YCbCr444", 64, 48, "-sample 1x1"},
    Made{"YCbCr422FancyH2V1", 64, 48, "-sample 2x1"},
    Made{"YCbCr420FancyH2V2", 64, 48, "-sample 2x2"},
    Made{"YCbCr440", 64, 48, "-sample 1x2"},
    Made{"OddSize420", 37, 23, "-sample 2x2"},
    Made{"OddSize422", 1, 17, "-sample 2x1"},
    Made{"RestartEveryRow", 64, 48, "-restart 1"},
    Made{"RestartEveryBlock", 40, 24, "-restart 1b"},
    Made{"Progressive", 64, 48, "-progressive"},
    Made{"ProgressiveOddSize", 33, 31, "-progressive -sample 2x2"},
    Made{"Arithmetic", 64, 48, "-arithmetic"},
    Made{"ArithmeticProgressive", 50, 30, "-arithmetic -progressive"},
    Made{"RgbWithoutTransform", 32, 32, "-rgb"},
    Made{"Greyscale", 64, 48, "-grayscale"},
    Made{"GreyscaleProgressive", 29, 19, "-grayscale -progressive"},
    Made{"Optimized", 64, 48, "-optimize -quality 50"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(JpegOracle, GreyscaleIsIndexedWith236GreyLevels)
{
    const std::string ppm = work_.write("in.ppm", syntheticPpm(96, 64));
    const std::string jpeg = work_.file("grey.jpg");
    ASSERT_TRUE(run("cjpeg -grayscale -outfile '" + jpeg + "' '" + ppm + "'"));
    const QImage image = decodeFile(jpeg);
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.colorCount(), 236);
    EXPECT_TRUE(isGreyscale(image));
}

TEST_F(JpegOracle, CutFileDecodesAsDjpegDoes)
{
    // djpeg's file source ends a cut file with an inserted end-of-image marker too.
    const std::string ppm = work_.write("in.ppm", syntheticPpm(64, 64));
    const std::string whole = work_.file("whole.jpg");
    ASSERT_TRUE(run("cjpeg -outfile '" + whole + "' '" + ppm + "'"));
    Bytes bytes = readFile(whole);
    bytes.resize(bytes.size() / 2);
    const std::string cut = work_.write("cut.jpg", bytes);
    expectSameAsOracle(cut, work_);
}

TEST_F(JpegOracle, EightBitDisplayQuantizesColourTo236Colours)
{
    const std::string ppm = work_.write("in.ppm", syntheticPpm(64, 48));
    const std::string jpeg = work_.file("colour.jpg");
    ASSERT_TRUE(run("cjpeg -outfile '" + jpeg + "' '" + ppm + "'"));
    QImage image;
    {
        // The depth object lives only for the decode; `image` is declared outside the block to
        // outlast it.
        const DisplayDepth eightBit(8);
        image = decodeFile(jpeg);
    }
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    // An upper bound, since 236 is the most colours the quantizer may choose, not a number it must
    // reach.
    EXPECT_LE(image.colorCount(), 236);
    EXPECT_FALSE(isGreyscale(image));
    // Asked for 236 colours outright; expectSameAsOracle would decode the file again, outside the
    // eight-bit block.
    const auto expected = oracle(jpeg, true, work_);
    ASSERT_TRUE(expected);
    EXPECT_EQ(differingPixels(image, *expected), 0u);
}

}  // namespace
}  // namespace vizorel::test
