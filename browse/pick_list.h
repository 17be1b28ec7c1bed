#pragma once
// A single-selection list that tells the user's highlights from the program's: every highlight the
// user makes (mouse, arrow keys, Page Up/Down, Home, End, type-ahead) reports clickReported() once
// the highlight has moved, and a key that cannot move it at an end of the list reports nothing;
// highlights set through selectRow() or a rebuild report nothing.

#include "browse/type_ahead.h"

#include <QListWidget>

#include <functional>

namespace vizorel {

class PickList : public QListWidget {
    Q_OBJECT

public:
    explicit PickList(QWidget* parent = nullptr);

    // The height of every entry, in pixels.
    void setItemHeight(int pixels);
    int itemHeight() const { return itemHeight_; }

    // The highlighted entry, -1 when none.
    int selectedRow() const;
    // Highlights entry `row` and scrolls it into view; -1, or any row outside the list, removes the
    // highlight. No click is reported.
    void selectRow(int row);

    // The clock type-ahead measures pauses with, in milliseconds; tests set their own.
    void setClock(std::function<qint64()> clock);

    // Type-ahead with the typed text; input methods reach the list this way too.
    void keyboardSearch(const QString& search) override;

signals:
    void clickReported();

protected:
    // Enter while an entry is highlighted, or a double click on an entry (after the click of its
    // first press). Nothing by default.
    virtual void openHighlighted() {}

    // Forgets the type-ahead text; for subclasses that build their entries anew.
    void clearTypeAhead() { typeAhead_.clear(); }

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Grown, the list shows as many entries as fit from its top; grown or shrunk, the highlighted
    // entry stays in view.
    void resizeEvent(QResizeEvent* event) override;
    // The wheel steps through the pictures; the list scrolls along only as far as keeps the
    // highlighted entry in view, when it was in view.
    void wheelEvent(QWheelEvent* event) override;

private:
    // The user moved the highlight to `row` (clamped into the list); reports the click.
    void userSelects(int row);
    // A key moves the highlight toward `row` (clamped); only a move reports a click.
    void userSteps(int row);
    int pageRows() const;
    int rowAt(const QPoint& position) const;
    bool rowInView(int row) const;

    int itemHeight_ = 16;
    TypeAhead typeAhead_;
    std::function<qint64()> clock_;
};

}  // namespace vizorel
