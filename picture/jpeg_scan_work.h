#pragma once
// What decoding a JPEG file's scans costs, read from the scan headers before any of it is done: every
// scan is a pass over the coefficient blocks of the components it names, whether it carries data or
// not, so a small file of many empty scans can demand minutes.

#include <cstdint>
#include <functional>
#include <span>

namespace vizorel {

// The blocks of all the file's scans together: for each scan header, the sum of `blocksOf(id)` over
// the component ids it names. Follows the markers as libjpeg does: bytes between segments are
// passed over, entropy-coded data ends at a 0xFF not followed by 0 or a restart code, the end of
// image or of the bytes ends the walk.
std::uint64_t scanWork(std::span<const std::uint8_t> file, const std::function<std::uint64_t(int id)>& blocksOf);

// The most scan work a file may demand: sixteen passes over every component's blocks (a normal
// progressive encoder writes six for greyscale, fourteen for colour), and about a second beyond.
std::uint64_t scanWorkBound(std::uint64_t allBlocks);

}  // namespace vizorel
