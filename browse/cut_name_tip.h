#pragma once
// A list entry whose name the list's width cuts off shows its whole name as a tooltip over it.

#include <QObject>

class QAbstractItemView;

namespace vizorel {

class CutNameTip : public QObject {
    Q_OBJECT

public:
    // Owned by the list.
    static void give(QAbstractItemView* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CutNameTip(QAbstractItemView* list);
    QAbstractItemView* list_;
};

}  // namespace vizorel
