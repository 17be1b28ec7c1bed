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

// The same image with its drawings at the higher densities (@1.5x, @2x, @3x beside the file, where
// drawn), so that it is crisp on a screen of that scale factor.
QIcon toolbarIcon(int index);

// 32 x 32, 16 colours, transparent background; also drawn at 2 and 3 times the density.
QIcon programIcon();

// The About window's close image, 18 x 18, at every density it is drawn at.
QIcon closeImage();

// The stored picture record of the initial picture. The bytes live as long as the program; empty
// if the record is missing from the build.
std::span<const std::uint8_t> initialPictureRecord();

// The image at resourcePath with every pixel of its bottom-left pixel's colour made transparent;
// a null pixmap if it cannot be read.
QPixmap bitmapWithBottomLeftTransparent(const QString& resourcePath);
// The same for the image and each of its drawings at the higher densities.
QIcon iconWithBottomLeftTransparent(const QString& resourcePath);

// The resource paths of an image's drawings at the higher densities that exist: "name@2x.xpm" and
// the like beside "name.xpm", lowest density first.
QStringList denserDrawings(const QString& resourcePath);

}  // namespace vizorel
