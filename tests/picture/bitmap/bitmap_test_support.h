#pragma once
// Reading bitmaps from bytes in the tests, and looking at what the user would see.

#include "support/bitmap_file.h"
#include "picture/bitmap_graphic.h"
#include "picture/bitmap_reader.h"
#include "picture/memory_source.h"
#include "platform/failure.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace vizorel::test {

using Rows = std::vector<std::vector<QRgb>>;  // top row first

inline std::unique_ptr<Graphic> readBytes(const Bytes& bytes)
{
    MemorySource source(bytes);
    return readBitmap(source);
}

// The failure's message, or "loads" when there is none.
inline std::string outcomeOf(const Bytes& bytes)
{
    try {
        readBytes(bytes);
        return "loads";
    } catch (const Failure& failure) {
        return failure.message();
    }
}

// The whole bitmap as the user sees it; a null image for 0 by 0 or when it cannot be had.
inline QImage imageOf(const BitmapGraphic& bitmap)
{
    const BitmapFormat& format = bitmap.format();
    if (format.width == 0 || format.height == 0)
        return {};
    QImage image(format.width, format.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < format.height; ++y)
        bitmap.convertRow(y, 0, format.width, reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

inline Rows rowsOf(const QImage& image)
{
    Rows rows;
    for (int y = 0; y < image.height(); ++y) {
        std::vector<QRgb> row;
        for (int x = 0; x < image.width(); ++x)
            row.push_back(image.pixel(x, y));
        rows.push_back(row);
    }
    return rows;
}

inline Rows rowsOf(const Bytes& bytes)
{
    const auto graphic = readBytes(bytes);
    return rowsOf(imageOf(dynamic_cast<const BitmapGraphic&>(*graphic)));
}

}  // namespace vizorel::test
