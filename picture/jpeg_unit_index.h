#pragma once
// Where each unit row of a baseline JPEG without restart markers begins: the bit of its first unit
// in the scan's unstuffed bits, and every component's DC predictor there. Found by a walk of the
// Huffman codes in chunks on several threads: every chunk but the first starts at an arbitrary bit,
// as if a unit began there, and soon falls into step with the true walk (Huffman codes
// resynchronise). The chunk before, walking on past its end, finds the first unit start both walks
// share; from there the later chunk's findings hold. DC predictors are the sums of the
// differences: each chunk sums its own, and the rows are numbered from the top down as the chunks
// meet, so that the rows near the top are known before the walk of the rest has ended. Anything
// that does not agree (no such point, a code no table has on the true walk, a walk that ends
// elsewhere than at the data's end) refuses.

#include "picture/band_pool.h"
#include "picture/jpeg_entropy_scan.h"
#include "picture/jpeg_huffman_walk.h"
#include "picture/jpeg_unstuffing.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vizorel {

class JpegUnitIndex {
public:
    struct Row {
        std::uint64_t bit = 0;  // of the row's first unit
        JpegUnitWalk::Predictors dc{};
        // The first unit's DC values can be written as absolute values with the file's tables,
        // so a band's stream may begin at this row.
        bool cuttable = false;
    };

    // Walks the layout's one interval in `chunks` chunks, on the pool's threads or, without a
    // pool, on this one (which must not be one of the pool's), and returns once it has ended.
    // Never raises but for memory.
    static std::optional<JpegUnitIndex> build(std::span<const std::uint8_t> file, const JpegEntropyLayout& layout,
                                              BandPool* pool, int chunks, BandPriority priority = BandPriority::Shown,
                                              JpegBandRefusal* refusal = nullptr);
    // The chunks a walk of `layout` is cut into on `threads` threads.
    static int chunksFor(const JpegEntropyLayout& layout, int threads);

    JpegBits bits() const { return JpegBits(data_.span()); }
    const JpegUnitWalk& walk() const { return walk_; }
    // One a unit row; while the index is walked, only the rows it says are known hold.
    const std::vector<Row>& rows() const { return rows_; }
    // One past the last unit's last bit, once the walk is complete.
    std::uint64_t endBit() const { return endBit_; }
    // The memory it holds, and the most its build takes for `layout`.
    std::size_t bytes() const { return data_.size() + rows_.size() * sizeof(Row); }
    static std::size_t buildBytes(const JpegEntropyLayout& layout);

private:
    friend class JpegUnitIndexWalk;
    JpegUnitIndex(JpegUnstuffedBytes data, JpegUnitWalk walk, int unitRows)
        : data_(std::move(data)), walk_(std::move(walk)), rows_(static_cast<std::size_t>(unitRows))
    {
    }

    JpegUnstuffedBytes data_;
    JpegUnitWalk walk_;
    std::vector<Row> rows_;
    std::uint64_t endBit_ = 0;
};

struct JpegChunkWalk;

// The walk that finds a unit index, step by step on a pool: each chunk's walk is a job, each walk
// on past a chunk's end a job once the chunk after has been walked, and the rows are numbered as
// soon as the chunks above them have met. The chunks that hold the rows up to `leadRows` go to the
// pool first; the rest follow once those rows are known, after whatever the progress notice
// handed out meanwhile.
class JpegUnitIndexWalk {
public:
    enum class State { Walking, Complete, Refused, Stopped };

    // Nothing, with the reason, when the layout cannot be indexed (restart markers, a table
    // libjpeg refuses). `leadRows` of 0 walks every chunk in one go. With a pool, the bits are
    // counted on its threads at `priority` while this one, which must not be one of them, waits,
    // and each chunk's job makes its own part of them ready before it walks it.
    static std::unique_ptr<JpegUnitIndexWalk> make(std::span<const std::uint8_t> file, const JpegEntropyLayout& layout,
                                                   int chunks, int leadRows = 0, JpegBandRefusal* refusal = nullptr,
                                                   BandPool* pool = nullptr, BandPriority priority = BandPriority::Shown);
    ~JpegUnitIndexWalk();  // waits for its jobs
    JpegUnitIndexWalk(const JpegUnitIndexWalk&) = delete;
    JpegUnitIndexWalk& operator=(const JpegUnitIndexWalk&) = delete;

