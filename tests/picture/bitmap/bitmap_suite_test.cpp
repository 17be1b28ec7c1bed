// Jason Summers' BMP Suite: the good files look like the suite's reference images; the questionable
// and bad ones load or fail with one of the reader's messages, and nothing crashes.

#include "picture/bitmap/bitmap_test_support.h"
#include "picture/picture.h"
#include "support/temp_folder.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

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
    if (folder.empty())
        GTEST_SKIP() << "the BMP Suite is not in the corpus folder";
    for (const GoodFile& good : goodFiles) {
        SCOPED_TRACE(good.bitmap);
        std::unique_ptr<Graphic> graphic;
        ASSERT_NO_THROW(graphic = readFileBytes(folder + "/" + good.bitmap));
        const QImage reference = QImage(QString::fromStdString(corpusPath(std::string("bmpsuite/html/") + good.reference)))
                                     .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull()) << good.reference;
        const QImage shown = dynamic_cast<const BitmapGraphic&>(*graphic).toImage();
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

// Loads or fails with one of the reader's messages, from memory and from the file alike; a loaded
// file is also drawn.
void expectLoadsOrFailsCleanly(const std::string& folderName, std::vector<std::string>* loaded)
{
    const std::string folder = corpusPath("bmpsuite/" + folderName);
    if (folder.empty())
        GTEST_SKIP() << "the BMP Suite is not in the corpus folder";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(folderName + "/" + name);
        std::string outcome = "loads";
        try {
            const auto graphic = readFileBytes(folder + "/" + name);
            QImage target(64, 64, QImage::Format_RGB32);
            QPainter painter(&target);
            graphic->draw(painter, QPoint(-3, -5), QRect(0, 0, 64, 64));
            if (loaded)
                loaded->push_back(name);
        } catch (const Failure& failure) {
            outcome = failure.message();
            EXPECT_NE(std::find(std::begin(knownMessages), std::end(knownMessages), failure.message()),
                      std::end(knownMessages))
                << failure.message();
        }
        EXPECT_EQ(outcomeFromFile(folder + "/" + name), outcome);
    }
}

TEST(BmpSuite, QuestionableFilesLoadOrFailWithAReaderMessage)
{
    std::vector<std::string> loaded;
    expectLoadsOrFailsCleanly("q", &loaded);
    std::string list;
    for (const std::string& name : loaded)
        list += (list.empty() ? "" : " ") + name;
    RecordProperty("loaded", list);
    std::cout << "questionable files that load: " << list << "\n";
}

TEST(BmpSuite, BadFilesLoadOrFailWithAReaderMessage)
{
    expectLoadsOrFailsCleanly("b", nullptr);
    expectLoadsOrFailsCleanly("x", nullptr);
}

}  // namespace
}  // namespace vizorel::test
