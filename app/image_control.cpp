#include "app/image_control.h"

#include "app/failure_display.h"
#include "platform/failure.h"

#include <QPaintEvent>
#include <QPainter>

namespace vizorel {

namespace {

// A failure inside a paint is shown after the paint has returned: a message box cannot open
// while Qt is painting.
void reportAfterPaint(QObject* context, std::string message)
{
    QMetaObject::invokeMethod(
        context, [message = std::move(message)] { FailureDisplay::show(Failure(message)); }, Qt::QueuedConnection);
}

}  // namespace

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
    } catch (const Failure& failure) {
        reportAfterPaint(this, failure.message());
    } catch (const std::bad_alloc&) {
        reportAfterPaint(this, messages::outOfMemory);
    } catch (const std::exception& other) {
        reportAfterPaint(this, other.what());
    }
}

}  // namespace vizorel
