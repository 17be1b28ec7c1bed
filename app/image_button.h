#pragma once
// A push button whose image stands 4 pixels left of its caption, the two centred together.

#include <QPushButton>

namespace vizorel {

class ImageButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vizorel
