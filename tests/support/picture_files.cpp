#include "support/picture_files.h"

#include <QImage>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace vizorel::test {

namespace {
void putLittleEndian(std::vector<unsigned char>& out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
}  // namespace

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
    const unsigned rowSize = (static_cast<unsigned>(width) * 3 + 3) & ~3u;
    const unsigned pixelBytes = rowSize * static_cast<unsigned>(height);
    std::vector<unsigned char> bytes{'B', 'M'};
    putLittleEndian(bytes, 54 + pixelBytes, 4);
    putLittleEndian(bytes, 0, 4);
    putLittleEndian(bytes, 54, 4);
    putLittleEndian(bytes, 40, 4);
    putLittleEndian(bytes, static_cast<unsigned>(width), 4);
    putLittleEndian(bytes, static_cast<unsigned>(height), 4);
    putLittleEndian(bytes, 1, 2);
    putLittleEndian(bytes, 24, 2);
    for (int i = 0; i < 6; ++i)
        putLittleEndian(bytes, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bytes.push_back(static_cast<unsigned char>(colour.blue()));
            bytes.push_back(static_cast<unsigned char>(colour.green()));
            bytes.push_back(static_cast<unsigned char>(colour.red()));
        }
        for (unsigned pad = static_cast<unsigned>(width) * 3; pad < rowSize; ++pad)
            bytes.push_back(0);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

bool closeColour(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace vizorel::test
