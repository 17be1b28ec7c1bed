#pragma once
// Where the main window's lists stand in its client area, for aiming real clicks at their rows.

#include <algorithm>
#include <cmath>

namespace vizorel::e2e {

constexpr int kListLeft = 8;
constexpr int kListWidth = 145;
constexpr int kListBorder = 2;
constexpr int kFolderItemHeight = 16;
constexpr int kFolderListHeight = 328;
constexpr int kFileListTop = 392;
constexpr int kFileItemHeight = 13;

// The folder list keeps its vertical centre at 221 of a designed client height of 702, but in a
// taller window it stays where it is designed, 7 pixels above the file list.
inline int folderListTop(int clientHeight)
{
    const int centred = static_cast<int>(std::lround(221.0 * clientHeight / 702.0)) - kFolderListHeight / 2;
    return std::min(centred, kFileListTop - 7 - kFolderListHeight);
}

}  // namespace vizorel::e2e
