#pragma once
// One picture's content: a bitmap or a JPEG image, as its reader made it.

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
};

}  // namespace vizorel
