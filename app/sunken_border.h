#pragma once
// The sunken border of two lines (the scroll box's, the About window's text box's), drawn as bands
// that meet edge to edge: at a fractional scale factor the style's lines leave a device pixel
// between border and content unpainted.

#include <QObject>

class QFrame;

namespace vizorel {

// Paints the frame's border anew after its own paint. The frame keeps its WinPanel shape, for its
// two-pixel width.
class SunkenBorder : public QObject {
    Q_OBJECT

public:
    // Owned by the frame.
    static void give(QFrame* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace vizorel
