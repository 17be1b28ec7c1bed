#pragma once
// The picture control: paints its picture one file pixel to one device pixel, whatever the
// screen's scale factor, centred in its area when Center is on.

#include "picture/picture.h"

#include <QWidget>

namespace vizorel {

class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent);

    Picture& picture() { return picture_; }
    const Picture& picture() const { return picture_; }
    bool center() const { return center_; }
    void setCenter(bool on);
    // Sized to hold width x height device pixels: the size in logical pixels, rounded up. Kept
    // when the control moves to a screen of another scale factor.
    void resizeToPixels(int width, int height);
    // Where the picture's top-left corner stands in the control, in device pixels.
    QPoint pictureOrigin() const;
    // The part of the picture the scroll box shows, in the picture's pixels.
    QRect visiblePart() const;

signals:
    // The decode of the picture shown on the decoding thread has ended.
    void pictureSettled();

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool centredAcross(double ratio) const;
    bool centredDown(double ratio) const;
    void updateArea(const QRect& area);

    Picture picture_;
    bool center_ = false;
    QSize pixels_;  // the size asked for in device pixels; empty when set in logical pixels
};

// A stretch of one axis in device pixels, as the painter maps it: not whole at fractional scale
// factors. Qt clips a widget to its start and its end rounded, and so does this.
struct DeviceSpan {
    double start = 0;
    double end = 0;
};

// Along one axis, the device pixel where the picture's first pixel goes: the control spans
// `control`, inside a parent that spans `parent`. Centred where the control is the larger; a
// picture scrolled to its end ends at the parent's last device pixel, even where the logical scroll
// steps do not meet device pixels.
int pictureStart(DeviceSpan control, DeviceSpan parent, int picture, bool centre);

}  // namespace vizorel
