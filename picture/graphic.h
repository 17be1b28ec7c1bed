#pragma once
// One picture's content: a bitmap or a JPEG image, as its reader made it.

#include "picture/pixel_memory.h"

#include <QPoint>
#include <QRect>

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

    // The picture hands the pixel memory of the graphic it discards to the one that replaces it;
    // a graphic that decodes later may keep it and decode into it. After releasing, a graphic is
    // only destroyed.
    virtual PixelMemory releasePixelMemory() { return {}; }
    virtual void offerPixelMemory(PixelMemory) {}
};

}  // namespace vizorel
