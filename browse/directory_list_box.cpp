#include "browse/directory_list_box.h"

#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/locale_order.h"
#include "platform/os_error.h"
#include "platform/subfolders.h"
#include "platform/volume_table.h"
#include "platform/volumes.h"
#include "resources/images.h"

#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace vizorel {

namespace {

constexpr int indentPerLevel = 8;

std::vector<std::string> piecesOf(const std::string& folder)
{
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < folder.size()) {
        const std::size_t end = std::min(folder.find('/', at), folder.size());
        if (end > at)
            pieces.push_back(folder.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

// Draws each entry with its kind's icon, indented by its depth. The entries themselves hold only
// their texts, so that a folder of many thousand subfolders is listed in one insertion.
class FolderEntryDelegate : public QStyledItemDelegate {
public:
    explicit FolderEntryDelegate(TDirectoryListBox* list)
        : QStyledItemDelegate(list), list_(list),
          ancestor_(iconWithBottomLeftTransparent(":/images/openfolder.xpm")),
          current_(iconWithBottomLeftTransparent(":/images/currentfolder.xpm")),
          subfolder_(iconWithBottomLeftTransparent(":/images/closedfolder.xpm"))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->itemHeight());
        // The indent is part of the width an entry needs: a name it pushes past the edge is cut off.
        if (const FolderEntry* entry = entryAt(index))
            size.rwidth() += indentPerLevel * entry->depth;
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const FolderEntry* entry = entryAt(index);
        QStyleOptionViewItem indented(option);
        if (entry)
            indented.rect.setLeft(option.rect.left() + indentPerLevel * entry->depth);
        QStyledItemDelegate::paint(painter, indented, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const FolderEntry* entry = entryAt(index);
        if (!entry)
            return;
        option->icon = iconOf(entry->kind);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = list_->iconSize();
    }

private:
    const FolderEntry* entryAt(const QModelIndex& index) const
    {
        const auto& entries = list_->entries();
        const int row = index.row();
        return row >= 0 && row < static_cast<int>(entries.size()) ? &entries[row] : nullptr;
    }

    const QIcon& iconOf(FolderEntryKind kind) const
    {
        switch (kind) {
        case FolderEntryKind::Ancestor: return ancestor_;
        case FolderEntryKind::Current: return current_;
        case FolderEntryKind::Subfolder: break;
        }
        return subfolder_;
    }

    const TDirectoryListBox* list_;
    QIcon ancestor_, current_, subfolder_;
};

}  // namespace

std::vector<FolderEntry> folderEntries(const std::string& folder, std::vector<std::string> subfolders)
{
    const std::vector<std::string> pieces = piecesOf(folder);
    std::vector<FolderEntry> entries;
    entries.reserve(pieces.size() + 1 + subfolders.size());
    entries.push_back({pieces.empty() ? FolderEntryKind::Current : FolderEntryKind::Ancestor, "/", 0});
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const bool last = index + 1 == pieces.size();
        entries.push_back({last ? FolderEntryKind::Current : FolderEntryKind::Ancestor, pieces[index], static_cast<int>(index) + 1});
    }
    const int subfolderDepth = static_cast<int>(pieces.size()) + 1;
    for (std::string& name : subfolders)
        entries.push_back({FolderEntryKind::Subfolder, std::move(name), subfolderDepth});
    return entries;
}

std::string entryTarget(const std::string& folder, const std::vector<FolderEntry>& entries, int row)
{
    if (row < 0 || row >= static_cast<int>(entries.size()))
        return folder;
    const FolderEntry& entry = entries[row];
    switch (entry.kind) {
    case FolderEntryKind::Current:
        return folder;
    case FolderEntryKind::Subfolder:
        return joinPath(folder, entry.name);
    case FolderEntryKind::Ancestor:
        break;
    }
    // Ancestor p is the path of the pieces above it: "/" for the first, "/a" for the second.
    std::string target = "/";
    for (int index = 1; index <= row; ++index)
        target = joinPath(target, entries[index].name);
    return target;
}

