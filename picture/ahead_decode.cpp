#include "picture/ahead_decode.h"

#include "picture/file_source.h"
#include "picture/format_table.h"
#include "picture/jpeg_graphic.h"
#include "platform/regular_file.h"

#include <cstdint>

namespace vizorel {

void AheadDecode::run()
{
    try {
        const OpenedFile file = openRegularFile(path);
        if (!file.descriptor || file.size > memoryBound)
            return;
        FileSource source(file.descriptor.get(), file.size);
        MemoryBlock noSpareFile;
        std::unique_ptr<Graphic> made = readGraphic(kind, source, noSpareFile);
        if (auto* jpeg = dynamic_cast<JpegGraphic*>(made.get())) {
            if (std::uint64_t(jpeg->width()) * std::uint64_t(jpeg->height()) * 3 > memoryBound - file.size)
                return;
            jpeg->offerPixelMemory(std::move(pixels));
            jpeg->decode(&stop);
        }
        if (made->complete() && made->memoryUse() <= memoryBound && !stop.load(std::memory_order_relaxed))
            graphic = std::move(made);
    } catch (...) {
        // Not ready: the load meets the same failure and reports it.
    }
}

}  // namespace vizorel
