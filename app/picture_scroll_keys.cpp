/*
 * Turns a table of key combinations into window-wide shortcuts, each a child of the scroll area
 * that triggers a slider action on one of its bars.
 */
#include "app/picture_scroll_keys.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QShortcut>

namespace vizorel {

namespace {

struct ScrollKey {
    QKeyCombination key;
    Qt::Orientation direction;
    QAbstractSlider::SliderAction action;
};

constexpr ScrollKey scrollKeys[] = {
    {Qt::ControlModifier | Qt::Key_Left, Qt::Horizontal, QAbstractSlider::SliderSingleStepSub},
    {Qt::ControlModifier | Qt::Key_Right, Qt::Horizontal, QAbstractSlider::SliderSingleStepAdd},
    {Qt::ControlModifier | Qt::Key_Up, Qt::Vertical, QAbstractSlider::SliderSingleStepSub},
    {Qt::ControlModifier | Qt::Key_Down, Qt::Vertical, QAbstractSlider::SliderSingleStepAdd},
    {Qt::ControlModifier | Qt::Key_PageUp, Qt::Vertical, QAbstractSlider::SliderPageStepSub},
    {Qt::ControlModifier | Qt::Key_PageDown, Qt::Vertical, QAbstractSlider::SliderPageStepAdd},
};

}  // namespace

void addPictureScrollKeys(QAbstractScrollArea& area)
{
    for (const ScrollKey& scroll : scrollKeys) {
        auto* shortcut = new QShortcut(QKeySequence(scroll.key), &area);
        // Also while a list has the focus: the area itself never takes it.
        shortcut->setContext(Qt::WindowShortcut);
        // The area is also the connection's context, so the lambda is not called once the area is
        // gone. The bar is looked up at each press, so one set later is the one that moves.
        // triggerAction stays within the bar's range: a page step near the end stops at the
        // maximum.
        QObject::connect(shortcut, &QShortcut::activated, &area, [&area, scroll] {
            QScrollBar* bar = scroll.direction == Qt::Horizontal ? area.horizontalScrollBar() : area.verticalScrollBar();
            bar->triggerAction(scroll.action);
        });
    }
}

}  // namespace vizorel