bool sameFolder(const std::string& a, const std::string& b, bool distinguishesCase)
{
    if (distinguishesCase)
        return a == b;
    return nameText(a).compare(nameText(b), Qt::CaseInsensitive) == 0;
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : PickList(parent)
{
    setItemHeight(16);
    setIconSize(QSize(16, 15));
    setItemDelegate(new FolderEntryDelegate(this));
    try {
        directory_ = currentDirectory();
    } catch (const EInOutError&) {
        // A current directory that has gone: start from the root.
        directory_ = std::string(1, '/');
    }
    arrived();
}

void TDirectoryListBox::createWindow()
{
    if (created_)
        return;
    build();
}

void TDirectoryListBox::setMountPoints(std::function<std::vector<std::string>()> mountPoints)
{
    mountPoints_ = std::move(mountPoints);
    arrived();
}

void TDirectoryListBox::arrived()
{
    const std::vector<std::string> mountPoints = mountPoints_ ? mountPoints_() : driveMountPoints();
    const int drive = longestMountPrefix(directory_, mountPoints);
    drive_ = drive >= 0 ? mountPoints[drive] : std::string();
}

void TDirectoryListBox::setDrive(const std::string& mountPoint)
{
    if (mountPoint.empty() || mountPoint == drive_)
        return;
    moveTo(mountPoint);
}

void TDirectoryListBox::reread()
{
    build();
}

void TDirectoryListBox::openEntry(int row)
{
    if (row < 0 || row >= static_cast<int>(entries_.size()))
        return;
    moveTo(entryTarget(directory_, entries_, row));
}

void TDirectoryListBox::openHighlighted()
{
    emit openRequested();
}

void TDirectoryListBox::moveTo(const std::string& target)
{
    if (sameFolder(target, directory_, distinguishesCase_))
        return;
    changeDirectory(target);
    directory_ = currentDirectory();
    arrived();
    build();
    emit directoryChanged();
}

void TDirectoryListBox::mousePressEvent(QMouseEvent* event)
{
    // In a folder that has vanished every click fails: a box at the first press would take the
    // second, and nothing could be opened.
    emit pressBegins();
    PickList::mousePressEvent(event);
    emit pressEnds();
}

void TDirectoryListBox::build()
{
    created_ = true;
    distinguishesCase_ = volumeDistinguishesCase(fileSystemTypeOf(directory_));
    const std::vector<std::string_view> subfolders = sortedSubfolders(directory_, subfolderBytes_, &readingFailure_);
    clearTypeAhead();
    showRows(folderEntries(directory_, {}), subfolders);
    // Rewritten in place, the rows would keep the earlier build's scroll position.
    scrollToTop();
    const auto current = std::find_if(entries_.begin(), entries_.end(),
                                      [](const FolderEntry& entry) { return entry.kind == FolderEntryKind::Current; });
    selectRow(static_cast<int>(current - entries_.begin()));
}

void TDirectoryListBox::showRows(const std::vector<FolderEntry>& above, const std::vector<std::string_view>& subfolders)
{
    const std::size_t rows = above.size() + subfolders.size();
    const int subfolderDepth = above.back().depth + 1;
    const auto nameAt = [&](std::size_t row) {
        return row < above.size() ? std::string_view(above[row].name) : subfolders[row - above.size()];
    };
    const auto entryAt = [&](std::size_t row) {
        return row < above.size() ? above[row] : FolderEntry{FolderEntryKind::Subfolder, std::string(nameAt(row)), subfolderDepth};
    };
    // A re-read finds the same folder, and a large folder changes little between readings: then the
    // rows are rewritten in place where they changed. Another folder is listed anew, which costs
    // less than rewriting most rows; so does a list that loses many rows, since the widget removes
    // them one by one, moving all behind each.
    constexpr std::size_t fewRemoved = 256;
    std::size_t same = 0;
    for (std::size_t row = 0; row < std::min(rows, entries_.size()); ++row)
        same += entries_[row].name == nameAt(row) ? 1 : 0;
    const std::size_t removed = entries_.size() > rows ? entries_.size() - rows : 0;
    if (2 * same < std::max(rows, entries_.size()) || removed > fewRemoved) {
        clear();
        entries_.clear();
        entries_.reserve(rows);
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(rows));
        for (std::size_t row = 0; row < rows; ++row) {
            entries_.push_back(entryAt(row));
            texts.push_back(nameText(entries_.back().name));
        }
        addItems(texts);
        return;
    }
    if (entries_.size() > rows) {
        model()->removeRows(static_cast<int>(rows), count() - static_cast<int>(rows));
        entries_.resize(rows);
    }
    const std::size_t kept = entries_.size();
    QStringList added;
    for (std::size_t row = 0; row < rows; ++row) {
        if (row >= kept) {
            entries_.push_back(entryAt(row));
            added.push_back(nameText(entries_.back().name));
            continue;
        }
        FolderEntry& entry = entries_[row];
        const FolderEntryKind kind = row < above.size() ? above[row].kind : FolderEntryKind::Subfolder;
        const int depth = row < above.size() ? above[row].depth : subfolderDepth;
        if (entry.kind != kind || entry.depth != depth) {
            entry.kind = kind;
            entry.depth = depth;
            // Icons and indents are drawn from the entries, which the view does not watch.
            update(model()->index(static_cast<int>(row), 0));
        }
        const std::string_view name = nameAt(row);
        if (entry.name != name) {
            entry.name.assign(name);
            item(static_cast<int>(row))->setText(nameText(name));
        }
    }
    addItems(added);
}

}  // namespace vizorel
