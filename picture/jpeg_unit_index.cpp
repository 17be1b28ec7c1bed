#include "picture/jpeg_unit_index.h"

#include <algorithm>

namespace vizorel {

namespace {

using Refusal = JpegBandRefusal;
using Predictors = JpegUnitWalk::Predictors;

// Below this a chunk's share of the walk costs less than its start.
constexpr std::uint64_t leastChunkBits = std::uint64_t{256} * 1024 * 8;
// A chunk is walked in steps of this, each made ready just before: the copy is spread out over the
// walk, and its bytes are still in the cache when the walk reads them.
constexpr std::uint64_t stepBits = std::uint64_t{64} * 1024 * 8;

}  // namespace

struct JpegChunkWalk {
    // A unit start the chunk's walk reached, and the DC differences it had summed there.
    struct Mark {
        std::uint64_t bit;
        Predictors dc;
    };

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
    // Set once `marks`, `failures`, `at` and `dc` hold: other chunks' walks on read them.
    std::atomic<bool> walked{false};
    // Under the walk's lock.
    bool walkOnPosted = false;
    bool walkedOn = false;

    std::size_t markCount() const { return marks.size() + further.size(); }
    const Mark& mark(std::size_t m) const { return m < marks.size() ? marks[m] : further[m - marks.size()]; }
};

namespace {

using Mark = JpegChunkWalk::Mark;

// From the chunk's first bit to its end, beginning again a bit after every failure. Works on
// locals: the chunks' walks lie side by side in memory.
void walkChunk(const JpegBits& bits, const JpegUnitWalk& walk, JpegChunkWalk& chunk)
{
    std::uint64_t at = chunk.begin;
    Predictors dc{};
    std::vector<Mark> marks = std::move(chunk.marks);  // the room its job reserved, after the marks it keeps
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
    chunk.walked.store(true, std::memory_order_release);
}

// On from where the chunk's walk stopped, until it stands at a unit start that a later chunk's walk
// reached too, or at the data's end (where its walk fails, or ends with no bit left). A later chunk
// not walked yet is walked through.
void walkOn(const JpegBits& bits, const JpegUnitWalk& walk, std::vector<JpegChunkWalk>& walks, std::size_t i)
{
    JpegChunkWalk& chunk = walks[i];
    std::size_t later = i + 1;
    std::optional<std::size_t> shared;  // the first of the later chunk's marks not before `at`
    std::uint64_t at = chunk.at;
    Predictors dc = chunk.dc;
    std::vector<Mark> further;
    for (;;) {
        // A chunk passed over whole has no mark left to share.
        while (later < walks.size() && at >= walks[later].end) {
            ++later;
            shared.reset();
        }
        if (later == walks.size())
            break;
        const JpegChunkWalk& next = walks[later];
        if (!shared && next.walked.load(std::memory_order_acquire))
            shared = static_cast<std::size_t>(std::lower_bound(next.marks.begin(), next.marks.end(), at,
                                                               [](const Mark& mark, std::uint64_t bit) { return mark.bit < bit; }) -
                                              next.marks.begin());
        if (shared) {
            while (*shared < next.marks.size() && next.marks[*shared].bit < at)
                ++*shared;
            if (*shared < next.marks.size() && next.marks[*shared].bit == at) {
                chunk.syncMark = chunk.marks.size() + further.size();
                chunk.nextSyncMark = *shared;
                further.push_back({at, dc});
                break;
            }
        }
        const Mark mark{at, dc};
        // Only the end of the data may stop the true walk; the numbering checks that it was there.
        if (!walk.walkUnit(bits, at, dc)) {
            later = walks.size();
            break;
        }
        further.push_back(mark);
    }
    chunk.syncChunk = later;
    chunk.further = std::move(further);
}

bool failedWithin(const JpegChunkWalk& chunk, std::uint64_t from, std::uint64_t to)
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

// Whether the row's first unit's DC values have codes as absolute values; nothing when the unit
// cannot be read.
std::optional<bool> cuttable(const JpegBits& bits, const JpegUnitWalk& walk, const JpegUnitIndex::Row& row)
{
    bool cuttable = true;
    std::uint64_t at = row.bit;
    for (int block = 0; block < walk.blocksPerUnit(); ++block) {
        const int component = walk.componentOfBlock(block);
        int diff = 0;
        if (!walk.readDc(bits, at, component, diff) || !walk.skipAc(bits, at, component))
            return std::nullopt;
        if (walk.firstOfComponent(block) && walk.dcCode(component, wrappingSum(row.dc[static_cast<std::size_t>(component)], diff)).second == 0)
            cuttable = false;
    }
    return cuttable;
}

// The chunks' first bits: `chunks` of them over the data, or when the rows up to `leadRows` are
// wanted first, one fewer over the bits those rows are estimated to take and one more after them,
// of their size or half the rest, which the last of them walks on into: a chunk a thread. Then
// `chunks` over the rest. Every chunk has a few bits, so that it has a unit start to share.
std::vector<std::uint64_t> cutIntoChunks(std::uint64_t size, int chunks, int leadRows, int unitRows, std::size_t& lead)
{
    const auto piecesOf = [](std::uint64_t bits, int count) {
        return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::max(count, 1)), 1, std::max<std::uint64_t>(bits / 64, 1));
    };
    std::vector<std::uint64_t> starts;
    const auto cut = [&starts, &piecesOf](std::uint64_t from, std::uint64_t to, int count) {
        const std::uint64_t pieces = piecesOf(to - from, count);
        for (std::uint64_t i = 0; i < pieces; ++i)
            starts.push_back(from + (to - from) * i / pieces);
    };
    const std::uint64_t leadBits =
        leadRows > 0 && leadRows < unitRows ? size * static_cast<std::uint64_t>(leadRows) / static_cast<std::uint64_t>(unitRows) : 0;
    if (leadBits < 64 || size - leadBits < 128) {
        cut(0, size, chunks);
        lead = starts.size();
        return starts;
    }
    const int leadPieces = std::max(chunks - 1, 1);
    const std::uint64_t margin = std::min(leadBits / piecesOf(leadBits, leadPieces), (size - leadBits) / 2);
    cut(0, leadBits, leadPieces);
    starts.push_back(leadBits);
    lead = starts.size();
    cut(leadBits + margin, size, chunks);
    return starts;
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
    const std::unique_ptr<JpegUnitIndexWalk> walk = JpegUnitIndexWalk::make(file, layout, chunks, 0, refusal, pool, priority);
    if (!walk)
        return std::nullopt;
    walk->start(pool, priority, nullptr, {});
    walk->waitForEnd();
    if (refusal)
        *refusal = walk->refusal();
    if (walk->state() != JpegUnitIndexWalk::State::Complete)
        return std::nullopt;
    return std::move(*walk->index());
}

