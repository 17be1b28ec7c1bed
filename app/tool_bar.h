#pragma once
// The toolbar along the top of the client area: items placed left to right with no space between
// them but the separators; a label is as wide as its text.

#include <QLabel>
#include <QWidget>

namespace vizorel {

// A toolbar label: takes the width of its caption (3 pixels while it has none).
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* parent);
    void setCaption(const QString& caption);

signals:
    void resizedToCaption();
};

class TToolBar : public QWidget {
    Q_OBJECT

public:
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
