#pragma once
// The ICC profile of the screen the main window is on, as colour-managed X11 programs publish it:
// the root window's _ICC_PROFILE property for the first screen, _ICC_PROFILE_<n> for the n-th.
// Handed to the picture library as the colours pictures are converted into.

#include "picture/colour_target.h"

#include <QObject>

class QScreen;
class QWidget;

namespace vizorel {

// The profile's bytes; empty when the screen states none, the platform is not X11, or the property
// is larger than a profile may be.
ProfileBytes readScreenProfile(const QScreen* screen);

// Sets the picture library's target from the window's screen when the window is shown and whenever
// it moves to another screen. Owned by the window it follows.
class ScreenProfileFollower : public QObject {
public:
    explicit ScreenProfileFollower(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(const QScreen* screen);

    QWidget* window_;
    bool connected_ = false;
};

}  // namespace vizorel
