/*
 * Adds up the cost of a file's scans by stepping from marker to marker, decoding no coefficients.
 * scanWork jumps over a segment by its length and, after a scan header, searches for the marker
 * that ends the coded data. The caller supplies the block count for a component id, and
 * scanWorkBound gives the limit to hold the sum against.
 */
#include "picture/jpeg_scan_work.h"

#include <cstring>

namespace vizorel {

namespace {

constexpr std::uint8_t startOfScan = 0xDA;
constexpr std::uint8_t endOfImage = 0xD9;

bool standsAlone(std::uint8_t code)
{
    // Start of image, temporary, and the restart markers carry no length.
    return code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

// The offset of the marker that ends the entropy-coded data starting at `at`.
std::size_t endOfEntropyData(std::span<const std::uint8_t> file, std::size_t at)
{
    while (at < file.size()) {
        const void* found = std::memchr(file.data() + at, 0xFF, file.size() - at);
        if (!found)
            return file.size();
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - file.data());
        if (at + 1 >= file.size())
            return file.size();
        const std::uint8_t next = file[at + 1];
        // A 0xFF followed by another 0xFF also stops here; scanWork then skips the fill bytes.
        if (next != 0 && !(next >= 0xD0 && next <= 0xD7))
            return at;
        at += 2;
    }
    return file.size();
}

}  // namespace

std::uint64_t scanWork(std::span<const std::uint8_t> file, const std::function<std::uint64_t(int id)>& blocksOf)
{
    std::uint64_t work = 0;
    std::size_t at = 0;
    while (at + 1 < file.size()) {
        // One byte at a time, so that in FF FF DA the second FF still pairs with DA.
        if (file[at] != 0xFF || file[at + 1] == 0xFF || file[at + 1] == 0) {
            ++at;  // stray or fill bytes
            continue;
        }
        const std::uint8_t code = file[at + 1];
        at += 2;
        if (code == endOfImage)
            break;
        if (standsAlone(code))
            continue;
        if (at + 2 > file.size())
            break;
        // Big-endian, and counting its own two bytes: 00 0C is 12, which added to `at` lands just
        // past the segment.
        const std::size_t length = std::size_t{file[at]} << 8 | file[at + 1];
        if (length < 2)
            break;
        if (code == startOfScan && at + 2 < file.size()) {
            const std::size_t count = file[at + 2];
            // Each component takes two bytes, its id first, so ids lie at offsets 3, 5, 7; a
            // header cut short adds only the ids present.
            for (std::size_t i = 0; i < count && at + 3 + 2 * i < file.size(); ++i)
                work += blocksOf(file[at + 3 + 2 * i]);
        }
        at += length;
        if (code == startOfScan)
            at = endOfEntropyData(file, at);
    }
    return work;
}

std::uint64_t scanWorkBound(std::uint64_t allBlocks)
{
    constexpr std::uint64_t passes = 16;
    constexpr std::uint64_t beyond = std::uint64_t{1} << 27;
    // For 1,000,000 blocks this is 16,000,000 + 134,217,728 = 150,217,728.
    return passes * allBlocks + beyond;
}

}  // namespace vizorel
