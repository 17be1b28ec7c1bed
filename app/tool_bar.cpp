#include "app/tool_bar.h"

#include <QPainter>

namespace vizorel {

TToolBar::TToolBar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TToolBar::setItems(std::initializer_list<QWidget*> items)
{
    items_.assign(items);
    layoutItems();
}

void TToolBar::layoutItems()
{
    int left = 0;
    for (QWidget* item : items_) {
        item->move(left, itemTop);
        item->resize(item->width(), itemHeight);
        left += item->width();
    }
}

void TToolBar::paintEvent(QPaintEvent*)
{
    // The etched line along the top edge: a shadow line over a light one.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
}

}  // namespace vizorel
