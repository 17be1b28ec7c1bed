#pragma once
// The entropy-coded bytes of a scan with each 0xFF's stuffed 0x00 left out, as the Huffman walk
// reads them: on this thread, or cut into pieces on a pool's threads, so that the copy and the
// page faults of its fresh buffer are shared out. Either way the same bytes.

#include "picture/band_pool.h"

#include <algorithm>
#include <atomic>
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

// The same bytes made ready a block at a time, by whichever thread first needs a block: the walk's
// jobs copy their own part just before they walk it, so that the copy is shared out with the walk
// rather than done by every thread at once ahead of it. Only counted when made, on the pool's
// threads (the caller, not one of them, waits), so that every block's place and the size are
// known. Without a pool of two threads or more, copied whole at once here.
class JpegUnstuffing {
public:
    // The file's bytes made ready at once for `size` of them: small enough for the walk's jobs to
    // share the copy finely, large enough that a block's state costs nothing beside its copy.
    // A small file still has a few dozen, so that its walks and the fuzz targets make them ready
    // apart as a photo's walks do.
    static std::size_t blockBytesFor(std::size_t size) { return std::clamp<std::size_t>(size / 64, 256, std::size_t{32} * 1024); }

    JpegUnstuffing(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, BandPool* pool = nullptr,
                   BandPriority priority = BandPriority::Shown);
    JpegUnstuffing(const JpegUnstuffing&) = delete;
    JpegUnstuffing& operator=(const JpegUnstuffing&) = delete;

    // The bytes without the padding.
    std::size_t size() const { return size_; }
    // The buffer, given away once: size() bytes, then the padding, already zeros. Its bytes hold
    // only where ready() was called; this object must outlive those calls.
    JpegUnstuffedBytes takeBytes() { return std::move(bytes_); }
    // Copies the blocks of [from, to) nobody has begun and waits for those another thread is
    // copying; from then on those bytes hold for this thread. Any thread, at the same time too.
    void ready(std::size_t from, std::size_t to);

private:
    enum BlockState : int { untouched, copying, copied };

    std::span<const std::uint8_t> file_;
    JpegUnstuffedBytes bytes_;
    std::uint8_t* out_ = nullptr;
    std::size_t size_ = 0;
    // Block b is [cuts_[b], cuts_[b + 1]) of the file and begins at places_[b] of the bytes.
    std::vector<std::size_t> cuts_;
    std::vector<std::size_t> places_;
    std::unique_ptr<std::atomic<int>[]> states_;  // by block; null when copied whole at once
};

// Where the pieces of [begin, end) begin, `pieces` + 1 of them with `end` last: as even as can be,
// but never at a byte an 0xFF leaves out.
std::vector<std::size_t> unstuffingCuts(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end,
                                        std::size_t pieces);

}  // namespace vizorel