std::unique_ptr<JpegUnitIndexWalk> JpegUnitIndexWalk::make(std::span<const std::uint8_t> file, const JpegEntropyLayout& layout,
                                                           int chunks, int leadRows, JpegBandRefusal* refusal,
                                                           BandPool* pool, BandPriority priority)
{
    const auto refuse = [refusal](Refusal why) -> std::unique_ptr<JpegUnitIndexWalk> {
        if (refusal)
            *refusal = why;
        return nullptr;
    };
    if (layout.hasRestartMarkers() || layout.intervals.size() != 1 || layout.unitRows <= 0 || layout.unitsPerRow <= 0)
        return refuse(Refusal::DamagedData);
    std::optional<JpegUnitWalk> walk = JpegUnitWalk::make(layout);
    if (!walk)
        return refuse(Refusal::HuffmanTable);
    const JpegEntropyLayout::Interval data = layout.intervals.front();
    auto unstuffing = std::make_unique<JpegUnstuffing>(file, data.begin, data.end, pool, priority);
    JpegUnitIndex index(unstuffing->takeBytes(), std::move(*walk), layout.unitRows);
    if (refusal)
        *refusal = Refusal::None;
    return std::make_unique<JpegUnitIndexWalk>(Key{}, std::move(index), std::move(unstuffing), layout, chunks, leadRows);
}

