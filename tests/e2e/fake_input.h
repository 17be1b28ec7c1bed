#pragma once
// Real input through the XTest extension: the X server delivers it like a user's.

#include <X11/Xlib.h>

#include <initializer_list>

namespace vizorel::e2e {

inline constexpr unsigned kLeftButton = 1;
inline constexpr unsigned kWheelAway = 4;    // the wheel turned away from the user
inline constexpr unsigned kWheelToward = 5;  // the wheel turned toward the user

class FakeInput {
public:
    explicit FakeInput(Display* display);

    void moveTo(int x, int y);
    void click(int x, int y, unsigned button = kLeftButton);
    void doubleClick(int x, int y);
    // Presses the left button at one point, moves in steps to the other and releases it there.
    void drag(int fromX, int fromY, int toX, int toY);
    void wheel(int x, int y, unsigned button, int notches = 1);
    // The same with the keys held: pressed before the first notch, released after the last.
    void wheelHolding(std::initializer_list<KeySym> held, int x, int y, unsigned button, int notches = 1);
    // Presses the keys in order and releases them in reverse: {XK_Alt_L, XK_F4} is Alt+F4.
    void keys(std::initializer_list<KeySym> chord);

private:
    void button(unsigned button, bool press);
    void pause();

    Display* display_;
};

}  // namespace vizorel::e2e
