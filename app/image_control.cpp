#include "app/image_control.h"

#include "app/dispatch.h"

#include <QPaintEvent>
#include <QPainter>

namespace vizorel {

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    picture_.setChangeNotice([this] { update(); });
}

void TImage::setCenter(bool on)
{
    center_ = on;
    update();
}

QPoint TImage::pictureOrigin() const
{
    if (!center_)
        return {0, 0};
    return {(width() - picture_.width()) / 2, (height() - picture_.height()) / 2};
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (!picture_.graphic())
        return;
    QPainter painter(this);
    const QPoint origin = pictureOrigin();
    const QRect exposed = event->rect().translated(-origin).intersected(QRect(0, 0, picture_.width(), picture_.height()));
    try {
        picture_.draw(painter, origin, exposed);
    } catch (...) {
        // Shown after the paint has returned: a message box cannot open while Qt is painting.
        dispatchLater(this, std::current_exception());
    }
}

}  // namespace vizorel
