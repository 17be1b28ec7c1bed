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
    emit resizedToCaption();
}

}  // namespace vizorel
