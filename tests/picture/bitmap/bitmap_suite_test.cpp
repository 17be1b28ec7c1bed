// Jason Summers' BMP Suite: the good files look like the suite's reference images; each
// questionable one loads or fails as decided; the bad ones load or fail with one of the reader's
// messages, and nothing crashes.

#include "picture/bitmap/bitmap_test_support.h"
#include "picture/picture.h"
#include "support/temp_folder.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vizorel::test {
namespace {

struct GoodFile {
    const char* bitmap;
    const char* reference;  // in html/, as the suite's page pairs them
};

const GoodFile goodFiles[] = {
    {"pal1.bmp", "pal1.png"},         {"pal1wb.bmp", "pal1.png"},         {"pal1bg.bmp", "pal1bg.png"},
    {"pal4.bmp", "pal4.png"},         {"pal4gs.bmp", "pal4gs.png"},       {"pal4rle.bmp", "pal4.png"},
    {"pal8.bmp", "pal8.png"},         {"pal8-0.bmp", "pal8.png"},         {"pal8gs.bmp", "pal8gs.png"},
    {"pal8rle.bmp", "pal8.png"},      {"pal8w126.bmp", "pal8w126.png"},   {"pal8w125.bmp", "pal8w125.png"},
    {"pal8w124.bmp", "pal8w124.png"}, {"pal8topdown.bmp", "pal8.png"},    {"pal8nonsquare.bmp", "pal8nonsquare-e.png"},
    {"pal8os2.bmp", "pal8.png"},      {"pal8v4.bmp", "pal8.png"},         {"pal8v5.bmp", "pal8.png"},
    {"rgb16.bmp", "rgb16.png"},       {"rgb16bfdef.bmp", "rgb16.png"},    {"rgb16-565.bmp", "rgb16-565.png"},
    {"rgb16-565pal.bmp", "rgb16-565.png"}, {"rgb24.bmp", "rgb24.png"},    {"rgb24pal.bmp", "rgb24.png"},
    {"rgb32.bmp", "rgb24.png"},       {"rgb32bfdef.bmp", "rgb24.png"},    {"rgb32bf.bmp", "rgb24.png"},
};

const std::string knownMessages[] = {messages::streamRead, messages::bitmapInvalid, messages::outOfMemory,
                                     messages::memoryStreamOutOfMemory};

std::unique_ptr<Graphic> readFileBytes(const std::string& path)
{
    const std::vector<unsigned char> bytes = readFile(path);
    return readBytes(Bytes(bytes.begin(), bytes.end()));
}

TEST(BmpSuite, GoodFilesLookLikeTheirReferenceImages)
{
    const std::string folder = corpusPath("bmpsuite/g");
    for (const GoodFile& good : goodFiles) {
        SCOPED_TRACE(good.bitmap);
        std::unique_ptr<Graphic> graphic;
        ASSERT_NO_THROW(graphic = readFileBytes(folder + "/" + good.bitmap));
        const QImage reference = QImage(QString::fromStdString(corpusPath(std::string("bmpsuite/html/") + good.reference)))
                                     .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull()) << good.reference;
        const QImage shown = imageOf(dynamic_cast<const BitmapGraphic&>(*graphic));
        ASSERT_EQ(shown.size(), reference.size());
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) != reference.pixel(x, y) && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel at " << x << "," << y << ": " << std::hex << shown.pixel(x, y)
                                  << " instead of " << reference.pixel(x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

std::string outcomeFromFile(const std::string& path)
{
    Picture picture;
    try {
        picture.loadFromFile(path);
        return "loads";
    } catch (const Failure& failure) {
        return failure.message();
    }
}

// Read from memory: "loads" (and then drawn), or the failure's message.
std::string outcomeFromMemory(const std::string& path)
{
    try {
        const auto graphic = readFileBytes(path);
        QImage target(64, 64, QImage::Format_RGB32);
        QPainter painter(&target);
        graphic->draw(painter, QPoint(-3, -5), QRect(0, 0, 64, 64));
        return "loads";
    } catch (const Failure& failure) {
        return failure.message();
    }
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Loads or fails with one of the reader's messages, from memory and from the file alike; a loaded
// file is also drawn.
void expectLoadsOrFailsCleanly(const std::string& folderName)
{
    const std::string folder = corpusPath("bmpsuite/" + folderName);
    const std::vector<std::string> names = namesIn(folder);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(folderName + "/" + name);
        const std::string outcome = outcomeFromMemory(folder + "/" + name);
        if (outcome != "loads") {
            EXPECT_NE(std::find(std::begin(knownMessages), std::end(knownMessages), outcome), std::end(knownMessages))
                << outcome;
        }
        EXPECT_EQ(outcomeFromFile(folder + "/" + name), outcome);
    }
}

struct QuestionableFile {
    const char* name;
    const char* outcome;  // "loads", or the message it fails with
};

constexpr const char* loads = "loads";
constexpr const char* invalid = "Bitmap image is not valid";

// What the viewer makes of each file the suite leaves open to judgement; the README lists the same.
const QuestionableFile questionableFiles[] = {
    {"pal1huffmsb.bmp", invalid},      // Huffman 1D compression
    {"pal1p1.bmp", loads},
    {"pal2.bmp", invalid},             // 2 bits a pixel
    {"pal2color.bmp", invalid},
    {"pal4rlecut.bmp", loads},
    {"pal4rletrns.bmp", loads},
    {"pal8offs.bmp", loads},           // shown shifted: the offset field is not used
    {"pal8os2-hs.bmp", loads},
    {"pal8os2-sz.bmp", loads},
    {"pal8os2sp.bmp", loads},          // shown shifted, as pal8offs
    {"pal8os2v2-16.bmp", invalid},     // a 16-byte header
    {"pal8os2v2-40sz.bmp", loads},
    {"pal8os2v2-sz.bmp", loads},
    {"pal8os2v2.bmp", loads},          // the 64-byte header read as the 40-byte one
    {"pal8oversizepal.bmp", loads},
    {"pal8rlecut.bmp", loads},
    {"pal8rletrns.bmp", loads},
    {"rgb16-231.bmp", loads},
    {"rgb16-3103.bmp", loads},
    {"rgb16faketrns.bmp", loads},
    {"rgb24jpeg.bmp", invalid},        // a JPEG inside
    {"rgb24largepal.bmp", loads},
    {"rgb24lprof.bmp", loads},         // colour profiles are ignored
    {"rgb24png.bmp", invalid},         // a PNG inside
    {"rgb24prof.bmp", loads},
    {"rgb24prof2.bmp", loads},
    {"rgb24rle24.bmp", invalid},       // OS/2 24-bit run-length compression
    {"rgb32-111110.bmp", loads},
    {"rgb32-7187.bmp", loads},
    {"rgb32-xbgr.bmp", loads},
    {"rgb32fakealpha.bmp", loads},     // alpha is ignored
    {"rgb32h52.bmp", loads},
    {"rgba16-1924.bmp", loads},
    {"rgba16-4444.bmp", loads},
    {"rgba16-5551.bmp", loads},
    {"rgba32-1.bmp", loads},
    {"rgba32-1010102.bmp", loads},
    {"rgba32-2.bmp", loads},
    {"rgba32-61754.bmp", loads},
    {"rgba32-81284.bmp", loads},
    {"rgba32abf.bmp", invalid},        // alpha bit fields (compression 6)
    {"rgba32h56.bmp", loads},
    {"rgba64.bmp", invalid},           // 64 bits a pixel
};

TEST(BmpSuite, EachQuestionableFileLoadsOrFailsAsDecided)
{
    const std::string folder = corpusPath("bmpsuite/q");
    std::vector<std::string> listed;
    for (const QuestionableFile& file : questionableFiles) {
        SCOPED_TRACE(file.name);
        listed.push_back(file.name);
        EXPECT_EQ(outcomeFromMemory(folder + "/" + file.name), file.outcome);
        EXPECT_EQ(outcomeFromFile(folder + "/" + file.name), file.outcome);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, namesIn(folder)) << "every questionable file of the suite has its row";
}

TEST(BmpSuite, BadFilesLoadOrFailWithAReaderMessage)
{
    expectLoadsOrFailsCleanly("b");
    expectLoadsOrFailsCleanly("x");
}

}  // namespace
}  // namespace vizorel::test