JpegUnitIndexWalk::JpegUnitIndexWalk(Key, JpegUnitIndex index, std::unique_ptr<JpegUnstuffing> unstuffing,
                                     const JpegEntropyLayout& layout, int chunks, int leadRows)
    : index_(std::make_shared<JpegUnitIndex>(std::move(index))),
      unstuffing_(std::move(unstuffing)),
      // Each block a DC code and at most 63 AC codes, each of at most 16 bits and 15 extra bits;
      // and the word a read fills ahead.
      longestUnitBytes_(static_cast<std::size_t>(index_->walk().blocksPerUnit()) * 64 * 31 / 8 + 2 * sizeof(std::uint64_t)),
      unitsPerRow_(layout.unitsPerRow),
      units_(static_cast<std::uint64_t>(layout.unitsPerRow) * static_cast<std::uint64_t>(layout.unitRows)),
      leadChunks_(0)
{
    const std::uint64_t size = index_->bits().size();
    const std::vector<std::uint64_t> starts = cutIntoChunks(size, chunks, leadRows, layout.unitRows, leadChunks_);
    walks_ = std::vector<JpegChunkWalk>(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        walks_[i].begin = starts[i];
        walks_[i].end = i + 1 < starts.size() ? starts[i + 1] : size;
    }
}

JpegUnitIndexWalk::~JpegUnitIndexWalk()
{
    waitForEnd();
}

std::vector<std::uint64_t> JpegUnitIndexWalk::chunkStarts() const
{
    std::vector<std::uint64_t> starts;
    for (const JpegChunkWalk& chunk : walks_)
        starts.push_back(chunk.begin);
    return starts;
}

JpegBandRefusal JpegUnitIndexWalk::refusal() const
{
    const std::lock_guard lock(mutex_);
    return refusal_;
}

void JpegUnitIndexWalk::start(BandPool* pool, BandPriority priority, const std::atomic<bool>* stop, std::function<void()> progress)
{
    pool_ = pool;
    priority_ = priority;
    stop_ = stop;
    progress_ = std::move(progress);
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < leadChunks_ && i < walks_.size(); ++i)
            post([this, i] { walkChunkJob(i); });
        restPosted_ = leadChunks_ >= walks_.size();
    }
    if (pool_)
        return;
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard lock(mutex_);
            if (here_.empty())
                return;
            job = std::move(here_.front());
            here_.pop_front();
        }
        job();
    }
}

void JpegUnitIndexWalk::waitForEnd()
{
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return jobs_ == 0; });
}

void JpegUnitIndexWalk::post(std::function<void()> job)
{
    ++jobs_;
    auto run = [this, job = std::move(job)] {
        job();
        // A walk whose every job has ended with nothing known of its end could never end: it is
        // refused, so that nothing waits on it.
        bool stalled = false;
        {
            const std::lock_guard lock(mutex_);
            stalled = jobs_ == 1 && state_.load(std::memory_order_relaxed) == State::Walking;
            if (stalled)
                refuse(Refusal::DamagedData);
        }
        if (stalled && progress_)
            progress_();
        const std::lock_guard lock(mutex_);
        if (--jobs_ == 0)
            ended_.notify_all();
    };
    if (pool_)
        pool_->post(std::move(run), priority_);
    else
        here_.push_back(std::move(run));
}

JpegBits JpegUnitIndexWalk::readyBits(std::size_t from, std::size_t bound)
{
    unstuffing_->ready(from, bound + JpegBits::padding);
    return JpegBits(index_->data_.span().first(bound + JpegBits::padding));
}

std::size_t JpegUnitIndexWalk::reachOf(std::uint64_t end) const
{
    return std::min(static_cast<std::size_t>(end / 8) + 1 + longestUnitBytes_, unstuffing_->size());
}

void JpegUnitIndexWalk::refuse(JpegBandRefusal why)
{
    if (state_.load(std::memory_order_relaxed) != State::Walking)
        return;
    refusal_ = why;
    state_.store(State::Refused, std::memory_order_release);
}

void JpegUnitIndexWalk::walkChunkJob(std::size_t i)
{
    const bool stopped = stop_ && stop_->load(std::memory_order_relaxed);
    const bool walked = !stopped && walkChunkInSteps(walks_[i]);
    bool postRest = false;
    {
        const std::lock_guard lock(mutex_);
        if (!walked && state_.load(std::memory_order_relaxed) == State::Walking)
            state_.store(State::Stopped, std::memory_order_release);
        if (state_.load(std::memory_order_relaxed) == State::Walking) {
            // A chunk's walk on needs the chunk after it walked.
            for (const std::size_t j : {i - 1, i}) {
                if (j >= walks_.size() - 1)
                    continue;
                JpegChunkWalk& chunk = walks_[j];
                if (!chunk.walkOnPosted && chunk.walked.load(std::memory_order_acquire) &&
                    walks_[j + 1].walked.load(std::memory_order_acquire)) {
                    chunk.walkOnPosted = true;
                    post([this, j] { walkOnJob(j); });
                }
            }
            postRest = numberAndSeeToTheRest();
        }
    }
    afterStep(postRest);
}

