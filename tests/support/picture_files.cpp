/*
 * Writes one-colour pictures to disk, the JPEG through Qt's own writer and the bitmap from bytes
 * laid out by bitmap24(). JPEG compression can shift a colour slightly, so closeColour() compares
 * channel by channel within a tolerance.
 */
#include "support/picture_files.h"

#include "support/bitmap_file.h"
#include "support/temp_folder.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace vizorel::test {

std::string writeJpeg(const std::string& path, int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    if (!image.save(QString::fromStdString(path), "JPG", 95))
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string writeBitmap(const std::string& path, int width, int height, QColor colour)
{
    // rgb() carries the alpha in its top byte, which bitmap24() leaves out.
    writeFile(path, bitmap24(width, height, [&](int) { return std::uint32_t(colour.rgb()); }));
    return path;
}

bool closeColour(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace vizorel::test
