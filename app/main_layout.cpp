#include "app/main_layout.h"

#include <algorithm>
#include <cmath>

namespace vizorel {

namespace {
constexpr int designedClientHeight = 702;
constexpr int folderListHeight = 328;
constexpr int folderListCentre = 221;  // its top 57 plus half its height, as designed
constexpr int fileListTop = 392;
constexpr int fileListBottomMargin = 5;
// Centred in a taller window, the folder list would come down over the file list's first entries:
// it stops where the design has it, this far above the file list.
constexpr int listsGap = 7;
}  // namespace

MainLayout mainLayout(QSize client)
{
    const int height = client.height();
    const int centredTop = static_cast<int>(std::lround(double(folderListCentre) * height / designedClientHeight)) - folderListHeight / 2;
    const int folderTop = std::min(centredTop, fileListTop - listsGap - folderListHeight);
    const int fileListHeight = std::max(0, height - fileListTop - fileListBottomMargin);
    MainLayout layout;
    layout.toolBar = QRect(0, 0, client.width(), 29);
    layout.driveSelector = QRect(8, 32, 145, 19);
    layout.folderList = QRect(8, folderTop, 145, folderListHeight);
    layout.fileList = QRect(8, fileListTop, 145, fileListHeight);
    layout.scrollBox = QRect(160, 32, 849, 665);
    layout.contentExtent = QSize(layout.scrollBox.right() + 1, layout.scrollBox.bottom() + 1);
    return layout;
}

}  // namespace vizorel
