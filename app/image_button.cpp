/*
 * Paints a push button in two steps: the style draws the frame without its content, then image and
 * caption are placed here as one centred group.
 */
#include "app/image_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace vizorel {

// The styles leave only 2 pixels between image and caption.
void ImageButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton frame = option;
    frame.text.clear();
    frame.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, frame);

    constexpr int spacing = 4;
    // Measured with the full option, not the emptied copy used for the frame.
    QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A pressed or checked button moves its content by the style's shift, in step with the frame.
    if (option.state & (QStyle::State_On | QStyle::State_Sunken))
        label.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                        style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        textFlags |= Qt::TextHideMnemonic;
    const int textWidth = fontMetrics().boundingRect(label, textFlags, text()).width();
    const QSize image = iconSize();
    // With a label at x 10 and 100 wide, an image of 16 and a text of 40, the group is 60 wide and
    // starts at 30; the text then starts at 50.
    const int left = label.x() + (label.width() - (image.width() + spacing + textWidth)) / 2;
    const QRect imageRect(left, label.y() + (label.height() - image.height()) / 2, image.width(), image.height());
    icon().paint(&painter, imageRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QRect textRect(imageRect.right() + 1 + spacing, label.y(), textWidth, label.height());
    style()->drawItemText(&painter, textRect, textFlags, option.palette, isEnabled(), text(), QPalette::ButtonText);
}

}  // namespace vizorel
