/*
 * Loads the pictures compiled in under ":/images" and hands them out as pixmaps, icons or raw
 * bytes. The icon functions go through everyDensity, which loads the design, looks up its denser
 * drawings by name and passes each path to the same loader, so plain and colour-keyed images share
 * one lookup. Pictures are loaded anew on each call; the initial picture's bytes alone are kept.
 */
#include "resources/images.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QResource>
#include <QRgb>

namespace vizorel {

QPixmap toolbarImage(int index)
{
    if (index < 0 || index >= kToolbarImageCount)
        return {};
    return QPixmap(QStringLiteral(":/images/toolbar%1.xpm").arg(index));
}

QStringList denserDrawings(const QString& resourcePath)
{
    QStringList found;
    const qsizetype dot = resourcePath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return found;
    for (const char* density : {"@1.5x", "@2x", "@3x"}) {
        QString path = resourcePath;
        path.insert(dot, QLatin1String(density));
        if (QFile::exists(path))
            found.append(path);
    }
    return found;
}

namespace {

// Each drawing is added at its own pixel size: the icon picks the one that matches the device
// pixels it is drawn at.
QIcon everyDensity(const QString& resourcePath, QPixmap (*load)(const QString&))
{
    QIcon icon;
    const QPixmap design = load(resourcePath);
    // Without the design the icon stays null, even if denser drawings exist.
    if (design.isNull())
        return icon;
    icon.addPixmap(design);
    for (const QString& path : denserDrawings(resourcePath))
        icon.addPixmap(load(path));
    return icon;
}

QPixmap plain(const QString& path)
{
    return QPixmap(path);
}

}  // namespace

QIcon toolbarIcon(int index)
{
    if (index < 0 || index >= kToolbarImageCount)
        return {};
    return everyDensity(QStringLiteral(":/images/toolbar%1.xpm").arg(index), plain);
}

QIcon programIcon()
{
    return everyDensity(QStringLiteral(":/images/vizorel.xpm"), plain);
}

QIcon closeImage()
{
    return everyDensity(QStringLiteral(":/images/close.xpm"), plain);
}

QIcon iconWithBottomLeftTransparent(const QString& resourcePath)
{
    return everyDensity(resourcePath, bitmapWithBottomLeftTransparent);
}

std::span<const std::uint8_t> initialPictureRecord()
{
    // rcc may have compressed the record; unpack it once and keep it for the whole run.
    static const QByteArray bytes = QResource(QStringLiteral(":/images/initial_picture.rec")).uncompressedData();
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

QPixmap bitmapWithBottomLeftTransparent(const QString& resourcePath)
{
    QImage image(resourcePath);
    if (image.isNull())
        return {};
    // The loop below reads each row as 32-bit QRgb values, which needs this format whatever the
    // file was loaded as.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Taken before the loop clears pixels, this one included. Each denser drawing is keyed by its
    // own corner.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] == key)
                row[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace vizorel
