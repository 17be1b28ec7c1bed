#pragma once
// The main window: its layout, start-up handler and menu commands. The handlers of the other
// subsystems are members too, defined in the folders of those subsystems (browse/, navigation/).

#include "app/failure_display.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolButton;
class QWidget;
class QWheelEvent;

namespace vizorel {
class TDriveComboBox;
class TDirectoryListBox;
class TFileListBox;
class TImage;
class TLabel;
class TScrollBox;
class TToolBar;
class WheelTotal;
class PictureSteps;
}  // namespace vizorel

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window from its layout; the initial picture comes from the stored picture record.
    explicit TForm1(std::span<const std::uint8_t> initialPictureRecord);
    ~TForm1() override;

    vizorel::TDriveComboBox* DriveComboBox1 = nullptr;
    vizorel::TFileListBox* FileListBox1 = nullptr;
    vizorel::TDirectoryListBox* DirectoryListBox1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Sbor1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Ukoni1 = nullptr;
    QAction* Oprograme1 = nullptr;
    vizorel::TToolBar* ToolBar1 = nullptr;
    QWidget* ToolButton1 = nullptr;  // separator
    QToolButton* ToolButton2 = nullptr;  // first
    QToolButton* ToolButton3 = nullptr;  // previous
    QToolButton* ToolButton4 = nullptr;  // next
    QToolButton* ToolButton5 = nullptr;  // last
    QList<QIcon> ImageList1;             // the toolbar's five images
    vizorel::TScrollBox* ScrollBox1 = nullptr;
    vizorel::TImage* Image1 = nullptr;
    QWidget* ToolButton6 = nullptr;  // separator
    QWidget* ToolButton7 = nullptr;  // separator
    vizorel::TLabel* Label1 = nullptr;
    vizorel::TLabel* Label2 = nullptr;

    // Handlers; each is called through the dispatch wrapper. Sender is the control that raised it.
    void DriveComboBox1Change(QObject* Sender);    // browse/
    void DirectoryListBox1Click(QObject* Sender);  // browse/
    void DirectoryListBox1Open(QObject* Sender);   // browse/
    void DirectoryListBox1Change(QObject* Sender); // browse/
    void FileListBox1Click(QObject* Sender);       // navigation/
    void ToolButton2Click(QObject* Sender);        // navigation/
    void ToolButton5Click(QObject* Sender);        // navigation/
    void ToolButton3Click(QObject* Sender);        // navigation/
    void ToolButton4Click(QObject* Sender);        // navigation/
    void FormCreate(QObject* Sender);
    void Ukoni1Click(QObject* Sender);
    void Oprograme1Click(QObject* Sender);
    void FormMouseWheelDown(QObject* Sender, Qt::KeyboardModifiers Shift, QPoint MousePos, bool& Handled);  // navigation/
    void FormMouseWheelUp(QObject* Sender, Qt::KeyboardModifiers Shift, QPoint MousePos, bool& Handled);    // navigation/
    // The file list has left its folder: nothing of it is kept (navigation/).
    void folderLeft();

    // The lists read the current directory when they get their windows, at the first showing; a
    // start folder that had been removed is reported then.
    void createListWindows();
    // A listing of either list cut short since the last call, as one EInOutError (browse/).
    void raiseListingFailure();

    // A wheel turn that reached one of the window's controls, called by the application object once
    // per turn (navigation/). Returns whether the control's own wheel handling follows: only the
    // lists scroll on their own, and a step that failed ends the turn.
    bool turnWheel(QWheelEvent* event, const QWidget* receiver);

    // At the top-left of the primary screen's work area, as wide as it with its frame, at the present
    // height; a maximised window stays as it is.
    void placeOnWorkArea();

    void setVisible(bool visible) override;

    // The steps to the pictures of the folder (navigation/).
    vizorel::PictureSteps& pictureSteps() { return *pictureSteps_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildComponents(std::span<const std::uint8_t> initialPictureRecord);
    void nameForScreenReaders();
    void bindEvents();
    void holdFailuresBack();
    void releaseFailures();
    void layoutClientArea();

    QScrollArea* clientScroll_ = nullptr;  // the window scrolls its own content
    QWidget* content_ = nullptr;
    std::unique_ptr<vizorel::WheelTotal> wheel_;
    std::unique_ptr<vizorel::PictureSteps> pictureSteps_;
    std::optional<vizorel::FailureDisplay::Postponed> folderPress_;  // while the folder list handles a press
    std::optional<std::string> startFolderFailure_;  // getcwd's message when the start folder was gone
    bool listsCreated_ = false;
    bool awaitingFrame_ = false;  // placed again once the window manager has framed the window
};

// The one main window.
extern TForm1* Form1;
