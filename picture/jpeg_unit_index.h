#pragma once
// Where each unit row of a baseline JPEG without restart markers begins: the bit of its first unit
// in the scan's unstuffed bits, and every component's DC predictor there. Found by a walk of the
// Huffman codes in chunks on several threads: every chunk but the first starts at an arbitrary bit,
// as if a unit began there, and soon falls into step with the true walk (Huffman codes
// resynchronise). The chunk before, walking on past its end, finds the first unit start both walks
// share; from there the later chunk's findings hold. DC predictors are the sums of the
// differences: each chunk sums its own, and a short serial pass adds them up. Anything that does
// not agree (no such point, a code no table has on the true walk, a walk that ends elsewhere than at
// the data's end) refuses.

#include "picture/band_pool.h"
#include "picture/jpeg_entropy_scan.h"
#include "picture/jpeg_huffman_walk.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vizorel {

class JpegUnitIndex {
public:
    struct Row {
        std::uint64_t bit;  // of the row's first unit
        JpegUnitWalk::Predictors dc;
        // The first unit's DC values can be written as absolute values with the file's tables,
        // so a band's stream may begin at this row.
        bool cuttable;
    };

    // Walks the layout's one interval in `chunks` chunks, on the pool's threads or, without a
    // pool, on this one (which must not be one of the pool's). Never raises but for memory.
    static std::optional<JpegUnitIndex> build(std::span<const std::uint8_t> file, const JpegEntropyLayout& layout,
                                              BandPool* pool, int chunks, BandPriority priority = BandPriority::Shown,
                                              JpegBandRefusal* refusal = nullptr);
    // The chunks a walk of `layout` is cut into on `threads` threads.
    static int chunksFor(const JpegEntropyLayout& layout, int threads);

    JpegBits bits() const { return JpegBits(data_); }
    const JpegUnitWalk& walk() const { return walk_; }
    const std::vector<Row>& rows() const { return rows_; }
    // One past the last unit's last bit.
    std::uint64_t endBit() const { return endBit_; }
    // The memory it holds, and the most its build takes for `layout`.
    std::size_t bytes() const { return data_.size() + rows_.size() * sizeof(Row); }
    static std::size_t buildBytes(const JpegEntropyLayout& layout);

private:
    JpegUnitIndex(std::vector<std::uint8_t> data, JpegUnitWalk walk) : data_(std::move(data)), walk_(std::move(walk)) {}

    std::vector<std::uint8_t> data_;
    JpegUnitWalk walk_;
    std::vector<Row> rows_;
    std::uint64_t endBit_ = 0;
};

}  // namespace vizorel
