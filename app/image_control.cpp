#include "app/image_control.h"

#include "app/dispatch.h"
#include "app/latency_log.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vizorel {

namespace {

int wholePixels(double devicePixels)
{
    // Rounded as Qt rounds a clip; the allowance absorbs the rounding of the scale factor's products.
    return static_cast<int>(std::floor(devicePixels + 0.5 + 1e-9));
}

int logicalToHold(int pixels, double ratio)
{
    // The small allowance keeps 1.1 x 10 from turning into 12.
    return static_cast<int>(std::ceil(pixels / ratio - 1e-9));
}

}  // namespace

int pictureStart(DeviceSpan control, DeviceSpan parent, int picture, bool centre)
{
    const int first = wholePixels(control.start);
    const int room = wholePixels(control.end) - first;
    const int start = centre && room > picture ? first + (room - picture) / 2 : first;
    const int parentFirst = wholePixels(parent.start);
    if (first < parentFirst)
        return std::max(start, std::min(parentFirst, wholePixels(parent.end) - picture));
    return start;
}

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    picture_.setChangeNotice([this] { update(); });
    picture_.setAreaNotice([this](const QRect& area) { updateArea(area); });
    picture_.setViewSource([this] { return visiblePart(); });
    picture_.decodeOnThread([this](std::exception_ptr failure) { dispatchLater(this, std::move(failure)); },
                                [this] { emit pictureSettled(); });
}

void TImage::updateArea(const QRect& area)
{
    // In device pixels from the picture's origin; a logical pixel more each side covers the rounding.
    const double ratio = devicePixelRatioF();
    const QPoint origin = pictureOrigin();
    const int left = static_cast<int>(std::floor((origin.x() + area.left()) / ratio)) - 1;
    const int top = static_cast<int>(std::floor((origin.y() + area.top()) / ratio)) - 1;
    const int right = static_cast<int>(std::ceil((origin.x() + area.right() + 1) / ratio)) + 1;
    const int bottom = static_cast<int>(std::ceil((origin.y() + area.bottom() + 1) / ratio)) + 1;
    update(left, top, right - left, bottom - top);
}

QRect TImage::visiblePart() const
{
    // What the parent (the scroll box's viewport) shows of the control, in device pixels from the
    // picture's origin; a new picture keeps the scroll position its control's size allows.
    const QRect inParent = parentWidget() ? QRect(-pos(), parentWidget()->size()) & rect() : rect();
    const double ratio = devicePixelRatioF();
    const QPoint origin = pictureOrigin();
    const int left = static_cast<int>(std::floor(inParent.left() * ratio)) - origin.x();
    const int top = static_cast<int>(std::floor(inParent.top() * ratio)) - origin.y();
    const int right = static_cast<int>(std::ceil((inParent.right() + 1) * ratio)) - origin.x();
    const int bottom = static_cast<int>(std::ceil((inParent.bottom() + 1) * ratio)) - origin.y();
    return QRect(left, top, right - left, bottom - top) & QRect(0, 0, picture_.width(), picture_.height());
}

void TImage::setCenter(bool on)
{
    center_ = on;
    update();
}

void TImage::resizeToPixels(int width, int height)
{
    const double ratio = devicePixelRatioF();
    resize(logicalToHold(width, ratio), logicalToHold(height, ratio));
    pixels_ = QSize(width, height);
}

QPoint TImage::pictureOrigin() const
{
    const double ratio = devicePixelRatioF();
    const DeviceSpan across{0, width() * ratio};
    const DeviceSpan down{0, height() * ratio};
    return {pictureStart(across, across, picture_.width(), centredAcross(ratio)),
            pictureStart(down, down, picture_.height(), centredDown(ratio))};
}

// Centred only where the control is larger than the picture needs: a control sized to a picture
// is a fraction of a logical pixel larger at some factors, and is not meant to centre it.
bool TImage::centredAcross(double ratio) const
{
    return center_ && width() > logicalToHold(picture_.width(), ratio);
}

bool TImage::centredDown(double ratio) const
{
    return center_ && height() > logicalToHold(picture_.height(), ratio);
}

bool TImage::event(QEvent* event)
{
    // A move to a screen of another scale factor: the same device pixels need another size.
    if (event->type() == QEvent::ScreenChangeInternal && pixels_.isValid())
        resizeToPixels(pixels_.width(), pixels_.height());
    return QWidget::event(event);
}

void TImage::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Scrolling moves the control and copies what the screen showed. Where the picture does not
    // fill the control's device pixels exactly, a picture scrolled to its end stands a pixel away
    // from that copy: paint it all again.
    const double ratio = devicePixelRatioF();
    const QSize room(wholePixels(width() * ratio), wholePixels(height() * ratio));
    if (room != QSize(picture_.width(), picture_.height()))
        update();
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (!picture_.graphic())
        return;
    QPainter painter(this);
    // Painted in device pixels from a whole device pixel, so that no picture pixel is resampled.
    const QTransform toDevice = painter.deviceTransform();
    const QRectF control = toDevice.mapRect(QRectF(rect()));
    const QRectF parent = parentWidget() ? toDevice.mapRect(QRectF(QPointF(-pos()), QSizeF(parentWidget()->size()))) : control;
    const double ratio = painter.device()->devicePixelRatioF();
    const QPoint origin(pictureStart({control.left(), control.right()}, {parent.left(), parent.right()}, picture_.width(), centredAcross(ratio)),
                        pictureStart({control.top(), control.bottom()}, {parent.top(), parent.bottom()}, picture_.height(), centredDown(ratio)));
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    const QRect exposed = toDevice.mapRect(QRectF(event->rect())).toAlignedRect().adjusted(-1, -1, 1, 1).translated(-origin)
                              .intersected(QRect(0, 0, picture_.width(), picture_.height()));
    try {
        picture_.draw(painter, origin, exposed);
    } catch (...) {
        // Shown after the paint has returned: a message box cannot open while Qt is painting.
        dispatchLater(this, std::current_exception());
    }
    if (picture_.showsPixels())
        noteFirstRowsPaint();
    if (picture_.settled())
        noteCompletePicturePaint();
}

}  // namespace vizorel
