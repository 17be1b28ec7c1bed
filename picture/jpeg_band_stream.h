#pragma once
// A band of a JPEG without restart markers as a file of its own for libjpeg: the file's headers
// with the band's height, the band's units taken from the unit index's bits, moved to begin on a
// byte and stuffed again, the first unit's DC differences made absolute values (its predictors are
// the index's), 1-bits to the end of the last byte, and the end-of-image marker.

#include "picture/jpeg_entropy_scan.h"
#include "picture/jpeg_unit_index.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vizorel {

// The stream of unit rows [top, bottom); empty when row `top` is not cuttable.
std::vector<std::uint8_t> indexedBandStream(std::span<const std::uint8_t> file, const JpegEntropyLayout& layout,
                                            const JpegUnitIndex& index, int top, int bottom);
// The most bytes that stream takes: every byte of it could need stuffing.
std::size_t indexedBandStreamBytes(const JpegEntropyLayout& layout, const JpegUnitIndex& index, int top, int bottom);

}  // namespace vizorel
