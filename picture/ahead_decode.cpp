/*
 * Reads and decodes one file on the decoding thread while the owner's thread may still step in and
 * take a JPEG decode over. run() publishes the shared decode under the mutex, works on it, then
 * marks it finished under the same mutex. takeOver() checks both marks there, so the decode ends
 * up with one side: the job keeps its picture, or the taker has the decode and graphic stays null.
 */
#include "picture/ahead_decode.h"

#include "picture/file_source.h"
#include "picture/format_table.h"
#include "picture/jpeg_graphic.h"
#include "picture/pixel_memory_pool.h"
#include "platform/regular_file.h"

#include <mutex>

namespace vizorel {

void AheadDecode::run()
{
    try {
        const OpenedFile file = openRegularFile(path);
        if (!file.descriptor || file.size > memoryBound)
            return;
        FileSource source(file.descriptor.get(), file.size);
        MemoryBlock noSpareFile;
        MemoryBlock pixels = pool.take();
        std::unique_ptr<Graphic> made = readGraphic(kind, source, {noSpareFile, pixels});
        pool.give(std::move(pixels));  // what a bitmap left; a decode takes it from the pool
        if (auto* jpeg = dynamic_cast<JpegGraphic*>(made.get())) {
            if (jpeg->decodedMemoryUse() > memoryBound)
                return;
            std::shared_ptr<JpegDecoding> decoding = jpeg->decodeElsewhere(&stop, &pool);
            {
                const std::lock_guard lock(mutex_);
                decoding_ = decoding;
            }
            decoding->run();
            {
                // Setting finished_ and reading takenOver_ in one locked step settles the race: a
                // taker that came first makes run() leave here, a later one gets null.
                const std::lock_guard lock(mutex_);
                finished_ = true;
                if (takenOver_)
                    return;
            }
            jpeg->finishDecodeElsewhere();
        }
        // A bitmap skips the JPEG branch, so this is where it meets the memory bound.
        if (made->complete() && made->memoryUse() <= memoryBound && !stop.load(std::memory_order_relaxed))
            graphic = std::move(made);
        else
            pool.give(made->releaseMemory().pixels);
    } catch (...) {
        // Not ready: the load meets the same failure and reports it.
    }
}

std::shared_ptr<JpegDecoding> AheadDecode::takeOver()
{
    const std::lock_guard lock(mutex_);
    if (finished_ || !decoding_ || stop.load())
        return nullptr;
    takenOver_ = true;
    return decoding_;
}

std::shared_ptr<JpegDecoding> AheadDecode::decodingTakenOver() const
{
    const std::lock_guard lock(mutex_);
    return takenOver_ ? decoding_ : nullptr;
}

bool AheadDecode::decoding() const
{
    const std::lock_guard lock(mutex_);
    return decoding_ && !finished_;
}

bool AheadDecode::takenOver() const
{
    const std::lock_guard lock(mutex_);
    return takenOver_;
}

}  // namespace vizorel
