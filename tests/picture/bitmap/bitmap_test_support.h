#pragma once
// Reading bitmaps from bytes in the tests, and looking at what the user would see.

#include "support/bitmap_file.h"
#include "picture/bitmap_graphic.h"
#include "picture/bitmap_reader.h"
#include "picture/byte_source.h"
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
    return rowsOf(dynamic_cast<const BitmapGraphic&>(*graphic).toImage());
}

}  // namespace vizorel::test
