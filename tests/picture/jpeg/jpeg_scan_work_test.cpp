// Reading a file's scan work from its scan headers, as libjpeg will meet them.

#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/jpeg_scan_work.h"

#include <gtest/gtest.h>

namespace vizorel::test {
namespace {

// Component 1 has 100 blocks, 2 has 10, 3 has 1; any other id none.
std::uint64_t blocksOf(int id)
{
    return id == 1 ? 100 : id == 2 ? 10 : id == 3 ? 1 : 0;
}

// A scan header naming `ids`, followed by `data` as its entropy-coded segment.
Bytes scan(std::initializer_list<std::uint8_t> ids, Bytes data = {0x12, 0x34})
{
    // The length counts its own two bytes, the component count, two bytes for each component and
    // the three closing bytes: one id gives 8, three give 12. With so few ids the high byte stays
    // 0.
    const auto length = static_cast<std::uint8_t>(6 + 2 * ids.size());
    Bytes bytes = {0xFF, 0xDA, 0, length, static_cast<std::uint8_t>(ids.size())};
    for (std::uint8_t id : ids)
        bytes.insert(bytes.end(), {id, 0});
    bytes.insert(bytes.end(), {0, 63, 0});
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Puts the start-of-image marker before the parts and adds nothing after them, so a case must
// place `endOfImage` itself and can put bytes behind it.
Bytes file(std::initializer_list<Bytes> parts)
{
    Bytes bytes = {0xFF, 0xD8};
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

const Bytes endOfImage = {0xFF, 0xD9};
// The length 6 covers itself and the four bytes after it, so a reader that searched for markers
// instead of skipping by length would find a scan here.
const Bytes comment = {0xFF, 0xFE, 0, 6, 0xFF, 0xDA, 3, 1};  // a scan marker inside it is text

struct WorkCase {
    const char* what;
    Bytes bytes;
    std::uint64_t work;
};

class ScanWork : public testing::TestWithParam<WorkCase> {};

TEST_P(ScanWork, SumsTheBlocksOfEveryScansComponents)
{
    EXPECT_EQ(scanWork(GetParam().bytes, blocksOf), GetParam().work);
}

// A component counts again in each scan that names it: 100 + 10 + 1 + 100 = 211. The header cut
// short promises three components but ends after id 2, which leaves 100 + 10. A length of 1 cannot
// cover its own two bytes, and the scan behind it is not counted.
INSTANTIATE_TEST_SUITE_P(Files, ScanWork, testing::Values(
    WorkCase{"NoScan", file({endOfImage}), 0},
    WorkCase{"OneInterleavedScan", file({scan({1, 2, 3}), endOfImage}), 111},
    WorkCase{"ScansOneAfterAnother", file({scan({1}), scan({2}), scan({3}), scan({1}), endOfImage}), 211},
    WorkCase{"UnknownComponent", file({scan({9}), endOfImage}), 0},
    WorkCase{"StuffedZeroAndRestartsInsideTheData", file({scan({1}, {0xFF, 0x00, 0xFF, 0xD3, 0x55}), scan({2}), endOfImage}), 110},
    WorkCase{"FillBytesBeforeAMarker", file({scan({1}, {0x01, 0xFF, 0xFF, 0xFF}), scan({2}), endOfImage}), 110},
    WorkCase{"SegmentBetweenScansPassedOverByItsLength", file({scan({1}), comment, scan({2}), endOfImage}), 110},
    WorkCase{"StrayBytesBetweenSegments", file({comment, {0x00, 0x13}, scan({3}), endOfImage}), 1},
    WorkCase{"NothingAfterTheEndOfImage", file({scan({1}), endOfImage, scan({1})}), 100},
    WorkCase{"CutInsideAScanHeader", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 12, 3, 1, 0, 2}, 110},
    WorkCase{"CutInsideALength", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0}, 0},
    WorkCase{"LengthBelowTwo", file({Bytes{0xFF, 0xE0, 0, 1}, scan({1}), endOfImage}), 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ScanWork, CountsAsManyScansAsARealProgressiveFileHas)
{
    Encoding e;
    e.progressive = true;
    e.fullChroma = true;
    // The casts keep the low eight bits, so each ramp starts again after 16 pixels.
    e.sample = [](int x, int y) { return std::vector<std::uint8_t>{std::uint8_t(x * 16), std::uint8_t(y * 16), 9}; };
    // libjpeg's script for colour: ten scans naming fourteen components in all; ids 1, 2, 3.
    const auto everyComponentOne = [](int id) -> std::uint64_t { return id >= 1 && id <= 3 ? 1 : 0; };
    // With each component worth one block, the sum counts namings, not scans, so a scan missed or
    // read twice changes it.
    EXPECT_EQ(scanWork(encodeJpeg(e), everyComponentOne), 14u);
}

}  // namespace
}  // namespace vizorel::test
