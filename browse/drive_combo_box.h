#pragma once
// The drive selector: the mounted volumes, filled once when its window is created; the user only
// chooses from the list, with the mouse, the arrow keys or by typing an entry's beginning. Its change
// is reported through changed(); a choice by typing only once the typing pauses.

#include "browse/type_ahead.h"
#include "platform/volumes.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

#include <string>
#include <vector>

namespace vizorel {

// The icon of a drive of that kind, as a resource path.
const char* driveIconPath(VolumeKind kind);

class TDriveComboBox : public QComboBox {
    Q_OBJECT

public:
    // Remembers the process's current directory, whose drive becomes the first current drive.
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // Fills the list from the mounted volumes and sets the drive to the start folder's, which
    // reports one change. Later calls do nothing.
    void createWindow();
    // As createWindow(), from the given drives; for tests that need a table of their own.
    void createWindow(const std::vector<Drive>& drives);

    // The mount point of the current drive; empty when there is none.
    std::string drive() const { return drive_; }
    // Nothing happens when an entry is selected and it is that drive already; otherwise the drive
    // becomes current, its entry is selected and the change is reported.
    void setDrive(const std::string& mountPoint);
    // Whether an entry chosen by typing waits for the typing to pause before it becomes the drive.
    bool choiceAwaitsPause() const { return typingPause_.isActive(); }

    // Held by a handler of changed() while it runs. When the run ends by a failure, the user's
    // choice is not reported a second time, so the failure is shown once per choice.
    class ReportScope {
    public:
        explicit ReportScope(TDriveComboBox& box);
        ~ReportScope();
        ReportScope(const ReportScope&) = delete;
        ReportScope& operator=(const ReportScope&) = delete;

    private:
        TDriveComboBox& box_;
        int failuresBefore_;
    };

signals:
    // The current drive was set: once at start-up, twice for each other drive the user chooses.
    void changed();

protected:
    // A wheel turn never changes the choice: the wheel steps through the pictures.
    void wheelEvent(QWheelEvent* event) override;
    // Typing selects the first entry that begins with the text typed; "/" and the blank are
    // characters like any other there (the list still opens with Alt+Down and F4). Every entry
    // begins with "/": the drives passed over on the way are never chosen, and the one selected
    // becomes the drive once the typing pauses.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill(const std::vector<Drive>& drives);
    void userChose(int index);

    std::string startFolder_;
    std::string drive_;
    std::vector<std::string> mountPoints_;  // row by row
    TypeAhead typeAhead_;
    QElapsedTimer typingClock_;
    QTimer typingPause_;
    bool created_ = false;
    bool reportFailed_ = false;
};

}  // namespace vizorel
