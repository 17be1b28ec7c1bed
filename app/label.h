#pragma once
// A toolbar label: takes the width of its caption (3 pixels while it has none). A screen reader
// hears what it shows and its value: "Šírka: 352" for the caption "x: 352".

#include <QLabel>

namespace vizorel {

class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* parent);
    void setCaption(const QString& caption);
    // What the label shows, in words; the value is the caption's part after ": ".
    void setMeaning(const QString& meaning);

signals:
    void resizedToCaption();

private:
    void nameForScreenReaders();

    QString meaning_;
};

}  // namespace vizorel
