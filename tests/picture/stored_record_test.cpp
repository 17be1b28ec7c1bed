// The stored picture record: name length, kind name, byte count, the graphic's bytes.

#include "picture/jpeg/jpeg_test_support.h"
#include "picture/format_table.h"
#include "picture/picture.h"

#include <gtest/gtest.h>

namespace vizorel::test {
namespace {

// Builds stored records byte by byte, sound or wrong on purpose, and has
// Picture::readStoredRecord() read them from memory. The tests about failures first call
// holdJpeg(), so that they can tell a picture left alone from one that lost its graphic. A known
// kind whose data is refused, or a record that is too short, raises a failure and keeps the old
// graphic; an unknown kind name raises none, but leaves the picture empty.
Bytes record(const std::string& kindName, const Bytes& data, std::optional<std::uint32_t> count = std::nullopt)
{
    Bytes bytes;
    // The length is a single byte, so a kind name can have at most 255 characters.
    bytes.push_back(static_cast<std::uint8_t>(kindName.size()));
    for (const char c : kindName)
        bytes.push_back(static_cast<std::uint8_t>(c));
    // A count given by the caller replaces the true one, which is how a test makes a record that
    // lies about its data.
    const std::uint32_t n = count.value_or(static_cast<std::uint32_t>(data.size()));
    // Lowest byte first: a count of 300 (0x012C) is written as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(n >> shift));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

class StoredRecord : public testing::Test {
protected:
    void SetUp() override
    {
        registerJpegFormats();
        picture_.setChangeNotice([this] { ++notices_; });
    }

    void readRecord(const Bytes& bytes)
    {
        // The source lasts only for this call, so the graphic cannot go back to it when it decodes
        // later.
        MemorySource source(bytes);
        picture_.readStoredRecord(source);
    }

    // A picture holding a JPEG before the record under test is read.
    const Graphic* holdJpeg()
    {
        readRecord(record("TJPEGImage", smallJpeg()));
        // Forgets the notice of this read, so that the test counts only those of the record it is
        // about.
        notices_ = 0;
        return picture_.graphic();
    }

    Picture picture_;
    int notices_ = 0;
};

TEST_F(StoredRecord, JpegRecordGivesAJpegGraphicWithItsHeaderRead)
{
    readRecord(record("TJPEGImage", smallJpeg()));
    const auto* jpeg = dynamic_cast<const JpegGraphic*>(picture_.graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_FALSE(jpeg->decoded());
    EXPECT_EQ(picture_.width(), 16);
    EXPECT_EQ(picture_.height(), 16);
    EXPECT_EQ(notices_, 1);
}

TEST_F(StoredRecord, ReadsOnlyItsOwnBytes)
{
    Bytes bytes = record("TJPEGImage", smallJpeg());
    bytes.insert(bytes.end(), {1, 2, 3});
    MemorySource source(bytes);
    picture_.readStoredRecord(source);
    // The read must stop where the count says, leaving the three added bytes for whatever follows
    // in the stream.
    EXPECT_EQ(source.remaining(), 3u);
}

TEST_F(StoredRecord, EmptyJpegDataIsZeroByZero)
{
    readRecord(record("TJPEGImage", {}));
    EXPECT_NE(picture_.graphic(), nullptr);
    EXPECT_EQ(picture_.width(), 0);
}

TEST_F(StoredRecord, KindNamesAreMatchedExactlyAndAnUnknownOneLeavesNoGraphic)
{
    for (const char* name : {"tjpegimage", "TJPEGIMAGE", "TJpegImage", "TJPEGImage ", " TJPEGImage", "TPicture", ""}) {
        // Held anew each round, because the round before left no graphic and a null one would then
        // prove nothing.
        holdJpeg();
        EXPECT_EQ(failureOf([&] { readRecord(record(name, smallJpeg())); }), "") << '"' << name << '"';
        EXPECT_EQ(picture_.graphic(), nullptr) << '"' << name << '"';
        EXPECT_EQ(picture_.width(), 0);
    }
}

TEST_F(StoredRecord, OtherKindsGoToTheirReaders)
{
    struct Case {
        const char* kindName;
        std::string message;
    };
    // The data is a JPEG in each case, so each reader refuses it, and the message tells which
    // reader was reached.
    for (const Case& c : {Case{"TBitmap", messages::bitmapInvalid}, Case{"TIcon", messages::iconInvalid},
                          Case{"TMetafile", messages::metafileInvalid}}) {
        const Graphic* previous = holdJpeg();
        EXPECT_EQ(failureOf([&] { readRecord(record(c.kindName, smallJpeg())); }), c.message) << c.kindName;
        EXPECT_EQ(picture_.graphic(), previous);
        EXPECT_EQ(notices_, 0);
    }
}

TEST_F(StoredRecord, ShortOrLyingRecordIsAStreamReadErrorAndChangesNothing)
{
    const Bytes whole = record("TJPEGImage", smallJpeg());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // "TJPEGImage" has 10 characters, so the data starts at byte 1 + 10 + 4 = 15. Five bytes end
    // inside the name, and 13 end after two of the count's four bytes. The largest count must give
    // the same read error as one that is a single byte too many.
    const Case cases[] = {
        {"nothing", {}},
        {"name cut", Bytes(whole.begin(), whole.begin() + 5)},
        {"count cut", Bytes(whole.begin(), whole.begin() + 13)},
        {"data cut", Bytes(whole.begin(), whole.end() - 1)},
        {"count beyond the stream", record("TJPEGImage", smallJpeg(), 0xFFFFFFFFu)},
        {"count one too many", record("TJPEGImage", smallJpeg(), static_cast<std::uint32_t>(smallJpeg().size() + 1))},
    };
    for (const Case& c : cases) {
        const Graphic* previous = holdJpeg();
        EXPECT_EQ(failureOf([&] { readRecord(c.bytes); }), messages::streamRead) << c.what;
        EXPECT_EQ(picture_.graphic(), previous) << c.what;
        EXPECT_EQ(picture_.width(), 16) << c.what;
        EXPECT_EQ(notices_, 0) << c.what;
    }
}

TEST_F(StoredRecord, CountShorterThanTheFileReadsACutJpeg)
{
    const Bytes jpeg = smallJpeg();
    // The last 40 bytes stay in the record but lie outside the count, so they must not reach the
    // graphic.
    Bytes bytes = record("TJPEGImage", jpeg, static_cast<std::uint32_t>(jpeg.size() - 40));
    readRecord(bytes);
    const auto* graphic = dynamic_cast<const JpegGraphic*>(picture_.graphic());
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->file().size(), jpeg.size() - 40);
    // The size comes from the header, which lies before the cut.
    EXPECT_EQ(picture_.width(), 16);
}

}  // namespace
}  // namespace vizorel::test
