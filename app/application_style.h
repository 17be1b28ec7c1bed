#pragma once
// The look every window of the program shares: Qt's Fusion style, with the changes that make it
// readable on any screen and keep the looks the layout sets: disabled text dark enough to read,
// the keyboard focus always drawn (not only after a Tab), scroll-bar handles that stand out from
// their groove, the drive selector a field in the window colour like the lists, a focused list
// framed two pixels deep in the highlight.

#include <QPalette>
#include <QProxyStyle>

class QApplication;
class QStyleOptionButton;

namespace vizorel {

class ApplicationStyle : public QProxyStyle {
    Q_OBJECT

public:
    ApplicationStyle();

    QPalette standardPalette() const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    void drawListFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawDriveField(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void drawButtonLabel(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const;
    void drawScrollBarHandle(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
};

// Grey for disabled text, 4.5:1 on white and on the button face.
inline constexpr QRgb kDisabledText = 0xff666666;
// A list's frame: deep enough for a focus ring as plain as the drive selector's highlight.
inline constexpr int kListFrameWidth = 2;
// Scroll-bar handles: more than 3:1 against the groove.
inline constexpr QRgb kScrollHandle = 0xff787878;
inline constexpr QRgb kScrollHandleActive = 0xff5a5a5a;

// Installs the style and its palette on the application.
void applyApplicationStyle(QApplication& application);

}  // namespace vizorel
