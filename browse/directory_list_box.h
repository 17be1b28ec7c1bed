#pragma once
// The folder list: the current folder's ancestors from "/" down, the current folder highlighted, and
// its subfolders. A single click only highlights; a double click or Enter asks for the highlighted
// entry to be opened (openRequested), and opening makes it the process's current directory.

#include "browse/pick_list.h"

#include <functional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace vizorel {

enum class FolderEntryKind { Ancestor, Current, Subfolder };

struct FolderEntry {
    FolderEntryKind kind = FolderEntryKind::Subfolder;
    std::string name;  // bytes; "/" for the root
    int depth = 0;     // the root stands at 0
    bool operator==(const FolderEntry&) const = default;
};

// The entries for `folder` (a full path as getcwd reports it) and its subfolders, in that order.
std::vector<FolderEntry> folderEntries(const std::string& folder, std::vector<std::string> subfolders);

// The folder that opening entry `row` of folderEntries(folder, ...) moves to.
std::string entryTarget(const std::string& folder, const std::vector<FolderEntry>& entries, int row);

// Whether two full paths name the same folder: byte for byte, or ignoring letter case on a volume
// that folds it.
bool sameFolder(const std::string& a, const std::string& b, bool distinguishesCase);

class TDirectoryListBox : public PickList {
    Q_OBJECT

public:
    // Takes the process's current directory as its folder; builds nothing yet.
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The first build, when the window is first shown; later calls do nothing.
    void createWindow();

    // The current folder: the one opened last.
    const std::string& directory() const { return directory_; }
    const std::vector<FolderEntry>& entries() const { return entries_; }

    // Moves to the drive's mount point when the list is on another drive: the one that held the
    // current folder when the list arrived there, which a volume unmounted since leaves in place.
    // Otherwise, and for an empty mount point, nothing happens.
    void setDrive(const std::string& mountPoint);
    // Where the mount points of the drives come from; tests set a table of their own.
    void setMountPoints(std::function<std::vector<std::string>()> mountPoints);
    // Builds the entries again for the same folder.
    void reread();
    // Opens entry `row`: moves to its folder and builds the list there. A refusal raises
    // EInOutError and keeps the folder and the entries.
    void openEntry(int row);
    // A build whose listing of subfolders fails part-way shows those read until then. The errno of
    // such a listing since the last call, once; 0 when there was none.
    int takeReadingFailure() { return std::exchange(readingFailure_, 0); }

signals:
    // Enter, or a double click, on the highlighted entry.
    void openRequested();
    // The list moved to another folder (an opening, a drive chosen) and shows it.
    void directoryChanged();
    // Around the handling of a mouse press, which may be the first of a double click: a failure box
    // shown in between would take the second press, so whoever shows failures holds them back.
    void pressBegins();
    void pressEnds();

protected:
    void openHighlighted() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void moveTo(const std::string& target);
    void build();
    // Brings the rows to the ancestors, the current folder and the sorted subfolders.
    void showRows(const std::vector<FolderEntry>& above, const std::vector<std::string_view>& subfolders);
    void arrived();

    std::function<std::vector<std::string>()> mountPoints_;
    std::string directory_;
    std::string drive_;  // the mount point of the drive the list is on; empty when none
    std::vector<FolderEntry> entries_;
    // The block the subfolders' names are read into, kept so that a re-read reuses it.
    std::string subfolderBytes_;
    bool distinguishesCase_ = true;
    int readingFailure_ = 0;  // errno of a listing cut short
    bool created_ = false;
};

}  // namespace vizorel
