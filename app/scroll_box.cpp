/*
 * Sets up a frame with scroll bars on demand around a widget that keeps its own size, and switches
 * between that and a view without bars.
 */
#include "app/scroll_box.h"

#include "app/sunken_border.h"

#include <QScrollBar>

namespace vizorel {

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    SunkenBorder::give(this);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TScrollBox::setAutoScroll(bool on)
{
    if (on == autoScroll_)
        return;
    autoScroll_ = on;
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    // Switching a bar off does not reset its value, so a scrolled picture would stay shifted.
    if (!on) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        if (widget())
            widget()->move(0, 0);
    }
}

QSize TScrollBox::innerSize() const
{
    const int border = frameWidth();
    // Taken from the outer size, so visible scroll bars make no difference: with a border of 2,
    // 849 x 665 gives 845 x 661.
    return size() - QSize(2 * border, 2 * border);
}

void TScrollBox::paintPendingNow()
{
    viewport()->repaint();
}

}  // namespace vizorel