    // Hands the walk to the pool and returns, or without a pool walks it here to its end. Once
    // `stop` is set, the walk ends at its next job. `progress` is told on the walk's threads,
    // maybe at the same time, whenever more rows are known or the walk ends; it must not wait.
    void start(BandPool* pool, BandPriority priority, const std::atomic<bool>* stop, std::function<void()> progress);
    // Returns once every job of the walk has ended.
    void waitForEnd();

    State state() const { return state_.load(std::memory_order_acquire); }
    JpegBandRefusal refusal() const;
    // Rows [0, rowsKnown()) of the index hold; all of it, endBit() too, once Complete.
    int rowsKnown() const { return rowsKnown_.load(std::memory_order_acquire); }
    const std::shared_ptr<JpegUnitIndex>& index() const { return index_; }

    // The chunks' first bits, and how many of them are walked before the rest.
    std::vector<std::uint64_t> chunkStarts() const;
    std::size_t leadChunks() const { return leadChunks_; }

private:
    struct Key {};

public:
    JpegUnitIndexWalk(Key, JpegUnitIndex index, std::unique_ptr<JpegUnstuffing> unstuffing, const JpegEntropyLayout& layout,
                      int chunks, int leadRows);

private:
    void post(std::function<void()> job);
    // The bits up to byte `bound`, ready from byte `from` on: a walk that would read past the
    // bound fails there instead.
    JpegBits readyBits(std::size_t from, std::size_t bound);
    // The bytes a walk up to bit `end` may read: every unit it begins ends before this bound.
    std::size_t reachOf(std::uint64_t end) const;
    // False when stopped on the way.
    bool walkChunkInSteps(JpegChunkWalk& chunk);
    void walkChunkJob(std::size_t i);
    void walkOnJob(std::size_t i);
    // Under the lock: numbers the rows the chunks that met allow; false to refuse.
    bool number();
    bool numberChunk(JpegChunkWalk& chunk, std::size_t end);
    // Under the lock, after a job's walk: numbers what it can, and whether the rest is due now.
    bool numberAndSeeToTheRest();
    void refuse(JpegBandRefusal why);
    // After a job's step: tells the owner, hands out the rest of the chunks when due.
    void afterStep(bool postRest);

    std::shared_ptr<JpegUnitIndex> index_;
    std::unique_ptr<JpegUnstuffing> unstuffing_;  // fills the index's bits
    std::size_t longestUnitBytes_;
    std::int64_t unitsPerRow_;
    std::uint64_t units_;
    std::vector<JpegChunkWalk> walks_;
    std::size_t leadChunks_;
    BandPool* pool_ = nullptr;
    BandPriority priority_ = BandPriority::Shown;
    const std::atomic<bool>* stop_ = nullptr;
    std::function<void()> progress_;
    std::deque<std::function<void()>> here_;  // jobs to run on this thread, without a pool

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t jobs_ = 0;        // posted and not ended
    bool restPosted_ = false;
    JpegBandRefusal refusal_ = JpegBandRefusal::None;
    // The numbering: the chunk it stands in, that chunk's first mark on the true walk and the
    // next to number, the unit there and the predictors at the first.
    std::size_t chunk_ = 0;
    std::size_t first_ = 0;
    std::size_t next_ = 0;
    std::uint64_t unit_ = 0;
    JpegUnitWalk::Predictors dc_{};
    std::atomic<int> rowsKnown_{0};
    std::atomic<State> state_{State::Walking};
};

}  // namespace vizorel
