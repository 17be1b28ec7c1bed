#include "app/sunken_border.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>

namespace vizorel {

namespace {

// The four colours of a sunken edge: the outer line's top-left and bottom-right, then the inner's.
void paintSunkenBorder(QPainter& painter, const QRectF& outer, const QPalette& colours)
{
    const QColor outerTopLeft = colours.color(QPalette::Dark);
    const QColor outerBottomRight = colours.color(QPalette::Light);
    const QColor innerTopLeft = colours.color(QPalette::Shadow);
    const QColor innerBottomRight = colours.color(QPalette::Button);
    auto edge = [&](const QRectF& band, const QColor& topLeft, const QColor& bottomRight) {
        const qreal w = band.width();
        const qreal h = band.height();
        painter.fillRect(QRectF(band.left(), band.top(), w, 1), topLeft);
        painter.fillRect(QRectF(band.left(), band.top(), 1, h), topLeft);
        painter.fillRect(QRectF(band.left(), band.bottom() - 1, w, 1), bottomRight);
        painter.fillRect(QRectF(band.right() - 1, band.top(), 1, h), bottomRight);
    };
    edge(outer, outerTopLeft, outerBottomRight);
    edge(outer.adjusted(1, 1, -1, -1), innerTopLeft, innerBottomRight);
}

}  // namespace

void SunkenBorder::give(QFrame* frame)
{
    frame->installEventFilter(new SunkenBorder(frame));
}

bool SunkenBorder::eventFilter(QObject* watched, QEvent* event)
{
    auto* frame = qobject_cast<QFrame*>(watched);
    if (!frame || event->type() != QEvent::Paint)
        return false;
    // The frame's own paint first (a scroll area's corner among it), then the border over it.
    watched->event(event);
    QPainter painter(frame);
    paintSunkenBorder(painter, QRectF(frame->rect()), frame->palette());
    return true;
}

}  // namespace vizorel
