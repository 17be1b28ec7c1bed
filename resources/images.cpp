#include "resources/images.h"

#include <QByteArray>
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

QIcon programIcon()
{
    return QIcon(QPixmap(QStringLiteral(":/images/vizorel.xpm")));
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
    image = image.convertToFormat(QImage::Format_ARGB32);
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
