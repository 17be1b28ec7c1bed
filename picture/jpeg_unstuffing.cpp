#include "picture/jpeg_unstuffing.h"

#include "picture/jpeg_huffman_walk.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace vizorel {
namespace {

// Copies [from, to) to `out` without the bytes an 0xFF leaves out; `from` must not be such a byte.
// Returns the bytes kept.
std::size_t unstuffPiece(const std::uint8_t* file, std::size_t from, std::size_t to, std::uint8_t* out)
{
    std::size_t kept = 0;
    std::size_t at = from;
#if defined(__x86_64__)
    // Sixteen bytes at a time, up to and with the first 0xFF among them, stored whole: what
    // follows it is written over next. At least half of the bytes are kept (each left out follows
    // a kept 0xFF), so while 32 are left the store stays within this piece's output.
    const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
    while (to - at >= 32) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(file + at));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, full)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), bytes);
        const std::size_t taken = found == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(found)) + 1;
        kept += taken;
        at += found == 0 ? taken : taken + 1;  // past the stuffed zero
    }
#endif
    while (at < to) {
        const void* found = std::memchr(file + at, 0xFF, to - at);
        const std::size_t stop = found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - file) + 1 : to;
        std::memcpy(out + kept, file + at, stop - at);
        kept += stop - at;
        at = found ? stop + 1 : to;  // past the stuffed zero
    }
    return kept;
}

#if defined(__x86_64__)
// Bit k set where byte k of the 64 is 0xFF.
std::uint64_t fullBytes(const std::uint8_t* bytes)
{
    const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
        mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, full)))} << (16 * i);
    }
    return mask;
}

// std::popcount without the processor's instruction, which the build may not assume, and without
// the call the compiler makes for it then.
std::uint64_t bitCount(std::uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555U;
    x = (x & 0x3333333333333333U) + ((x >> 2) & 0x3333333333333333U);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FU;
    return (x * 0x0101010101010101U) >> 56;
}
#endif

// The bytes unstuffPiece keeps of [from, to), counted without a branch on each 0xFF: where no two
// 0xFF bytes stand side by side, each leaves out the byte after it.
std::size_t countKept(const std::uint8_t* file, std::size_t from, std::size_t to)
{
    std::size_t leftOut = 0;
    bool skip = false;  // the byte at `at` follows a kept 0xFF
    std::size_t at = from;
    const auto oneByOne = [&](std::size_t stop) {
        for (; at < stop; ++at) {
            if (skip) {
                skip = false;
                ++leftOut;
            } else {
                skip = file[at] == 0xFF;
            }
        }
    };
#if defined(__x86_64__)
    while (to - at >= 64) {
        const std::uint64_t full = fullBytes(file + at);
        const std::uint64_t after = full << 1 | (skip ? 1 : 0);
        if ((full & after) != 0) {
            oneByOne(at + 64);
            continue;
        }
        leftOut += static_cast<std::size_t>(bitCount(after));
        skip = (full >> 63) != 0;
        at += 64;
    }
#endif
    oneByOne(to);
    return to - from - leftOut;
}

// Runs `job(i)` for each piece on the pool and returns once all have ended, also when a post fails.
class PieceJobs {
public:
    explicit PieceJobs(BandPool& pool, BandPriority priority) : pool_(pool), priority_(priority) {}
    ~PieceJobs() { wait(); }
    PieceJobs(const PieceJobs&) = delete;
    PieceJobs& operator=(const PieceJobs&) = delete;

    template <typename Job>
    void run(std::size_t pieces, const Job& job)
    {
        for (std::size_t i = 0; i < pieces; ++i) {
            {
                const std::lock_guard lock(mutex_);
                ++left_;
            }
            try {
                pool_.post(
                    [this, &job, i] {
                        job(i);
                        const std::lock_guard lock(mutex_);
                        if (--left_ == 0)
                            ended_.notify_all();
                    },
                    priority_);
            } catch (...) {
                const std::lock_guard lock(mutex_);
                --left_;
                throw;
            }
        }
        wait();
    }

private:
    void wait()
    {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return left_ == 0; });
    }

    BandPool& pool_;
    BandPriority priority_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t left_ = 0;
};

}  // namespace

