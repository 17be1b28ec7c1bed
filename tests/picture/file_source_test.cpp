// Reading an opened file: a large read goes in pieces at once and must still give every byte in
// its place, and stop where a file that shrank since it was opened now ends.

#include "picture/file_source.h"
#include "platform/failure.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vizorel::test {
namespace {

// Checks reads through a source against a file of known bytes. The parameterised test takes a
// short read, then one for the rest of the claimed size, and compares count, bytes and descriptor
// offset with the file on disk. The two plain tests cover a whole read that must raise: the file
// ends early, or the stop flag is already set. The bytes come from the top of a 32-bit generator
// that wraps; its lowest byte would repeat every 256 bytes and hide a piece landing a multiple of
// 256 out of place.
std::vector<unsigned char> pattern(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    std::uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245 + 12345;
        b = static_cast<unsigned char>(x >> 24);
    }
    return bytes;
}

// `skipFirst` may exceed neither size: the test subtracts it from both, and the unsigned results
// would wrap.
struct ReadCase {
    const char* name;
    std::size_t fileSize;
    std::size_t skipFirst;   // read before the large read
    std::size_t claimedSize;  // what the source was told the file holds
    bool stoppable = false;   // given a stop flag, never set
};

class FileSourceRead : public testing::TestWithParam<ReadCase> {};

TEST_P(FileSourceRead, GivesEveryByteInItsPlaceAndNoMore)
{
    const ReadCase& c = GetParam();
    TempFolder folder;
    const std::vector<unsigned char> bytes = pattern(c.fileSize);
    const std::string path = folder.write("file", bytes);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Declared before the source, which is given its address, so that it is destroyed after it.
    const std::atomic<bool> stop{false};
    FileSource source(fd, c.claimedSize, c.stoppable ? &stop : nullptr);
    std::vector<unsigned char> first(c.skipFirst);
    source.read(first.data(), first.size());
    // Sized by the claim, not the file: in LargeShrunkInItsSecondPiece it asks for 40 MiB less 54
    // bytes and must get 26214353, which is 25 MiB + 7 - 54.
    std::vector<unsigned char> rest(c.claimedSize - c.skipFirst, 0xAB);
    const std::size_t got = source.readSome(rest.data(), rest.size());
    EXPECT_EQ(got, c.fileSize - c.skipFirst);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(got), bytes.begin() + static_cast<std::ptrdiff_t>(c.skipFirst)));
    // Zero for a shrunk file too, though part of the claimed size never came.
    EXPECT_EQ(source.remaining(), 0u);
    // The descriptor's offset is where the reading ended.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(c.fileSize));
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Reads, FileSourceRead, testing::Values(
    ReadCase{"Small", 1000, 10, 1000},
    ReadCase{"LargeAfterAHeader", (40u << 20) + 12345, 54, (40u << 20) + 12345},
    ReadCase{"LargeShrunkInItsSecondPiece", (25u << 20) + 7, 54, 40u << 20},
    ReadCase{"LargeShrunkInItsLastPiece", (39u << 20) + 3, 0, 40u << 20},
    ReadCase{"StoppableLargeAfterAHeader", (70u << 20) + 12345, 54, (70u << 20) + 12345, true},
    ReadCase{"StoppableLargeShrunk", (45u << 20) + 7, 54, 70u << 20, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileSourceRead, AShrunkFileFailsAWholeRead)
{
    TempFolder folder;
    const std::string path = folder.write("file", pattern(20u << 20));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FileSource source(fd, 32u << 20);
    std::vector<unsigned char> all(32u << 20);
    // Unlike `readSome`, which returns a short count, `read` raises when 20 MiB cannot fill the 32
    // asked for.
    EXPECT_THROW(source.read(all.data(), all.size()), EReadError);
    close(fd);
}

TEST(FileSourceRead, AReadWhoseStopIsSetFailsBeforeReadingAnything)
{
    TempFolder folder;
    const std::string path = folder.write("file", pattern(40u << 20));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::atomic<bool> stop{true};
    FileSource source(fd, 40u << 20, &stop);
    std::vector<unsigned char> all(40u << 20);
    EXPECT_THROW(source.read(all.data(), all.size()), EReadError);
    // The failed read must use up nothing: neither the source's count nor the descriptor's offset
    // moves.
    EXPECT_EQ(source.remaining(), 40u << 20);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    close(fd);
}

}  // namespace
}  // namespace vizorel::test
