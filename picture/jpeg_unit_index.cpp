#include "picture/jpeg_unit_index.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vizorel {

namespace {

using Refusal = JpegBandRefusal;
using Predictors = JpegUnitWalk::Predictors;

// Below this a chunk's share of the walk costs less than its start.
constexpr std::uint64_t leastChunkBits = std::uint64_t{256} * 1024 * 8;

// A unit start a chunk's walk reached, and the DC differences it had summed there.
struct Mark {
    std::uint64_t bit;
    Predictors dc;
};

struct ChunkWalk {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::vector<Mark> marks;
    // The marks of the walk on past the end, apart while other chunks' walks read `marks`.
    std::vector<Mark> further;
    // Unit starts where the walk failed and began again a bit later: none may lie on the true walk.
    std::vector<std::uint64_t> failures;
    std::uint64_t at = 0;  // where the walk stands
    Predictors dc{};
    // Set by the walk on past the end: the later chunk whose walk it met (or the count of chunks
    // when it walked to the data's end), the first of its marks that chunk shares, and that
    // chunk's mark there.
    std::size_t syncChunk = 0;
    std::size_t syncMark = 0;
    std::size_t nextSyncMark = 0;
};

// From the chunk's first bit to its end, beginning again a bit after every failure. Works on
// locals: the chunks' walks lie side by side in memory.
void walkChunk(const JpegBits& bits, const JpegUnitWalk& walk, ChunkWalk& chunk)
{
    std::uint64_t at = chunk.begin;
    Predictors dc{};
    std::vector<Mark> marks;
    std::vector<std::uint64_t> failures;
    while (at < chunk.end) {
        const std::uint64_t start = at;
        Predictors sums = dc;
        if (walk.walkUnit(bits, at, sums)) {
            marks.push_back({start, dc});
            dc = sums;
        } else {
            failures.push_back(start);
            at = start + 1;
        }
    }
    chunk.at = at;
    chunk.dc = dc;
    chunk.marks = std::move(marks);
    chunk.failures = std::move(failures);
}

// On from where the chunk's walk stopped, until it stands at a unit start that a later chunk's walk
// reached too, or at the data's end (where its walk fails, or ends with no bit left).
void walkOn(const JpegBits& bits, const JpegUnitWalk& walk, std::vector<ChunkWalk>& walks, std::size_t i)
{
    ChunkWalk& chunk = walks[i];
    const auto firstAfter = [&chunk](const ChunkWalk& later) {
        return std::lower_bound(later.marks.begin(), later.marks.end(), chunk.at,
                                [](const Mark& mark, std::uint64_t bit) { return mark.bit < bit; });
    };
    std::size_t later = i + 1;
    auto shared = firstAfter(walks[later]);
    std::uint64_t at = chunk.at;
    Predictors dc = chunk.dc;
    std::vector<Mark> further;
    for (;;) {
        // A chunk passed over whole has no mark left to share.
        while (later < walks.size() && at >= walks[later].end)
            if (++later < walks.size())
                shared = firstAfter(walks[later]);
        if (later == walks.size())
            break;
        const std::vector<Mark>& marks = walks[later].marks;
        while (shared != marks.end() && shared->bit < at)
            ++shared;
        if (shared != marks.end() && shared->bit == at) {
            chunk.syncMark = chunk.marks.size() + further.size();
            chunk.nextSyncMark = static_cast<std::size_t>(shared - marks.begin());
            further.push_back({at, dc});
            break;
        }
        const Mark mark{at, dc};
        // Only the end of the data may stop the true walk; the stitch checks that it was there.
        if (!walk.walkUnit(bits, at, dc)) {
            later = walks.size();
            break;
        }
        further.push_back(mark);
    }
    chunk.syncChunk = later;
    chunk.further = std::move(further);
}

// Runs `job(i)` for i below `count` on the pool, or here without one, and returns when all ended.
void runAll(BandPool* pool, BandPriority priority, std::size_t count, const std::function<void(std::size_t)>& job)
{
    if (!pool || count == 1) {
        for (std::size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t left = count;
    for (std::size_t i = 0; i < count; ++i)
        pool->post([&, i] {
            job(i);
            const std::lock_guard lock(mutex);
            if (--left == 0)
                ended.notify_all();
        }, priority);
    std::unique_lock lock(mutex);
    ended.wait(lock, [&left] { return left == 0; });
}

bool failedWithin(const ChunkWalk& chunk, std::uint64_t from, std::uint64_t to)
{
    const auto first = std::lower_bound(chunk.failures.begin(), chunk.failures.end(), from);
    return first != chunk.failures.end() && *first < to;
}

Predictors plus(Predictors base, const Predictors& to, const Predictors& from)
{
    for (std::size_t c = 0; c < base.size(); ++c)
        base[c] = static_cast<int>(static_cast<unsigned>(base[c]) + static_cast<unsigned>(to[c]) - static_cast<unsigned>(from[c]));
    return base;
}

}  // namespace

std::size_t JpegUnitIndex::buildBytes(const JpegEntropyLayout& layout)
{
    const std::size_t data = layout.intervals.empty() ? 0 : layout.intervals.front().end - layout.intervals.front().begin;
    const std::size_t units = static_cast<std::size_t>(layout.unitsPerRow) * static_cast<std::size_t>(layout.unitRows);
    // Every unit is marked once, and some twice where a chunk walks on into the next.
    return data + JpegBits::padding + 2 * units * sizeof(Mark) + static_cast<std::size_t>(layout.unitRows) * sizeof(Row);
}

int JpegUnitIndex::chunksFor(const JpegEntropyLayout& layout, int threads)
{
    if (layout.intervals.size() != 1)
        return 1;
    const std::uint64_t bits = 8 * static_cast<std::uint64_t>(layout.intervals.front().end - layout.intervals.front().begin);
    return static_cast<int>(std::clamp<std::uint64_t>(bits / leastChunkBits, 1, static_cast<std::uint64_t>(std::max(threads, 1))));
}

std::optional<JpegUnitIndex> JpegUnitIndex::build(std::span<const std::uint8_t> file, const JpegEntropyLayout& layout,
                                                  BandPool* pool, int chunks, BandPriority priority, JpegBandRefusal* refusal)
{
    const auto refuse = [refusal](Refusal why) -> std::optional<JpegUnitIndex> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    if (layout.hasRestartMarkers() || layout.intervals.size() != 1)
        return refuse(Refusal::DamagedData);
    std::optional<JpegUnitWalk> walk = JpegUnitWalk::make(layout);
    if (!walk)
        return refuse(Refusal::HuffmanTable);
    const JpegEntropyLayout::Interval data = layout.intervals.front();
    JpegUnitIndex index(unstuffedEntropy(file, data.begin, data.end), std::move(*walk));
    const JpegBits bits = index.bits();
    const JpegUnitWalk& unitWalk = index.walk_;
    const std::uint64_t size = bits.size();

    // Chunks of at least a few bits each, so that every chunk has a unit start to share.
    const auto count = static_cast<std::size_t>(std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::max(chunks, 1)), 1, std::max<std::uint64_t>(size / 64, 1)));
    std::vector<ChunkWalk> walks(count);
    for (std::size_t i = 0; i < count; ++i) {
        walks[i].begin = size * i / count;
        walks[i].end = size * (i + 1) / count;
    }
    runAll(pool, priority, count, [&](std::size_t i) { walkChunk(bits, unitWalk, walks[i]); });
    runAll(pool, priority, count - 1, [&](std::size_t i) { walkOn(bits, unitWalk, walks, i); });
    for (ChunkWalk& chunk : walks)
        chunk.marks.insert(chunk.marks.end(), chunk.further.begin(), chunk.further.end());