std::vector<std::size_t> unstuffingCuts(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end,
                                        std::size_t pieces)
{
    std::vector<std::size_t> cuts{begin};
    const std::size_t size = end - begin;
    for (std::size_t i = 1; i < pieces; ++i) {
        const std::size_t last = cuts.back();
        std::size_t cut = std::max(begin + size / pieces * i + size % pieces * i / pieces, last);
        // The byte at `last` is kept; from there on every 0xFF that is kept leaves out the byte
        // after it, so in a run of 0xFF bytes every other one is kept.
        std::size_t run = cut;
        while (run > last && file[run - 1] == 0xFF)
            --run;
        if ((cut - run) % 2 == 1)
            ++cut;  // the byte at `cut` is the stuffed one
        cuts.push_back(std::min(cut, end));
    }
    cuts.push_back(end);
    return cuts;
}

JpegUnstuffedBytes unstuffedEntropy(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end,
                                    BandPool* pool, BandPriority priority)
{
    const std::size_t pieces = pool ? static_cast<std::size_t>(pool->threadCount()) : 1;
    if (pieces <= 1) {
        // One pass into room for every byte: the few stuffed ones are not worth a count first.
        JpegUnstuffedBytes bytes(end - begin + JpegBits::padding);
        const std::size_t kept = unstuffPiece(file.data(), begin, end, bytes.data());
        std::memset(bytes.data() + kept, 0, JpegBits::padding);
        bytes.shrink(kept + JpegBits::padding);
        return bytes;
    }
    const std::vector<std::size_t> cuts = unstuffingCuts(file, begin, end, pieces);
    std::vector<std::size_t> places(pieces + 1, 0);
    PieceJobs jobs(*pool, priority);
    jobs.run(pieces, [&file, &cuts, &places](std::size_t i) {
        places[i + 1] = countKept(file.data(), cuts[i], cuts[i + 1]);
    });
    for (std::size_t i = 0; i < pieces; ++i)
        places[i + 1] += places[i];
    JpegUnstuffedBytes bytes(places.back() + JpegBits::padding);
    std::uint8_t* out = bytes.data();
    jobs.run(pieces, [&file, &cuts, &places, out](std::size_t i) {
        unstuffPiece(file.data(), cuts[i], cuts[i + 1], out + places[i]);
    });
    std::memset(out + places.back(), 0, JpegBits::padding);
    return bytes;
}

JpegUnstuffing::JpegUnstuffing(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, BandPool* pool,
                               BandPriority priority)
    : file_(file)
{
    const std::size_t blockBytes = blockBytesFor(end - begin);
    const std::size_t blocks = std::max<std::size_t>((end - begin + blockBytes - 1) / blockBytes, 1);
    const std::size_t pieces = std::min(static_cast<std::size_t>(pool ? pool->threadCount() : 1), blocks);
    if (pieces <= 1) {
        bytes_ = unstuffedEntropy(file, begin, end);
        out_ = bytes_.data();
        size_ = bytes_.size() - JpegBits::padding;
        return;
    }
    cuts_ = unstuffingCuts(file, begin, end, blocks);
    places_.assign(blocks + 1, 0);
    PieceJobs jobs(*pool, priority);
    jobs.run(pieces, [this, blocks, pieces](std::size_t i) {
        for (std::size_t b = blocks * i / pieces; b < blocks * (i + 1) / pieces; ++b)
            places_[b + 1] = countKept(file_.data(), cuts_[b], cuts_[b + 1]);
    });
    for (std::size_t b = 0; b < blocks; ++b)
        places_[b + 1] += places_[b];
    size_ = places_.back();
    bytes_ = JpegUnstuffedBytes(size_ + JpegBits::padding);
    out_ = bytes_.data();
    std::memset(out_ + size_, 0, JpegBits::padding);
    states_ = std::make_unique<std::atomic<int>[]>(blocks);
}

void JpegUnstuffing::ready(std::size_t from, std::size_t to)
{
    to = std::min(to, size_);
    if (!states_ || from >= to)
        return;
    const std::size_t blocks = cuts_.size() - 1;
    auto b = static_cast<std::size_t>(std::upper_bound(places_.begin(), places_.end(), from) - places_.begin()) - 1;
    for (; b < blocks && places_[b] < to; ++b) {
        std::atomic<int>& state = states_[b];
        int seen = state.load(std::memory_order_acquire);
        if (seen == untouched && state.compare_exchange_strong(seen, copying, std::memory_order_acquire)) {
            // Its stores stay within the block's own bytes: other blocks are copied beside it.
            unstuffPiece(file_.data(), cuts_[b], cuts_[b + 1], out_ + places_[b]);
            state.store(copied, std::memory_order_release);
            state.notify_all();
            continue;
        }
        // Whoever copies it does nothing else meanwhile: the wait is short and always ends.
        while (seen != copied) {
            state.wait(seen, std::memory_order_acquire);
            seen = state.load(std::memory_order_acquire);
        }
    }
}

}  // namespace vizorel
