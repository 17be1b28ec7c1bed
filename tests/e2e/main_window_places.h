#pragma once
// Where the main window's lists stand in its client area, for aiming real clicks at their rows.

#include <cmath>

namespace vizorel::e2e {

constexpr int kListLeft = 8;
constexpr int kListWidth = 145;
constexpr int kListBorder = 2;
constexpr int kFolderItemHeight = 16;
constexpr int kFolderListHeight = 328;
constexpr int kFileListTop = 392;
constexpr int kFileItemHeight = 13;

// The folder list keeps its vertical centre at 221 of a designed client height of 702.
inline int folderListTop(int clientHeight)
{
    return static_cast<int>(std::lround(221.0 * clientHeight / 702.0)) - kFolderListHeight / 2;
}

}  // namespace vizorel::e2e
