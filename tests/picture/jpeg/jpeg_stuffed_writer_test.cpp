// Bits copied into a stuffed stream word by word against the same bits written one at a time: from
// every bit offset, after every number of bits waiting, over data full of 0xFF bytes.

#include "picture/jpeg_stuffed_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vizorel::test {
namespace {

int bitAt(const std::vector<std::uint8_t>& bytes, std::uint64_t at)
{
    return bytes[static_cast<std::size_t>(at / 8)] >> (7 - at % 8) & 1;
}

// The stream a bit at a time: `waiting` bits of a pattern, bits [from, to), 1-bits to the byte's end.
std::vector<std::uint8_t> oneBitAtATime(const std::vector<std::uint8_t>& bytes, int waiting, std::uint64_t from, std::uint64_t to)
{
    std::vector<int> bits;
    for (int i = 0; i < waiting; ++i)
        bits.push_back(i % 3 == 0 ? 0 : 1);
    for (std::uint64_t at = from; at < to; ++at)
        bits.push_back(bitAt(bytes, at));
    while (bits.size() % 8 != 0)
        bits.push_back(1);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        int byte = 0;
        for (std::size_t j = 0; j < 8; ++j)
            byte = byte << 1 | bits[i + j];
        out.push_back(static_cast<std::uint8_t>(byte));
        if (byte == 0xFF)
            out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> copied(const std::vector<std::uint8_t>& bytes, int waiting, std::uint64_t from, std::uint64_t to)
{
    std::vector<std::uint8_t> room(2 * (bytes.size() + 8));
    StuffedWriter out(room.data());
    std::uint32_t pattern = 0;
    for (int i = 0; i < waiting; ++i)
        pattern = pattern << 1 | (i % 3 == 0 ? 0 : 1);
    if (waiting > 0)
        out.put(pattern, waiting);
    out.copy(JpegBits(bytes), from, to);
    out.fill();
    return {room.data(), out.end()};
}

TEST(StuffedWriter, CopiesAsOneBitAtATimeFromEveryOffsetAndThroughEveryRunOf0xFF)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    std::mt19937 random(23);
    std::vector<std::uint8_t> noise(300);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> sparse(300);  // 0xFF one byte in four, the rest noise
    for (std::size_t i = 0; i < sparse.size(); ++i)
        sparse[i] = random() % 4 == 0 ? 0xFF : static_cast<std::uint8_t>(random() % 255);
    std::vector<std::uint8_t> runs;  // runs of 1 to 9 0xFF bytes between others
    for (int run = 1; runs.size() < 300; run = run % 9 + 1) {
        runs.insert(runs.end(), static_cast<std::size_t>(run), 0xFF);
        runs.push_back(static_cast<std::uint8_t>(0x7F + run));
    }
    std::vector<std::uint8_t> tail(200, 0x12);  // 0xFF only at the data's end
    tail.back() = 0xFF;
    const Case cases[] = {
        {"noise", noise},
        {"0xFF one byte in four", sparse},
        {"runs of 0xFF", runs},
        {"every byte 0xFF", std::vector<std::uint8_t>(300, 0xFF)},
        {"0xFF at the end", tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = c.data;
        const std::uint64_t dataBits = bytes.size() * 8;
        bytes.resize(bytes.size() + JpegBits::padding, 0);
        for (const int waiting : {0, 1, 7, 8, 13, 31})
            for (std::uint64_t from = 0; from < 72; ++from)
                for (const std::uint64_t length : {0u, 1u, 63u, 64u, 65u, 120u, 127u, 513u, 1000u}) {
                    const std::uint64_t to = std::min(from + length, dataBits);
                    ASSERT_EQ(copied(bytes, waiting, from, to), oneBitAtATime(bytes, waiting, from, to))
                        << waiting << " bits waiting, bits " << from << " to " << to;
                }
        // To the last bit of the data.
        for (std::uint64_t from = dataBits - 200; from < dataBits; from += 7)
            ASSERT_EQ(copied(bytes, 5, from, dataBits), oneBitAtATime(bytes, 5, from, dataBits)) << "from " << from;
    }
}

}  // namespace
}  // namespace vizorel::test
