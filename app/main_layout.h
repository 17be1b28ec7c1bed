#pragma once
// Where the main window's components stand for a given client size: the resizing rules as plain
// arithmetic.

#include <QRect>
#include <QSize>

namespace vizorel {

struct MainLayout {
    QRect toolBar;
    QRect driveSelector;
    QRect folderList;
    QRect fileList;
    QRect scrollBox;
    QSize contentExtent;  // beyond it, the window scrolls its own content
};

// The layout as designed is for a client area of 1024 x 702.
MainLayout mainLayout(QSize client);

}  // namespace vizorel
