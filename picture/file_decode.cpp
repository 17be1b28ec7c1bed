/*
 * Carries one file's decode across two threads: run() reads and decodes, then end() settles the
 * state and the memory on the owner's thread. A decode given a shown JPEG only runs that graphic's
 * decoding; one given a path opens the file first. The lock covers jpeg_ alone, while failed_ and
 * graphic_ change hands without it, so end() must wait until run() has returned.
 */
#include "picture/file_decode.h"

#include "picture/file_source.h"
#include "picture/format_table.h"
#include "picture/jpeg_decoding.h"
#include "picture/jpeg_graphic.h"
#include "picture/memory_pool.h"
#include "platform/regular_file.h"

namespace vizorel {

FileDecode::FileDecode(std::string path, GraphicKind kind, std::size_t memoryBound, BandPool* bands)
    : path_(std::move(path)), kind_(kind), memoryBound_(memoryBound), bands_(bands)
{
}

// stop_ is declared before jpeg_, so it is initialised by the time its address is passed on.
// Should jpeg_ be null, run() goes on to readAndDecode(), where the bound of 0 rejects a file with
// any bytes in it.
FileDecode::FileDecode(std::string path, JpegGraphic& shown, MemoryPool& pool, BandPool* bands, const QRect& view,
                       std::function<void()> viewReady)
    : path_(std::move(path)), kind_(GraphicKind::Jpeg), memoryBound_(0), bands_(bands), jpeg_(shown.decodeOnThread(&stop_, &pool))
{
    if (jpeg_) {
        jpeg_->useBands(bands_, BandPriority::Shown);
        jpeg_->showFirst(view, std::move(viewReady));
    }
}

// Members initialise in declaration order, so memoryUse() is asked before graphic_ takes the
// pointer.
FileDecode::FileDecode(std::string path, std::unique_ptr<Graphic> complete)
    : path_(std::move(path)), kind_(GraphicKind::Metafile), memoryBound_(complete->memoryUse()), bands_(nullptr),
      state_(DecodeState::Complete), graphic_(std::move(complete))
{
}

void FileDecode::run(MemoryPool& pool) noexcept
{
    state_.store(DecodeState::Decoding, std::memory_order_release);
    // The state stays Decoding here until end() turns it into Stopped.
    if (stopAsked())
        return;
    std::shared_ptr<JpegDecoding> shown;
    {
        const std::lock_guard lock(mutex_);
        // Copied so that the decoding runs without the lock and jpegDecoding() never waits for it.
        shown = jpeg_;
    }
    if (shown) {
        shown->run();
        return;
    }
    try {
        readAndDecode(pool);
    } catch (...) {
        // Not complete: the load meets the same failure and reports it.
        failed_ = true;
    }
}

void FileDecode::readAndDecode(MemoryPool& pool)
{
    const OpenedFile file = openRegularFile(path_);
    if (!file.descriptor || file.size > memoryBound_) {
        failed_ = true;
        return;
    }
    FileSource source(file.descriptor.get(), file.size, &stop_);
    graphic_ = readGraphic(kind_, source, pool);
    auto* jpeg = dynamic_cast<JpegGraphic*>(graphic_.get());
    if (!jpeg)
        return;
    // The file size was checked before reading; this checks the decoded size before any decoding
    // starts.
    if (jpeg->decodedMemoryUse() > memoryBound_) {
        failed_ = true;
        return;
    }
    std::shared_ptr<JpegDecoding> decoding = jpeg->decodeOnThread(&stop_, &pool);
    decoding->useBands(bands_, BandPriority::Ahead);
    {
        const std::lock_guard lock(mutex_);
        // Published before the decoding runs, so that a load of the same file can pick it up
        // halfway.
        jpeg_ = decoding;
    }
    decoding->run();
}

std::shared_ptr<JpegDecoding> FileDecode::jpegDecoding() const
{
    const std::lock_guard lock(mutex_);
    return jpeg_;
}

void FileDecode::end(bool shown, MemoryPool& pool)
{
    const std::shared_ptr<JpegDecoding> decoding = jpegDecoding();
    // A stop outranks a failure, and a failure outranks completion.
    if (shown) {
        // The picture shown has taken the result.
        state_.store(stopAsked() ? DecodeState::Stopped : decoding && decoding->failed() ? DecodeState::Failed : DecodeState::Complete,
                     std::memory_order_release);
        graphic_.reset();  // a decode ahead's own graphic, which gave its decode to the picture shown
        return;
    }
    if (auto* jpeg = dynamic_cast<JpegGraphic*>(graphic_.get())) {
        try {
            jpeg->finishDecodeOnThread();
        } catch (...) {
            failed_ = true;
        }
    } else if (decoding && !graphic_) {
        // Of a picture shown no longer: only its memory comes back.
        JpegDecoding::Result left = decoding->takeResult();
        pool.give(std::move(left.pixels));
        pool.give(std::move(left.file));
        failed_ = true;
    }
    // The bound is tested again on what the graphic holds now; a picture over it ends as Failed
    // and gives its memory back below.
    const bool complete = !failed_ && !stopAsked() && graphic_ && graphic_->complete() && graphic_->memoryUse() <= memoryBound_;
    state_.store(complete ? DecodeState::Complete : stopAsked() ? DecodeState::Stopped : DecodeState::Failed,
                 std::memory_order_release);
    if (!complete && graphic_) {
        Graphic::ReusableMemory left = graphic_->releaseMemory();
        pool.give(std::move(left.pixels));
        pool.give(std::move(left.file));
        graphic_.reset();
    }
}

std::unique_ptr<Graphic> FileDecode::takeGraphic()
{
    // The state stays Complete after the move, so a second call returns null and memoryUse() falls
    // to 0.
    return state() == DecodeState::Complete ? std::move(graphic_) : nullptr;
}

}  // namespace vizorel
