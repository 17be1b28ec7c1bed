#pragma once
// The scroll box around the picture control: a sunken border and scroll bars that are either
// automatic or off.

#include <QScrollArea>

namespace vizorel {

class TScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TScrollBox(QWidget* parent);

    bool autoScroll() const { return autoScroll_; }
    // On: scroll bars where the picture control is larger than the inner area. Off: none, and the
    // view back at its top-left. Setting the value it already has does nothing.
    void setAutoScroll(bool on);
    // The area inside the border.
    QSize innerSize() const;
    // Paints now whatever part is waiting to be repainted.
    void paintPendingNow();

private:
    bool autoScroll_ = true;
};

}  // namespace vizorel
