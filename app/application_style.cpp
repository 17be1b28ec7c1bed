/*
 * Draws the program's controls with Qt's Fusion style as the base, taking over only chosen
 * elements. Each override tests the element and the type of its option, adjusts a copy of the
 * option or paints the part itself, and hands everything else to QProxyStyle. Non-editable combo
 * boxes are drawn in two passes that must agree: the field with its highlight as a complex
 * control, then the text as a control element. List frames likewise depend on the metric and the
 * painting using the same width.
 */
#include "app/application_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace vizorel {

namespace {

// Fusion draws the focus only once the keyboard has moved it; a focus that start-up or a click
// gave must show too, or the first key press acts without warning.
template <class Option>
Option withFocusShown(const Option& option)
{
    // The caller's option is const, so the extra state goes on a copy that lives only for the one
    // drawing call.
    Option shown = option;
    if (shown.state & QStyle::State_HasFocus)
        shown.state |= QStyle::State_KeyboardFocusChange;
    return shown;
}

// A list of the window, not the drop-down list of the drive selector.
bool isList(const QWidget* widget)
{
    // The cast comes first because it also turns a null widget into false, before window() is
    // called on it.
    return qobject_cast<const QAbstractItemView*>(widget) && widget->window()->windowType() != Qt::Popup;
}

}  // namespace

// The proxy takes ownership of the Fusion style it is given.
ApplicationStyle::ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette ApplicationStyle::standardPalette() const
{
    QPalette colours = QProxyStyle::standardPalette();
    // Only the disabled group is changed; active and inactive text keep Fusion's colours.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(QPalette::Disabled, role, QColor::fromRgb(kDisabledText));
    return colours;
}

int ApplicationStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The view reserves this much room for its frame and drawListFrame paints a ring of the same
    // width. If the two differed, the frame would cover items or leave a gap.
    if (metric == PM_DefaultFrameWidth && isList(widget))
        return kListFrameWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (element == PE_FrameFocusRect) {
        if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
            const QStyleOptionFocusRect shown = withFocusShown(*focus);
            QProxyStyle::drawPrimitive(element, &shown, painter, widget);
            return;
        }
    }
    if (element == PE_PanelButtonCommand) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            const QStyleOptionButton shown = withFocusShown(*button);
            QProxyStyle::drawPrimitive(element, &shown, painter, widget);
            return;
        }
    }
    // Other frames, the drop-down list's included, keep Fusion's drawing.
    if (element == PE_Frame && isList(widget)) {
        drawListFrame(option, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Fusion's outline with the list's own colour inside it; with the focus, the frame's whole depth
// in the highlight colour.
void ApplicationStyle::drawListFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const QRect outer = option->rect;
    const QRect inner = outer.adjusted(kListFrameWidth, kListFrameWidth, -kListFrameWidth, -kListFrameWidth);
    painter->save();
    // The clip leaves only the ring between the two rectangles, so filling the whole outer
    // rectangle below does not paint over the list's contents.
    painter->setClipRegion(QRegion(outer).subtracted(QRegion(inner)));
    if (widget->hasFocus()) {
        painter->fillRect(outer, option->palette.color(QPalette::Highlight));
    } else {
        painter->fillRect(outer, option->palette.brush(QPalette::Base));
        // Called on the base class by name: going through this class's own drawPrimitive would
        // meet PE_Frame on a list again and recurse without end.
        QProxyStyle::drawPrimitive(PE_Frame, option, painter, widget);
    }
    painter->restore();
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element == CE_ComboBoxLabel) {
        if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option); box && !box->editable) {
            // The drive selector's text stands on the highlight while it has the focus.
            painter->save();
            // drawDriveField fills the field with the highlight on the same focus test. Change the
            // two together, or the text may end up in a colour that does not stand out from its
            // background.
            if (box->state & State_HasFocus)
                painter->setPen(box->palette.color(QPalette::HighlightedText));
            else
                painter->setPen(box->palette.color(QPalette::Text));
            QProxyStyle::drawControl(element, option, painter, widget);
            painter->restore();
            return;
        }
    }
    // An item that is already sunken belongs to an open menu and goes to Fusion unchanged.
    if (element == CE_MenuBarItem && (option->state & State_Selected) && !(option->state & State_Sunken)) {
        // Fusion marks a menu only while it is open; Alt alone (or the pointer over it) must show
        // which menu the keys now act on.
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QStyleOptionMenuItem shown = *item;
            shown.state |= State_Sunken;
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    }
    if (element == CE_PushButtonLabel) {
        // Buttons with only an image or only a caption need no spacing between the two and stay
        // with Fusion.
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            button && !button->icon.isNull() && !button->text.isEmpty()) {
            drawButtonLabel(*button, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Image and caption centred together, 4 pixels apart: Fusion leaves the image touching the text.
void ApplicationStyle::drawButtonLabel(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const
{
    constexpr int spacing = 4;
    QRect label = button.rect;
    // A pressed or checked button moves image and caption together, since both are placed from
    // this rectangle.
    if (button.state & (State_On | State_Sunken))
        label.translate(pixelMetric(PM_ButtonShiftHorizontal, &button, widget), pixelMetric(PM_ButtonShiftVertical, &button, widget));
    int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    // The ampersand is left out of the caption either way; this flag only drops the underline
    // while the style hint says not to show it.
    if (!styleHint(SH_UnderlineShortcut, &button, widget))
        textFlags |= Qt::TextHideMnemonic;
    // Measured with the flags used for drawing, so the mnemonic's ampersand adds no width.
    const int textWidth = button.fontMetrics.boundingRect(label, textFlags, button.text).width();
    const QSize image = button.iconSize;
    // Half of the room left over goes before the image. With a label 75 wide at x 0, an image 18
    // wide and text 33 wide, the group takes 55, so the image starts at 10 and the text at 32.
    // When the group is wider than the label, the difference is negative and it sticks out on both
    // sides.
    const int left = label.x() + (label.width() - (image.width() + spacing + textWidth)) / 2;
    const QRect imageRect(left, label.y() + (label.height() - image.height()) / 2, image.width(), image.height());
    const bool enabled = button.state & State_Enabled;
    button.icon.paint(painter, imageRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    // QRect::right() is the last column inside the rectangle, hence the 1 added before the
    // spacing.
    const QRect textRect(imageRect.right() + 1 + spacing, label.y(), textWidth + 1, label.height());
    drawItemText(painter, textRect, textFlags, button.palette, enabled, button.text, QPalette::ButtonText);
}

void ApplicationStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const
{
    if (control == CC_ComboBox) {
        if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option); box && !box->editable) {
            drawDriveField(option, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The handle is painted over Fusion's finished scroll bar, so the base call has to come first.
    if (control == CC_ScrollBar)
        drawScrollBarHandle(option, painter, widget);
}

// A field in the window colour with the lists' frame and a button for the drop-down arrow, as a
// list box with a button beside it; the text on the highlight while it has the focus.
void ApplicationStyle::drawDriveField(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const QPalette& colours = option->palette;
    painter->save();
    // Painted from back to front: background, outline, arrow button, arrow, then the highlight.
    // This fill covers the whole rectangle and would wipe out the others if it came later.
    painter->fillRect(option->rect, colours.brush(QPalette::Base));

    QStyleOptionFrame frame;
    // Copies the part common to all options, such as rectangle, state and palette; the frame's own
    // fields are set below.
    frame.QStyleOption::operator=(*option);
    // The highlighted field shows the focus, so the outline is drawn as if there were none.
    frame.state &= ~State_HasFocus;
    frame.lineWidth = 1;
    frame.frameShape = QFrame::StyledPanel;
    QProxyStyle::drawPrimitive(PE_Frame, &frame, painter, widget);

    const QRect arrowArea = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
    QStyleOptionButton button;
    button.QStyleOption::operator=(*option);
    button.state &= ~(State_HasFocus | State_On);
    if ((option->activeSubControls & SC_ComboBoxArrow) && (option->state & State_Sunken))
        button.state |= State_Sunken;
    // One pixel stays free at the top, right and bottom, where the field's outline runs. An arrow
    // area of 20 by 22 gives a button of 19 by 20, and the arrow inside it gets 13 by 14.
    button.rect = arrowArea.adjusted(0, 1, -1, -1);
    QProxyStyle::drawPrimitive(PE_PanelButtonCommand, &button, painter, widget);
    // Taken from the button rather than from the combo box, so the arrow is drawn in the button's
    // state.
    QStyleOption arrow = button;
    arrow.rect = button.rect.adjusted(3, 3, -3, -3);
    QProxyStyle::drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);

    if (option->state & State_HasFocus) {
        const QRect field = subControlRect(CC_ComboBox, option, SC_ComboBoxEditField, widget);
        // The top and bottom rows are spared to keep the outline whole. The text is not drawn
        // here: it comes afterwards as CE_ComboBoxLabel, on top of this fill.
        painter->fillRect(field.adjusted(0, 1, 0, -1), colours.brush(QPalette::Highlight));
    }
    painter->restore();
}

void ApplicationStyle::drawScrollBarHandle(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // With equal minimum and maximum there is nothing to scroll, and no handle is painted over the
    // bar.
    if (!bar || !(bar->subControls & SC_ScrollBarSlider) || bar->maximum == bar->minimum)
        return;
    const QRect handle = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
    if (!handle.isValid())
        return;
    // The sunken and mouse-over states apply to the whole bar, so the active part must also be the
    // slider; pressing an arrow or the groove leaves the handle in its normal colour.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_Sunken | State_MouseOver));
    const QColor fill = QColor::fromRgb(active ? kScrollHandleActive : kScrollHandle);
    painter->save();
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // Narrowed by 2 pixels on each side across the bar and shortened by 1 at the far end. A
    // horizontal handle of 40 by 14 is filled as 39 by 10, a vertical one of 14 by 40 as 10 by 39.
    const QRect inside = horizontal ? handle.adjusted(0, 2, -1, -2) : handle.adjusted(2, 0, -2, -1);
    painter->fillRect(inside, fill);
    painter->restore();
}

void applyApplicationStyle(QApplication& /*application: style and palette are the running one's*/)
{
    auto* style = new ApplicationStyle;
    // The application takes ownership of the style here, so it is not deleted in this function and
    // the pointer can still be used for the palette.
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
}

}  // namespace vizorel
