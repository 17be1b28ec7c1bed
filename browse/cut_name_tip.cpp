#include "browse/cut_name_tip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace vizorel {

CutNameTip::CutNameTip(QAbstractItemView* list) : QObject(list), list_(list) {}

void CutNameTip::give(QAbstractItemView* list)
{
    list->viewport()->installEventFilter(new CutNameTip(list));
}

bool CutNameTip::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = list_->indexAt(help->pos());
    const QRect shown = list_->visualRect(index);
    // The entry needs its icon, its whole name and the margins: wider than the row, it is cut off.
    const bool cut = index.isValid() && list_->sizeHintForIndex(index).width() > list_->viewport()->width() - shown.left();
    if (cut)
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), list_->viewport(), shown);
    else
        QToolTip::hideText();
    return true;
}

}  // namespace vizorel
