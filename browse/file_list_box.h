#pragma once
// The file list: the picture files of one folder, sorted, nothing selected after each reading. It is
// the record of the current picture: its selection is the current position, and count() (the
// list widget's own) the entry count.

#include "browse/pick_list.h"
#include "platform/locale_order.h"

#include <string>
#include <utility>
#include <vector>

namespace vizorel {

class TFileListBox : public PickList {
    Q_OBJECT

public:
    // Takes the process's current directory as its folder; reads nothing yet.
    explicit TFileListBox(QWidget* parent = nullptr);

    // The first reading, when the window is first shown; later calls do nothing.
    void createWindow();

    // The folder: a full path as getcwd reports it.
    const std::string& directory() const { return directory_; }
    // Moves to `path` and reads it when it is not the folder already.
    void setDirectory(const std::string& path);
    // Enters the folder (a refusal raises EInOutError and keeps the entries), then lists it anew.
    // A listing that fails part-way leaves the names read until then.
    void reread();
    // The errno of a reading that failed part-way since the last call, once; 0 when there was none.
    int takeReadingFailure() { return std::exchange(readingFailure_, 0); }
    // Its folder has been read once: the window has been shown.
    bool created() const { return created_; }

    // The selected position, -1 when none.
    int itemIndex() const { return selectedRow(); }
    // Selects entry k without reporting a click; outside 0..count()-1 raises EListError, and -1
    // first leaves nothing selected.
    void setItemIndex(int k);
    // The selected file's full path as bytes; empty when nothing is selected.
    std::string fileName() const;
    // The full path of entry `row`; empty outside 0..count()-1.
    std::string fileNameAt(int row) const;

    // The row of the entry with that name, letter for letter; -1 when the list does not hold it.
    int indexOf(const std::string& name) const;

    static std::string mask() { return "*.bmp;*.jpg"; }

private:
    // Brings the rows to the sorted names, while names_ still holds the rows shown.
    void showRows(const DisplayOrder& sorted);

    std::string directory_;
    // The names as the folder holds them, row for row; the shown texts may have lost bytes.
    std::vector<std::string> names_;
    int readingFailure_ = 0;  // errno of a reading cut short
    bool created_ = false;
};

}  // namespace vizorel
