#pragma once
// The picture control: paints its picture 1:1, centred in its area when Center is on.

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
    // Where the picture's top-left corner stands in the control.
    QPoint pictureOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
    bool center_ = false;
};

}  // namespace vizorel
