#pragma once
// The toolbar along the top of the client area: items placed left to right with no space between
// them but the separators.

#include <QWidget>

#include <initializer_list>
#include <vector>

namespace vizorel {

class TToolBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int itemTop = 2;
    static constexpr int itemHeight = 22;

    explicit TToolBar(QWidget* parent);
    // Places the items, in the order given, from the left edge; each item keeps its width.
    void setItems(std::initializer_list<QWidget*> items);
    void layoutItems();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QWidget*> items_;
};

}  // namespace vizorel
