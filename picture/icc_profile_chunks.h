#pragma once
// An ICC profile that a JPEG carries in pieces: APP2 segments named "ICC_PROFILE", each with its
// sequence number (from 1) and the count of pieces, in any order.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vizorel {

// Profiles larger than this are not read: no camera or screen profile comes near it.
constexpr std::size_t largestProfile = std::size_t{4} << 20;

// Whether an APP2 payload is a piece of an ICC profile at all.
bool isIccProfileChunk(std::span<const std::uint8_t> app2);

// The profile from the payloads of the file's APP2 segments (others among them are passed over);
// empty when a piece is missing or doubled, the counts disagree, or the whole is over largestProfile.
std::vector<std::uint8_t> assembleIccProfile(const std::vector<std::span<const std::uint8_t>>& app2Payloads);

}  // namespace vizorel