bool JpegUnitIndexWalk::walkChunkInSteps(JpegChunkWalk& chunk)
{
    JpegChunkWalk step;
    // Room for the marks of a share of the units twice the chunk's, which few chunks outgrow.
    const std::uint64_t bits = std::max<std::uint64_t>(index_->bits().size(), 1);
    step.marks.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(units_, 2 * units_ * (chunk.end - chunk.begin) / bits + 64)));
    std::vector<std::uint64_t> failures;
    Predictors dc{};
    step.begin = chunk.begin;
    do {
        if (step.begin != chunk.begin && stop_ && stop_->load(std::memory_order_relaxed))
            return false;
        step.end = std::min(chunk.end, step.begin + stepBits);
        const std::size_t first = step.marks.size();
        walkChunk(readyBits(static_cast<std::size_t>(step.begin / 8), reachOf(step.end)), index_->walk(), step);
        // Each step's walk sums the differences from zero.
        for (std::size_t m = first; m < step.marks.size(); ++m)
            step.marks[m].dc = plus(step.marks[m].dc, dc, {});
        dc = plus(step.dc, dc, {});
        failures.insert(failures.end(), step.failures.begin(), step.failures.end());
        step.begin = step.at;
    } while (step.begin < chunk.end);
    chunk.at = step.at;
    chunk.dc = dc;
    chunk.marks = std::move(step.marks);
    chunk.failures = std::move(failures);
    chunk.walked.store(true, std::memory_order_release);
    return true;
}

void JpegUnitIndexWalk::walkOnJob(std::size_t i)
{
    const bool stopped = stop_ && stop_->load(std::memory_order_relaxed);
    if (!stopped) {
        // As far as the chunk after it reaches, which it has walked, so is ready; twice as far
        // each time the walk on failed at the bound rather than at a code of the data, so that
        // walking it again stays within twice its length.
        JpegChunkWalk& chunk = walks_[i];
        const auto from = static_cast<std::size_t>(chunk.at / 8);
        std::size_t bound = reachOf(walks_[i + 1].end);
        for (;;) {
            walkOn(readyBits(from, bound), index_->walk(), walks_, i);
            // The unit it failed at begins at most a unit after its last mark.
            const std::uint64_t last = chunk.further.empty() ? chunk.at : chunk.further.back().bit;
            if (chunk.syncChunk < walks_.size() || bound == unstuffing_->size() || last / 8 + 2 * longestUnitBytes_ < bound)
                break;
            bound = std::min(bound + std::max(bound - std::min(bound, from), longestUnitBytes_), unstuffing_->size());
        }
    }
    bool postRest = false;
    {
        const std::lock_guard lock(mutex_);
        if (stopped && state_.load(std::memory_order_relaxed) == State::Walking)
            state_.store(State::Stopped, std::memory_order_release);
        if (state_.load(std::memory_order_relaxed) == State::Walking) {
            walks_[i].walkedOn = true;
            postRest = numberAndSeeToTheRest();
        }
    }
    afterStep(postRest);
}

bool JpegUnitIndexWalk::numberAndSeeToTheRest()
{
    if (!number())
        refuse(Refusal::DamagedData);
    // Due once the numbering stands in the last chunk of the lead.
    const bool due = !restPosted_ && state_.load(std::memory_order_relaxed) == State::Walking && chunk_ + 1 >= leadChunks_;
    restPosted_ = restPosted_ || due;
    return due;
}

void JpegUnitIndexWalk::afterStep(bool postRest)
{
    // The owner hands out what the rows known allow before the rest of the walk joins the queue.
    if (progress_)
        progress_();
    if (!postRest)
        return;
    const std::lock_guard lock(mutex_);
    for (std::size_t i = leadChunks_; i < walks_.size(); ++i)
        post([this, i] { walkChunkJob(i); });
}

