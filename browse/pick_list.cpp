#include "browse/pick_list.h"

#include "browse/cut_name_tip.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>

namespace vizorel {

namespace {

// Every entry as tall as the list says; with uniform item sizes the view asks only once.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    explicit FixedHeightDelegate(PickList* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->itemHeight());
        return size;
    }

private:
    const PickList* list_;
};

std::function<qint64()> steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

}  // namespace

PickList::PickList(QWidget* parent) : QListWidget(parent), clock_(steadyClock())
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    // Like a plain list box, no sideways scrolling: a name too long for the width ends in "...".
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CutNameTip::give(this);
}

void PickList::setItemHeight(int pixels)
{
    itemHeight_ = std::max(1, pixels);
    // The view caches the uniform size; toggling it makes the view ask the delegate again.
    setUniformItemSizes(false);
    setUniformItemSizes(true);
    doItemsLayout();
}

int PickList::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void PickList::selectRow(int row)
{
    if (row < 0 || row >= count()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentRow(row);
    scrollToItem(item(row));
}

void PickList::setClock(std::function<qint64()> clock)
{
    clock_ = std::move(clock);
}

void PickList::userSelects(int row)
{
    if (count() == 0)
        return;
    selectRow(std::clamp(row, 0, count() - 1));
    emit clickReported();
}

void PickList::userSteps(int row)
{
    if (count() == 0 || std::clamp(row, 0, count() - 1) == selectedRow())
        return;
    userSelects(row);
}

int PickList::pageRows() const
{
    const int visible = viewport()->height() / std::max(1, itemHeight_);
    return std::max(1, visible - 1);
}

int PickList::rowAt(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    return index.isValid() ? index.row() : -1;
}

bool PickList::rowInView(int row) const
{
    return row >= 0 && row < count() && viewport()->rect().contains(visualItemRect(item(row)));
}

void PickList::keyboardSearch(const QString& search)
{
    typeAhead_.type(search, clock_());
    const int row = typeAhead_.target(count(), [this](int index) { return item(index)->text(); });
    if (row >= 0)
        userSelects(row);
}

void PickList::keyPressEvent(QKeyEvent* event)
{
    const int row = selectedRow();
    const bool none = row < 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        userSteps(none ? 0 : row - 1);
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        userSteps(none ? 0 : row + 1);
        return;
    case Qt::Key_PageUp:
        userSteps(none ? 0 : row - pageRows());
        return;
    case Qt::Key_PageDown:
        userSteps(none ? 0 : row + pageRows());
        return;
    case Qt::Key_Home:
        userSteps(0);
        return;
    case Qt::Key_End:
        userSteps(count() - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!none)
            openHighlighted();
        return;
    case Qt::Key_Backspace: {
        typeAhead_.backspace(clock_());
        const int target = typeAhead_.target(count(), [this](int index) { return item(index)->text(); });
        if (target >= 0)
            userSelects(target);
        return;
    }
    default:
        break;
    }
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = event->text();
    if (!shortcut && !text.isEmpty() && text.front().isPrint()) {
        keyboardSearch(text);
        return;
    }
    // Escape, Tab and the rest belong to the window around the list.
    event->ignore();
}

void PickList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        userSelects(row);
}

void PickList::mouseMoveEvent(QMouseEvent*)
{
    // Dragging does not move the highlight: only a press chooses an entry.
}

void PickList::mouseReleaseEvent(QMouseEvent*)
{
}

void PickList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    // The second press of a double click arrives as this event; it counts as a press.
    if (row != selectedRow())
        userSelects(row);
    openHighlighted();
}

void PickList::resizeEvent(QResizeEvent* event)
{
    // The base updates the scroll range at once, which also fills a grown list from its top.
    QListWidget::resizeEvent(event);
    const int row = selectedRow();
    if (row >= 0)
        scrollToItem(item(row));
}

void PickList::wheelEvent(QWheelEvent* event)
{
    const int row = selectedRow();
    const bool inView = rowInView(row);
    QListWidget::wheelEvent(event);
    if (inView && !rowInView(row))
        scrollToItem(item(row));
}

}  // namespace vizorel
