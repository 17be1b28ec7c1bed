/*
 * Fills a combo box with mounted drives and turns a user's pick into the current drive. Clicks and
 * arrow keys reach userChose() through activated(), typed text through a timer that each matching
 * key restarts. Both end in setDrive(), which stores the mount point and emits changed(). Rows and
 * mountPoints_ run in parallel, so an index into one is valid in the other.
 */
#include "browse/drive_combo_box.h"

#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/volume_table.h"
#include "resources/images.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

namespace vizorel {

const char* driveIconPath(VolumeKind kind)
{
    switch (kind) {
    case VolumeKind::Removable: return ":/images/floppy.xpm";
    case VolumeKind::Network: return ":/images/network.xpm";
    case VolumeKind::CdRom: return ":/images/cdrom.xpm";
    case VolumeKind::Ram: return ":/images/ram.xpm";
    case VolumeKind::Fixed: break;
    }
    return ":/images/hard.xpm";
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setIconSize(QSize(16, 11));
    try {
        startFolder_ = currentDirectory();
    } catch (const EInOutError&) {
        // A current directory that has gone: the selector starts with no drive.
    }
    // activated() comes only from the user: a click in the list, an arrow key.
    connect(this, &QComboBox::activated, this, &TDriveComboBox::userChose);
    typingClock_.start();
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(static_cast<int>(TypeAhead::pauseMs));
    connect(&typingPause_, &QTimer::timeout, this, [this] { userChose(currentIndex()); });
}

void TDriveComboBox::createWindow()
{
    if (!created_)
        createWindow(mountedDrives());
}

void TDriveComboBox::createWindow(const std::vector<Drive>& drives)
{
    if (created_)
        return;
    created_ = true;
    fill(drives);
    setDrive(driveOf(startFolder_, drives));
}

void TDriveComboBox::fill(const std::vector<Drive>& drives)
{
    clear();
    mountPoints_.clear();
    typeAhead_.clear();
    for (const Drive& drive : drives) {
        addItem(iconWithBottomLeftTransparent(QString::fromLatin1(driveIconPath(drive.kind))), QString::fromUtf8(drive.text.data(), static_cast<qsizetype>(drive.text.size())));
        mountPoints_.push_back(drive.mountPoint);
    }
    // Qt selects the first item added to an empty box; undoing that lets the first setDrive()
    // report even when its mount point equals drive_.
    setCurrentIndex(-1);
}

void TDriveComboBox::setDrive(const std::string& mountPoint)
{
    if (currentIndex() >= 0 && mountPoint == drive_)
        return;
    drive_ = mountPoint;
    const auto entry = std::find(mountPoints_.begin(), mountPoints_.end(), mountPoint);
    // A mount point missing from the list still becomes the drive and is reported, with no row
    // selected.
    setCurrentIndex(entry == mountPoints_.end() ? -1 : static_cast<int>(entry - mountPoints_.begin()));
    emit changed();
}

void TDriveComboBox::userChose(int index)
{
    typingPause_.stop();
    // Compared with drive_ and not the selected row, because typing has already moved the
    // selection by the time the timer fires.
    if (index < 0 || index >= static_cast<int>(mountPoints_.size()) || mountPoints_[index] == drive_)
        return;
    const std::string chosen = mountPoints_[index];
    // Cleared first, so a failure in an earlier report cannot suppress this choice's second one.
    reportFailed_ = false;
    setDrive(chosen);
    if (!reportFailed_)
        emit changed();
}

void TDriveComboBox::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void TDriveComboBox::keyPressEvent(QKeyEvent* event)
{
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = event->text();
    if (shortcut || text.isEmpty() || !text.front().isPrint()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    typeAhead_.type(text, typingClock_.elapsed());
    const int row = typeAhead_.target(count(), [this](int index) { return itemText(index); });
    if (row < 0)
        return;
    // Emits no activated(), so the drive stays as it was until the timer runs out.
    setCurrentIndex(row);
    typingPause_.start();
}

TDriveComboBox::ReportScope::ReportScope(TDriveComboBox& box) : box_(box), failuresBefore_(std::uncaught_exceptions())
{
}

TDriveComboBox::ReportScope::~ReportScope()
{
    // Comparing counts ignores exceptions already in flight on entry: entered at 1, a normal exit
    // sees 1 and a failing one 2.
    if (std::uncaught_exceptions() > failuresBefore_)
        box_.reportFailed_ = true;
}

}  // namespace vizorel
