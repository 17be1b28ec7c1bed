/*
 * Plays mouse and keyboard input into an X server through the XTEST extension. The gestures are
 * built from moveTo(), button() and pause(), and each ends with a pause, so the next starts only
 * after the server has handled this one. That says nothing of whether the program under test has
 * reacted yet. Buttons and keys are held in the server itself, so every press here is paired with
 * a release.
 */
#include "fake_input.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vizorel::e2e {

FakeInput::FakeInput(Display* display) : display_(display)
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
}

// Events a few milliseconds apart, as a hand gives them; the waits for results are elsewhere.
void FakeInput::pause()
{
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void FakeInput::moveTo(int x, int y)
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    pause();
}

// Syncs but does not pause, so a caller that needs time between press and release adds it.
void FakeInput::button(unsigned number, bool press)
{
    XTestFakeButtonEvent(display_, number, press ? True : False, CurrentTime);
    XSync(display_, False);
}

void FakeInput::click(int x, int y, unsigned number)
{
    moveTo(x, y);
    button(number, true);
    button(number, false);
    pause();
}

void FakeInput::drag(int fromX, int fromY, int toX, int toY)
{
    moveTo(fromX, fromY);
    button(kLeftButton, true);
    pause();
    constexpr int kSteps = 8;
    // Multiplying before dividing makes the last step land exactly on the target: from 100 to 103,
    // step 1 gives 100 + 3 / 8 = 100 and step 8 gives 100 + 24 / 8 = 103.
    for (int step = 1; step <= kSteps; ++step)
        moveTo(fromX + (toX - fromX) * step / kSteps, fromY + (toY - fromY) * step / kSteps);
    button(kLeftButton, false);
    pause();
}

void FakeInput::doubleClick(int x, int y)
{
    moveTo(x, y);
    button(kLeftButton, true);
    button(kLeftButton, false);
    // Qt takes two presses stamped in the same millisecond for two single clicks.
    pause();
    button(kLeftButton, true);
    button(kLeftButton, false);
    pause();
}

void FakeInput::wheel(int x, int y, unsigned number, int notches)
{
    moveTo(x, y);
    // X reports a wheel notch as a press and release of a button, and the number picks the
    // direction.
    for (int i = 0; i < notches; ++i) {
        button(number, true);
        button(number, false);
        pause();
    }
}

void FakeInput::wheelHolding(std::initializer_list<KeySym> held, int x, int y, unsigned number, int notches)
{
    for (KeySym symbol : held)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), True, CurrentTime);
    // Lets the held keys arrive before the first notch, which should be seen with them down.
    pause();
    wheel(x, y, number, notches);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *it), False, CurrentTime);
    pause();
}

// Presses the keys in the order given and releases them in reverse, so a modifier listed first is
// down around the rest. A keysym is reduced to its key alone: a capital letter needs Shift in the
// chord as well.
void FakeInput::keys(std::initializer_list<KeySym> chord)
{
    std::vector<KeyCode> codes;
    for (KeySym symbol : chord)
        codes.push_back(XKeysymToKeycode(display_, symbol));
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    pause();
}

}  // namespace vizorel::e2e
