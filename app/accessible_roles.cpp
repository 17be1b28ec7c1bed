/*
 * Supplies screen readers with descriptions of two kinds of widget, through a factory that Qt
 * calls when it needs an interface for an object. The factory gives a picture a plain widget
 * interface with the graphic role and a non-editable combo box a NamedSelector. NamedSelector
 * keeps no state of its own: each answer is read from the combo box at the moment of the call.
 */
#include "app/accessible_roles.h"

#include "app/image_control.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace vizorel {

namespace {

// A selector as Qt presents one (its drop-down list as its one child, opened by its actions), but
// named by its accessible name.
class NamedSelector : public QAccessibleWidget {
public:
    explicit NamedSelector(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return box()->currentText();
        // Without an accessible name the current choice is the name as well as the value, so the
        // selector is not left nameless.
        if (kind == QAccessible::Name && box()->accessibleName().isEmpty())
            return box()->currentText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.expandable = true;
        shown.expanded = box()->view()->isVisible();
        shown.collapsed = !shown.expanded;
        return shown;
    }

    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Anything but the drop-down view, a null child included, gives -1.
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        // Both actions toggle: an open list is closed, a closed one opened.
        if (action == showMenuAction() || action == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
        }
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* roleFor(const QString& /*className*/, QObject* object)
{
    // Qt's accessibility cache owns what a factory returns.
    if (auto* picture = qobject_cast<TImage*>(object))
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    // An editable box falls through to the null return, which leaves it to Qt's own interface.
    if (auto* box = qobject_cast<QComboBox*>(object); box && !box->isEditable())
        return new NamedSelector(box);
    return nullptr;
}

}  // namespace

void installAccessibleRoles()
{
    // The static's initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&roleFor);
        return true;
    }();
    (void)installed;
}

}  // namespace vizorel
