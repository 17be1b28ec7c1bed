#include "browse/file_list_box.h"

#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/folder_entries.h"
#include "platform/locale_order.h"
#include "platform/os_error.h"

#include <utility>

namespace vizorel {

TFileListBox::TFileListBox(QWidget* parent) : PickList(parent)
{
    try {
        directory_ = currentDirectory();
    } catch (const Failure&) {
        // The start folder is gone: the first reading reports it, through the window's handlers.
    }
}

void TFileListBox::createWindow()
{
    if (created_)
        return;
    created_ = true;
    reread();
}

void TFileListBox::setDirectory(const std::string& path)
{
    // Letter for letter: on a case-sensitive volume two spellings are two folders.
    if (path == directory_)
        return;
    changeDirectory(path);
    directory_ = currentDirectory();
    reread();
}

void TFileListBox::reread()
{
    changeDirectory(directory_);
    DisplayOrder sorted = sortForDisplay(matchingFileNames(directory_, mask(), &readingFailure_));
    clearTypeAhead();
    showRows(sorted);
    names_ = std::move(sorted.names);
    selectRow(-1);
    // Rewritten in place, the rows would keep the earlier reading's scroll position.
    scrollToTop();
}

void TFileListBox::showRows(const DisplayOrder& sorted)
{
    // Rows are rewritten in place, and only where the name changed: a click in the folder list
    // reads the same folder twice in a row, and large folders change little between readings.
    const int rows = static_cast<int>(sorted.names.size());
    if (count() > rows)
        model()->removeRows(rows, count() - rows);
    const int kept = count();
    for (int row = 0; row < kept; ++row) {
        const auto index = static_cast<std::size_t>(row);
        if (index >= names_.size() || names_[index] != sorted.names[index])
            item(row)->setText(sorted.texts[row]);
    }
    if (rows > kept)
        addItems(sorted.texts.mid(kept));
}

void TFileListBox::setItemIndex(int k)
{
    if (k >= 0 && k < count()) {
        selectRow(k);
        return;
    }
    if (k == -1)
        selectRow(-1);
    throw EListError(messages::listIndexOutOfBounds(k));
}

int TFileListBox::indexOf(const std::string& name) const
{
    for (std::size_t row = 0; row < names_.size(); ++row) {
        if (names_[row] == name)
            return static_cast<int>(row);
    }
    return -1;
}

std::string TFileListBox::fileName() const
{
    return fileNameAt(itemIndex());
}

std::string TFileListBox::fileNameAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= names_.size())
        return {};
    return joinPath(directory_, names_[static_cast<std::size_t>(row)]);
}

}  // namespace vizorel
