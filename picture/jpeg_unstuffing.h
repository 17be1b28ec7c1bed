#pragma once
// The entropy-coded bytes of a scan with each 0xFF's stuffed 0x00 left out, as the Huffman walk
// reads them: on this thread, or cut into pieces on a pool's threads, so that the copy and the
// page faults of its fresh buffer are shared out. Either way the same bytes.

#include "picture/band_pool.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vizorel {

// Bytes that are written once, and not zero-filled before: room for `capacity`, of which the first
// `size()` hold.
class JpegUnstuffedBytes {
public:
    JpegUnstuffedBytes() = default;
    explicit JpegUnstuffedBytes(std::size_t capacity)
        : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), size_(capacity)
    {
    }

    std::uint8_t* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    // At most the capacity.
    void shrink(std::size_t size) { size_ = std::min(size, size_); }
    std::span<const std::uint8_t> span() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

// The bytes of [begin, end) of the file with each 0xFF's following byte left out, then JpegBits's
// padding of zeros; the range must hold no marker. With a pool, in as many pieces as it has
// threads, posted at `priority`; the caller, which must not be one of the pool's threads, waits.
JpegUnstuffedBytes unstuffedEntropy(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end,
                                    BandPool* pool = nullptr, BandPriority priority = BandPriority::Shown);

// Where the pieces of [begin, end) begin, `pieces` + 1 of them with `end` last: as even as can be,
// but never at a byte an 0xFF leaves out.
std::vector<std::size_t> unstuffingCuts(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end,
                                        std::size_t pieces);

}  // namespace vizorel