    // Each chunk's marks hold from the one an earlier chunk's walk met on; number them and add up
    // their predictors, chunk by chunk along the true walk.
    const std::uint64_t units = static_cast<std::uint64_t>(layout.unitsPerRow) * static_cast<std::uint64_t>(layout.unitRows);
    index.rows_.reserve(static_cast<std::size_t>(layout.unitRows));
    std::size_t first = 0;   // this chunk's first true mark
    std::uint64_t unit = 0;  // its unit's number
    Predictors dc{};         // and the predictors there
    std::uint64_t endBit = 0;
    for (std::size_t i = 0;;) {
        const ChunkWalk& chunk = walks[i];
        const bool last = i + 1 == count || chunk.syncChunk == count;
        const std::size_t end = last ? chunk.marks.size() : chunk.syncMark;
        // The true walk begins at the first bit.
        if (first >= chunk.marks.size() || (i == 0 && chunk.marks.front().bit != 0))
            return refuse(Refusal::DamagedData);
        const Mark base = chunk.marks[first];
        for (std::size_t m = first; m < end && unit + (m - first) < units; ++m)
            if ((unit + (m - first)) % static_cast<std::uint64_t>(layout.unitsPerRow) == 0)
                index.rows_.push_back({chunk.marks[m].bit, plus(dc, chunk.marks[m].dc, base.dc), false});
        if (!last) {
            const Mark& shared = chunk.marks[chunk.syncMark];
            if (failedWithin(chunk, base.bit, shared.bit))
                return refuse(Refusal::DamagedData);
            unit += chunk.syncMark - first;
            dc = plus(dc, shared.dc, base.dc);
            first = chunk.nextSyncMark;
            i = chunk.syncChunk;
            continue;
        }
        // The last unit must end the data, but for the bits that fill its last byte; another
        // chunk's walk may not have met this one's only beyond it.
        if (unit >= units || units - unit > end - first)
            return refuse(Refusal::DamagedData);
        endBit = chunk.marks[first + static_cast<std::size_t>(units - unit) - 1].bit;
        Predictors ignored{};
        if (!unitWalk.walkUnit(bits, endBit, ignored) || endBit > size || size - endBit >= 8 ||
            failedWithin(chunk, base.bit, endBit))
            return refuse(Refusal::DamagedData);
        break;
    }
    if (index.rows_.size() != static_cast<std::size_t>(layout.unitRows))
        return refuse(Refusal::DamagedData);
    index.endBit_ = endBit;

    // A band may begin at a row whose first unit's DC values have codes as absolute values.
    for (Row& row : index.rows_) {
        row.cuttable = true;
        std::uint64_t at = row.bit;
        for (int block = 0; block < unitWalk.blocksPerUnit(); ++block) {
            const int component = unitWalk.componentOfBlock(block);
            int diff = 0;
            if (!unitWalk.readDc(bits, at, component, diff) || !unitWalk.skipAc(bits, at, component))
                return refuse(Refusal::DamagedData);
            if (unitWalk.firstOfComponent(block) &&
                unitWalk.dcCode(component, wrappingSum(row.dc[static_cast<std::size_t>(component)], diff)).second == 0)
                row.cuttable = false;
        }
    }
    if (refusal)
        *refusal = Refusal::None;
    return index;
}

}  // namespace vizorel
