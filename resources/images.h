#pragma once
// The pictures compiled into the program: toolbar images, program icon, initial picture.

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <span>

namespace vizorel {

inline constexpr int kToolbarImageCount = 5;

// Toolbar image 0..4 (last, next, previous, first, unused), 16 x 16, transparent around the shape;
// a null pixmap for any other index.
QPixmap toolbarImage(int index);

// 32 x 32, 16 colours, transparent background.
QIcon programIcon();

// The stored picture record of the initial picture. The bytes live as long as the program; empty
// if the record is missing from the build.
std::span<const std::uint8_t> initialPictureRecord();

// The image at resourcePath with every pixel of its bottom-left pixel's colour made transparent;
// a null pixmap if it cannot be read.
QPixmap bitmapWithBottomLeftTransparent(const QString& resourcePath);

}  // namespace vizorel
