/*
 * Each caption change sets the text, the width and the accessible name before resizedToCaption is
 * emitted, so a receiver finds the label already at its new size.
 */
#include "app/label.h"

#include "app/tool_bar.h"

namespace vizorel {

namespace {
constexpr int emptyLabelWidth = 3;
}  // namespace

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setCaption(QString());
}

void TLabel::setCaption(const QString& caption)
{
    setText(caption);
    const int width = caption.isEmpty() ? emptyLabelWidth : fontMetrics().horizontalAdvance(caption);
    resize(width, TToolBar::itemHeight);
    nameForScreenReaders();
    emit resizedToCaption();
}

void TLabel::setMeaning(const QString& meaning)
{
    meaning_ = meaning;
    nameForScreenReaders();
}

void TLabel::nameForScreenReaders()
{
    if (meaning_.isEmpty())
        return;
    const QString caption = text();
    const qsizetype valueStart = caption.indexOf(QStringLiteral(": "));
    const QString value = valueStart < 0 ? caption : caption.mid(valueStart + 2);
    // The first ": " splits the caption: in "x: 352" it is at 1, so the value starts at 3. A
    // caption without one counts whole as the value.
    setAccessibleName(value.isEmpty() ? meaning_ : meaning_ + QStringLiteral(": ") + value);
}

}  // namespace vizorel
