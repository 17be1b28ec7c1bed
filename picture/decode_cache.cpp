/*
 * Decides which file is decoded next and where decoded memory goes. decodeShown() and startNext()
 * hand a FileDecode to post(); its work runs on the decoding thread, and its ending comes back
 * through ended(), which settles the result and calls startNext() again. A decode is tracked in
 * shown_ or entries_ until it is let go, while running_ marks the one ahead whose ending is still
 * due. These fields have no lock, so the methods belong on the event loop's thread, where the
 * endings run. Memory let go passes to pool_, which fitPool() trims to what room() leaves.
 */
#include "picture/decode_cache.h"

#include "picture/format_table.h"
#include "picture/graphic.h"
#include "picture/jpeg_graphic.h"
#include "picture/picture_memory_limit.h"

#include <algorithm>

namespace vizorel {

namespace {

bool among(const std::vector<std::string>& paths, const std::string& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

DecodeCache::DecodeCache(std::function<std::size_t()> shownMemory) : shownMemory_(std::move(shownMemory)) {}

DecodeCache::~DecodeCache()
{
    // The running decode is waited for: ask every one to stop first.
    if (shown_)
        shown_->stop();
    for (const auto& entry : entries_)
        entry->stop();
    threads_.reset();
}

void DecodeCache::startThreads(std::function<void(std::exception_ptr)> failureDoor, std::function<void(FileDecode&)> shownEnded,
                               std::function<void()> viewFinal)
{
    shownEnded_ = std::move(shownEnded);
    viewFinal_ = std::move(viewFinal);
    if (!bands_)
        bands_ = std::make_unique<BandPool>();
    // A second call replaces the two notices above but keeps the first threads and their failure
    // door.
    if (!threads_)
        threads_ = std::make_unique<DecodeThreads>(std::move(failureDoor));
}

std::size_t DecodeCache::room() const
{
    std::size_t used = shownMemory_ ? shownMemory_() : 0;
    for (const auto& entry : entries_)
        used += entry->memoryUse();
    const std::size_t limit = pictureMemoryLimit();
    // The sizes are unsigned, so going over the limit has to give 0: with a limit of 100 and 120
    // used, the subtraction would wrap to a huge room.
    return used < limit ? limit - used : 0;
}

void DecodeCache::fitPool()
{
    pool_.keepAtMost(room());
}

void DecodeCache::post(DecodePriority priority, const std::shared_ptr<FileDecode>& decode)
{
    // The lambdas share ownership of the decode, so it outlives its removal from entries_ or
    // shown_ until its ending has run.
    threads_->post(priority, [decode, this] { decode->run(pool_); }, [decode, this] {
        --posted_;
        ended(decode);
    });
    ++posted_;
}

void DecodeCache::decodeShown(const std::string& path, JpegGraphic& jpeg, const QRect& view)
{
    // The picture shown comes first, and so does its memory: what is kept goes while both would
    // not fit.
    if (running_)
        running_->stop();
    // room() is worked out anew after each drop. Only complete entries free memory at once; an
    // unfinished one gives its memory back in its ending, so the loop stops when no complete one
    // is left.
    while (jpeg.decodedMemoryUse() > room() && !entries_.empty()) {
        const auto complete = std::find_if(entries_.begin(), entries_.end(),
                                           [](const auto& e) { return e->state() == DecodeState::Complete; });
        if (complete == entries_.end())
            break;
        drop(complete);
    }
    fitPool();
    std::function<void()> viewReady;
    // Called while decoding, so it holds its own copy of the notice and goes through hand() rather
    // than touching the cache's fields from the other thread.
    if (viewFinal_)
        viewReady = [threads = threads_.get(), notice = viewFinal_] { threads->hand(notice); };
    shown_ = std::make_shared<FileDecode>(path, jpeg, pool_, bandsToUse(), view, std::move(viewReady));
    post(DecodePriority::Shown, shown_);
}

void DecodeCache::show(std::shared_ptr<FileDecode> decode)
{
    // Moved out of entries_ into shown_, so that room() no longer counts it as an entry and
    // ended() treats it as the picture shown.
    const auto entry = std::find(entries_.begin(), entries_.end(), decode);
    if (entry != entries_.end())
        entries_.erase(entry);
    if (running_ == decode)
        running_.reset();  // no longer ahead: a decode ahead of another file may follow its ending
    stopShown();
    shown_ = std::move(decode);
}

void DecodeCache::stopShown()
{
    // Its ending still comes, and brings its memory back.
    if (shown_) {
        shown_->stop();
        // With shown_ cleared, ended() finds the decode neither here nor in entries_ and gives its
        // memory to the pool without calling shownEnded_.
        shown_.reset();
    }
}

std::shared_ptr<FileDecode> DecodeCache::find(const std::string& path) const
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->path() == path; });
    return entry == entries_.end() ? nullptr : *entry;
}

