#pragma once
// The decodes of the pictures of one folder, keyed by file: the one of the picture shown, those
// ahead of their load, and the complete picture just left. It owns the decoding threads, the memory
// pool the decodes draw on, and the one memory budget they share with the picture shown.

#include "picture/band_pool.h"
#include "picture/decode_threads.h"
#include "picture/file_decode.h"
#include "picture/memory_pool.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vizorel {

class Graphic;
class JpegGraphic;

class DecodeCache {
public:
    // `shownMemory` tells what the picture shown holds. Until startThreads() nothing decodes ahead
    // and every decode runs at the first draw.
    explicit DecodeCache(std::function<std::size_t()> shownMemory);
    // Every decode is stopped, the one running waited for; no ending runs any more.
    ~DecodeCache();
    DecodeCache(const DecodeCache&) = delete;
    DecodeCache& operator=(const DecodeCache&) = delete;

    // Made on the thread of a Qt event loop. `shownEnded` runs in the ending of the decode of the
    // picture shown (stopped decodes have none), `viewFinal` there too as soon as the part in view
    // of a picture shown is final; what either raises goes to `failureDoor`.
    void startThreads(std::function<void(std::exception_ptr)> failureDoor, std::function<void(FileDecode&)> shownEnded,
                      std::function<void()> viewFinal = nullptr);
    bool threaded() const { return threads_ != nullptr; }
    MemoryPool& pool() { return pool_; }
    // Once threaded, a JPEG file the bands can give exactly is decoded by bands on a pool of its
    // own; off, every decode started from now on is sequential, as for comparing the two.
    void decodeInBands(bool on) { bandsOn_ = on; }
    const BandPool* bandPool() const { return bands_.get(); }

    // The bytes a picture may still take: the memory bound less what the picture shown and the
    // complete pictures kept hold. Every check of the bound goes through here.
    std::size_t room() const;

    // Starts the decode of the picture shown on the decoding thread, before any decode ahead, the
    // part `view` (of the picture as shown) first.
    void decodeShown(const std::string& path, JpegGraphic& jpeg, const QRect& view = {});
    // The picture shown now shows this decode, which was running ahead.
    void show(std::shared_ptr<FileDecode> decode);
    // The decode of the picture shown, when one runs.
    const FileDecode* shown() const { return shown_.get(); }
    // The picture shown is replaced: its decode stops, and decodes ahead may start.
    void stopShown();

    // The decode of that file, in whatever state; null when there is none.
    std::shared_ptr<FileDecode> find(const std::string& path) const;
    std::optional<DecodeState> state(const std::string& path) const;
    bool isComplete(const std::string& path) const { return state(path) == DecodeState::Complete; }
    // Its complete picture, no longer kept; null when there is none.
    std::unique_ptr<Graphic> takeComplete(const std::string& path);
    // Keeps a complete picture the user has just left, within the budget; its memory goes to the
    // pool otherwise.
    void keep(const std::string& path, std::unique_ptr<Graphic> graphic);
    // Lets that file's decode go: it stops, and its memory goes to the pool.
    void letGo(const std::string& path);
    // Keeps only the decodes of these files (full paths); the others stop and their memory goes to
    // the pool.
    void keepOnly(const std::vector<std::string>& paths);
    // Decodes these files ahead, the first first, one after another once the picture shown is
    // complete; keeps only them.
    void decodeAhead(std::vector<std::string> paths);
    // Stops every decode and keeps nothing, memory included.
    void forget();
    // A decode ahead is waiting or running.
    bool decodingAhead() const { return running_ != nullptr; }
    // No decode is waiting or running, stopped ones included: every ending has run.
    bool idle() const { return posted_ == 0; }

    // The graphic's memory, for the next decode or read that suits it.
    void giveBack(std::unique_ptr<Graphic> graphic);

private:
    void post(DecodePriority priority, const std::shared_ptr<FileDecode>& decode);
    void ended(const std::shared_ptr<FileDecode>& decode);
    void startNext();
    void drop(std::vector<std::shared_ptr<FileDecode>>::iterator entry);
    void fitPool();
    BandPool* bandsToUse() const { return bandsOn_ ? bands_.get() : nullptr; }

    std::function<std::size_t()> shownMemory_;
    std::function<void(FileDecode&)> shownEnded_;
    std::function<void()> viewFinal_;
    MemoryPool pool_;
    std::vector<std::shared_ptr<FileDecode>> entries_;  // decodes ahead and pictures kept, by file
    std::vector<std::string> wanted_;  // to decode ahead, the first first
    std::shared_ptr<FileDecode> shown_;    // the decode of the picture shown, while it runs
    std::shared_ptr<FileDecode> running_;  // the decode ahead posted, until its ending
    int posted_ = 0;  // decodes posted whose ending has not run
    bool bandsOn_ = true;
    std::unique_ptr<BandPool> bands_;  // the decodes on the threads below wait for its bands
    // Last: it goes first, and with it every ending that could still reach the cache.
    std::unique_ptr<DecodeThreads> threads_;
};

}  // namespace vizorel
