#pragma once
// The real main window, built and shown in a folder of the test's choosing, with failure boxes
// collected instead of shown. It starts from the program's start-up state, whatever an earlier test
// left, and leaves that state behind.

#include "app/failure_display.h"
#include "support/start_state.h"

#include <QPoint>
#include <QtCore/qnamespace.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TForm1;
class TForm2;

namespace vizorel::test {

class ShownMainWindow {
public:
    // Makes `folder` the current directory (the lists start there) and shows the window;
    // `thenBeforeBuilding` runs in between, in that folder.
    explicit ShownMainWindow(const std::string& folder, const std::function<void()>& thenBeforeBuilding = {});
    ~ShownMainWindow();
    ShownMainWindow(const ShownMainWindow&) = delete;
    ShownMainWindow& operator=(const ShownMainWindow&) = delete;

    TForm1& form() { return *form_; }
    TForm1* operator->() { return form_.get(); }
    // Failure boxes shown so far.
    const std::vector<FailureBox>& boxes() const { return boxes_; }
    void clearBoxes() { boxes_.clear(); }

    // Lets queued work (paints, reports after a paint) run.
    static void settle();
    // A wheel report of `amount` (120 a notch, negative toward the user) sent to `target`, as
    // the window system sends one: it goes on to the parents while nobody accepts it.
    static void turnWheel(QWidget* target, int amount);
    // The same with the report's two amounts (x sideways, y up and down) and the keys held.
    static void turnWheel(QWidget* target, QPoint angleDelta, Qt::KeyboardModifiers held);

private:
    StartState startState_;
    std::vector<FailureBox> boxes_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TForm2> about_;
};

}  // namespace vizorel::test