std::optional<DecodeState> DecodeCache::state(const std::string& path) const
{
    if (shown_ && shown_->path() == path)
        return shown_->state();
    const std::shared_ptr<FileDecode> decode = find(path);
    return decode ? std::optional(decode->state()) : std::nullopt;
}

std::unique_ptr<Graphic> DecodeCache::takeComplete(const std::string& path)
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return e->path() == path && e->state() == DecodeState::Complete;
    });
    if (entry == entries_.end())
        return nullptr;
    std::unique_ptr<Graphic> graphic = (*entry)->takeGraphic();
    entries_.erase(entry);
    return graphic;
}

void DecodeCache::keep(const std::string& path, std::unique_ptr<Graphic> graphic)
{
    if (!graphic)
        return;
    // Goes first, so that a path has one entry at most and the old entry's memory is already out
    // of the room() tested next.
    letGo(path);
    if (!threads_ || graphic->memoryUse() > room()) {
        giveBack(std::move(graphic));
        return;
    }
    entries_.push_back(std::make_shared<FileDecode>(path, std::move(graphic)));
    fitPool();
}

void DecodeCache::letGo(const std::string& path)
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->path() == path; });
    if (entry != entries_.end())
        drop(entry);
}

void DecodeCache::keepOnly(const std::vector<std::string>& paths)
{
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (among(paths, (*entry)->path())) {
            ++entry;
            continue;
        }
        drop(entry);
        // drop() erases from the vector and so invalidates the iterator; the scan starts over,
        // passing again the entries it keeps.
        entry = entries_.begin();
    }
    std::erase_if(wanted_, [&](const std::string& path) { return !among(paths, path); });
}

void DecodeCache::decodeAhead(std::vector<std::string> paths)
{
    if (!threads_)
        return;
    // Needs the list before it is moved into wanted_.
    keepOnly(paths);
    wanted_ = std::move(paths);
    startNext();
}

void DecodeCache::forget()
{
    keepOnly({});
    pool_.clear();
}

void DecodeCache::giveBack(std::unique_ptr<Graphic> graphic)
{
    if (!graphic)
        return;
    Graphic::ReusableMemory left = graphic->releaseMemory();
    graphic.reset();
    pool_.give(std::move(left.pixels));
    pool_.give(std::move(left.file));
}

void DecodeCache::drop(std::vector<std::shared_ptr<FileDecode>>::iterator entry)
{
    // A copy, since the erase below destroys the entry's own pointer.
    const std::shared_ptr<FileDecode> decode = *entry;
    entries_.erase(entry);
    if (decode->state() == DecodeState::Complete)
        giveBack(decode->takeGraphic());
    else
        decode->stop();  // its ending brings its memory back
}

// The fields are cleared before the callbacks and startNext(): startNext() does nothing while
// running_ or shown_ is set, and shownEnded_ may already start another decode.
void DecodeCache::ended(const std::shared_ptr<FileDecode>& decode)
{
    if (decode == running_)
        running_.reset();
    if (decode == shown_) {
        shown_.reset();
        decode->end(true, pool_);
        if (shownEnded_)
            shownEnded_(*decode);
    } else {
        decode->end(false, pool_);
        const auto entry = std::find(entries_.begin(), entries_.end(), decode);
        // A stopped entry goes, so that its path can be decoded again if still wanted. One that
        // ended otherwise stays, which keeps startNext() from taking the same file over and over.
        if (entry != entries_.end() && decode->state() == DecodeState::Stopped)
            entries_.erase(entry);
        else if (entry == entries_.end())
            giveBack(decode->takeGraphic());  // let go while it ran
    }
    fitPool();
    startNext();
}

void DecodeCache::startNext()
{
    // running_ stays set after a stop until the ending comes, so two decodes ahead are not posted
    // at once.
    if (!threads_ || running_ || shown_)
        return;
    // Takes the first wanted path without an entry: with a, b and c wanted and entries for a and
    // b, c is next.
    const auto next = std::find_if(wanted_.begin(), wanted_.end(), [this](const std::string& path) { return !find(path); });
    if (next == wanted_.end())
        return;
    const FormatRow* row = findFormatByExtension(extensionOf(*next));
    // A file of no known kind is marked as failed ahead: its load says why.
    running_ = std::make_shared<FileDecode>(*next, row ? row->kind : GraphicKind::Metafile, row ? room() : 0,
                                             bandsToUse());
    entries_.push_back(running_);
    post(DecodePriority::Ahead, running_);
}

}  // namespace vizorel
