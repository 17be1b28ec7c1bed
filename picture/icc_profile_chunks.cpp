/*
 * Joins an ICC profile that is split over several APP2 payloads. Each chunk carries its number and
 * the chunk count, so chunks may come in any order. A contradiction, a gap or too large a total
 * gives an empty vector, not a partial profile.
 */
#include "picture/icc_profile_chunks.h"

#include <cstring>

namespace vizorel {

namespace {

constexpr std::uint8_t chunkName[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr std::size_t chunkHeader = sizeof chunkName + 2;

}  // namespace

bool isIccProfileChunk(std::span<const std::uint8_t> app2)
{
    return app2.size() >= chunkHeader && std::memcmp(app2.data(), chunkName, sizeof chunkName) == 0;
}

std::vector<std::uint8_t> assembleIccProfile(const std::vector<std::span<const std::uint8_t>>& app2Payloads)
{
    // Indexed by the one-byte sequence number from 1; slot 0 stays unused.
    std::span<const std::uint8_t> pieces[256] = {};
    bool present[256] = {};
    int count = 0;
    std::size_t total = 0;
    for (const std::span<const std::uint8_t> payload : app2Payloads) {
        if (!isIccProfileChunk(payload))
            continue;
        const int sequence = payload[sizeof chunkName];
        const int of = payload[sizeof chunkName + 1];
        // The first chunk sets the count for the rest; a count of 0 fails the range test below.
        if (count == 0)
            count = of;
        if (of != count || sequence < 1 || sequence > count || present[sequence])
            return {};
        present[sequence] = true;
        pieces[sequence] = payload.subspan(chunkHeader);
        total += pieces[sequence].size();
        if (total > largestProfile)
            return {};
    }
    // Chunks 1 and 3 of 3 fail here at 2.
    for (int i = 1; i <= count; ++i)
        if (!present[i])
            return {};
    std::vector<std::uint8_t> profile;
    profile.reserve(total);
    for (int i = 1; i <= count; ++i)
        profile.insert(profile.end(), pieces[i].begin(), pieces[i].end());
    return profile;
}

}  // namespace vizorel
