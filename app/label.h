#pragma once
// A toolbar label: takes the width of its caption (3 pixels while it has none).

#include <QLabel>

namespace vizorel {

class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* parent);
    void setCaption(const QString& caption);

signals:
    void resizedToCaption();
};

}  // namespace vizorel
