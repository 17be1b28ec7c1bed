#pragma once
// One file's decode on a decoding thread, for the picture shown or ahead of its load: one object
// with one state, from waiting to complete, failed or stopped. A decode ahead reads the file itself
// and decodes it whole; one of the picture shown decodes the JPEG file its load has read. A decode
// ahead shows no message: a file that fails is not complete, and says why when it is loaded.

#include "picture/graphic.h"

#include <atomic>
#include <QRect>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vizorel {

class BandPool;
class JpegDecoding;
class JpegGraphic;
class MemoryPool;
enum class GraphicKind;

enum class DecodeState { Waiting, Decoding, Complete, Failed, Stopped };

class FileDecode {
public:
    // Ahead: the file at `path` (full), read and decoded within `memoryBound` bytes. With `bands`,
    // a JPEG file they can give exactly is decoded there, after the bands of the picture shown.
    FileDecode(std::string path, GraphicKind kind, std::size_t memoryBound, BandPool* bands = nullptr);
    // Shown: of the JPEG file its load has read, which from now on draws what this decode has made.
    // `view` is the part of the picture the user sees: the bands decode it first and, once it is
    // final, call `viewReady` from their thread.
    FileDecode(std::string path, JpegGraphic& shown, MemoryPool& pool, BandPool* bands = nullptr, const QRect& view = {},
               std::function<void()> viewReady = nullptr);
    // Complete already: a picture the user has just left, kept for a step back; nothing is read.
    FileDecode(std::string path, std::unique_ptr<Graphic> complete);
    FileDecode(const FileDecode&) = delete;
    FileDecode& operator=(const FileDecode&) = delete;

    const std::string& path() const { return path_; }
    DecodeState state() const { return state_.load(std::memory_order_acquire); }
    // From any thread: the decode ends at the next scanline or piece of the read.
    void stop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopAsked() const { return stop_.load(std::memory_order_relaxed); }

    // On a decoding thread, once; never raises. Pixel and file memory come from `pool`, and what a
    // decode that stopped or failed held goes back to it.
    void run(MemoryPool& pool) noexcept;
    // From the owner's thread: the JPEG decode under way, which a load of the same file may show;
    // null before the file is read, and for a bitmap.
    std::shared_ptr<JpegDecoding> jpegDecoding() const;

    // On the owner's thread, in the ending: the state becomes final. A decode ahead takes its JPEG
    // result now, unless the picture shown holds its decode (`shown`); what a decode ahead that did
    // not complete holds goes to `pool`.
    void end(bool shown, MemoryPool& pool);
    // After end(): the complete picture of a decode ahead, no longer held; null otherwise.
    std::unique_ptr<Graphic> takeGraphic();
    // The memory a complete decode ahead holds, about; 0 while it runs (its bound was checked when
    // it started) and for one of the picture shown.
    std::size_t memoryUse() const { return state() == DecodeState::Complete && graphic_ ? graphic_->memoryUse() : 0; }

private:
    void readAndDecode(MemoryPool& pool);

    const std::string path_;
    const GraphicKind kind_;
    const std::size_t memoryBound_;
    BandPool* const bands_;
    std::atomic<bool> stop_{false};
    std::atomic<DecodeState> state_{DecodeState::Waiting};
    bool failed_ = false;                // on the decoding thread, then the owner's after the ending
    std::unique_ptr<Graphic> graphic_;   // likewise
    mutable std::mutex mutex_;
    std::shared_ptr<JpegDecoding> jpeg_;  // under the lock while run() goes
};

}  // namespace vizorel