bool JpegUnitIndexWalk::numberChunk(JpegChunkWalk& chunk, std::size_t end)
{
    JpegUnitIndex& index = *index_;
    const JpegBits bits = index.bits();
    const Mark& base = chunk.mark(first_);
    auto known = static_cast<std::size_t>(rowsKnown_.load(std::memory_order_relaxed));
    const std::size_t before = known;
    // Only the marks that begin a row: from the first of them on, a row's units apart.
    const auto perRow = static_cast<std::uint64_t>(unitsPerRow_);
    const std::uint64_t unit = unit_ + (next_ - first_);
    if (unit % perRow != 0)
        next_ += static_cast<std::size_t>(perRow - unit % perRow);
    for (; next_ < end && unit_ + (next_ - first_) < units_; next_ += static_cast<std::size_t>(perRow)) {
        const Mark& mark = chunk.mark(next_);
        JpegUnitIndex::Row& row = index.rows_[known];
        row.bit = mark.bit;
        row.dc = plus(dc_, mark.dc, base.dc);
        const std::optional<bool> cut = cuttable(bits, index.walk(), row);
        if (!cut)
            return false;
        row.cuttable = *cut;
        ++known;
    }
    if (known != before)
        rowsKnown_.store(static_cast<int>(known), std::memory_order_release);
    return true;
}

bool JpegUnitIndexWalk::number()
{
    JpegUnitIndex& index = *index_;
    const JpegBits bits = index.bits();
    const std::uint64_t size = bits.size();
    for (;;) {
        JpegChunkWalk& chunk = walks_[chunk_];
        if (!chunk.walked.load(std::memory_order_acquire))
            return true;
        // The true walk begins at the first bit.
        if (chunk_ == 0 && first_ == 0 && (chunk.marks.empty() || chunk.marks.front().bit != 0))
            return false;
        const bool lastChunk = chunk_ + 1 == walks_.size();
        const bool met = lastChunk || chunk.walkedOn;
        // The marks of its walk on are read only once that walk has ended.
        if (first_ >= (met ? chunk.markCount() : chunk.marks.size()))
            return false;
        const Mark& base = chunk.mark(first_);
        if (!met) {
            // Its own marks up to its first failure hold already; the rest once it has met the next.
            const auto failure = std::lower_bound(chunk.failures.begin(), chunk.failures.end(), base.bit);
            const std::size_t end = failure == chunk.failures.end()
                                        ? chunk.marks.size()
                                        : static_cast<std::size_t>(std::lower_bound(chunk.marks.begin(), chunk.marks.end(), *failure,
                                                                                    [](const Mark& mark, std::uint64_t bit) { return mark.bit < bit; }) -
                                                                   chunk.marks.begin());
            return numberChunk(chunk, end);
        }
        const bool last = lastChunk || chunk.syncChunk == walks_.size();
        const std::size_t end = last ? chunk.markCount() : chunk.syncMark;
        if (!numberChunk(chunk, end))
            return false;
        if (!last) {
            const Mark& shared = chunk.mark(chunk.syncMark);
            if (failedWithin(chunk, base.bit, shared.bit))
                return false;
            unit_ += chunk.syncMark - first_;
            dc_ = plus(dc_, shared.dc, base.dc);
            first_ = chunk.nextSyncMark;
            next_ = first_;
            chunk_ = chunk.syncChunk;
            continue;
        }
        // The last unit must end the data, but for the bits that fill its last byte; another
        // chunk's walk may not have met this one's only beyond it.
        if (unit_ >= units_ || units_ - unit_ > end - first_)
            return false;
        std::uint64_t endBit = chunk.mark(first_ + static_cast<std::size_t>(units_ - unit_) - 1).bit;
        Predictors ignored{};
        if (!index.walk().walkUnit(bits, endBit, ignored) || endBit > size || size - endBit >= 8 || failedWithin(chunk, base.bit, endBit))
            return false;
        if (rowsKnown_.load(std::memory_order_relaxed) != static_cast<int>(index.rows_.size()))
            return false;
        index.endBit_ = endBit;
        state_.store(State::Complete, std::memory_order_release);
        return true;
    }
}

}  // namespace vizorel
