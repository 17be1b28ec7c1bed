#pragma once
// One picture's content: a bitmap or a JPEG image, as its reader made it.

#include "picture/memory_block.h"

#include <QPoint>
#include <QRect>

#include <cstddef>

class QPainter;

namespace vizorel {

class Graphic {
public:
    virtual ~Graphic() = default;

    // In pixels; never decodes.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Paints the part `exposed` (in the graphic's own coordinates) with the graphic's top-left
    // corner at `origin`. A JPEG graphic decodes at its first draw, and raises there, once, when the
    // decode fails.
    virtual void draw(QPainter& painter, QPoint origin, const QRect& exposed) = 0;

    // What the picture takes from the graphic it discards, for the memory pool. After releasing, a
    // graphic is only destroyed.
    struct ReusableMemory {
        MemoryBlock pixels;
        MemoryBlock file;
    };
    virtual ReusableMemory releaseMemory() { return {}; }

    // Every pixel is there and nothing failed: it can be shown again as it is.
    virtual bool complete() const { return true; }
    // The memory the graphic holds, about.
    virtual std::size_t memoryUse() const { return 0; }
};

}  // namespace vizorel
