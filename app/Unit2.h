#pragma once
// The About window: who made the program, and a button that hides the window again.

#include <QDialog>
#include <QPoint>
#include <QRect>

class QPushButton;
class QTextEdit;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    // Built hidden. A window of its own, whether or not an owner is given: kept neither above the
    // main window nor in the taskbar, and never keeping the program running.
    explicit TForm2(QWidget* owner = nullptr);

    QTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // The About command: visible again where it was hidden (on the active window's screen), no
    // longer minimised, in front, active, with the focus on the close button.
    void showInFront();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildComponents();
    void keepMemoBackground();
    void followActiveScreen();
};

// The one About window.
extern TForm2* Form2;

namespace vizorel {

// Where a window whose frame starts at framePos, of frameSize, lands when it moves from one screen to
// another: the same offset from the new screen's top-left corner, moved left or up as far as needed
// not to reach past its right or bottom edge.
QPoint positionOnScreen(QPoint framePos, QSize frameSize, const QRect& fromScreen, const QRect& toScreen);

}  // namespace vizorel
