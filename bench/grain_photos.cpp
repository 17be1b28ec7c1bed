/*
 * Fills a temporary folder with numbered synthetic pictures, painting and saving those whose file
 * is missing, and returns every path in number order.
 */
#include "bench/grain_photos.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <random>

namespace vizorel::bench {

std::vector<std::string> grainPhotos(const std::string& folder, const char* extension, int count)
{
    const std::string dir = (std::filesystem::temp_directory_path() / folder).string();
    std::filesystem::create_directories(dir);
    std::vector<std::string> files;
    std::mt19937 random(7);
    for (int n = 0; n < count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/photo%02d.%s", n, extension);
        files.push_back(dir + name);
        // Only the name is checked, so a changed size or pattern shows up only once the old files
        // are deleted.
        if (std::filesystem::exists(files.back()))
            continue;
        QImage image(kGrainWidth, kGrainHeight, QImage::Format_RGB888);
        for (int y = 0; y < kGrainHeight; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < kGrainWidth; ++x) {
                const int grain = static_cast<int>(random() % 24);
                // The photo number shifts red by 12 a picture, and the mask wraps it: at x 5999 in
                // photo 1 without grain, 254 + 12 = 266 becomes 10.
                row[3 * x] = static_cast<uchar>((x * 255 / kGrainWidth + n * 12 + grain) & 255);
                row[3 * x + 1] = static_cast<uchar>((y * 255 / kGrainHeight + grain) & 255);
                row[3 * x + 2] = static_cast<uchar>(((x + y) * 128 / (kGrainWidth + kGrainHeight) + 64 + grain) & 255);
            }
        }
        image.save(QString::fromStdString(files.back()), std::string(extension) == "jpg" ? "JPG" : "BMP", 90);
    }
    return files;
}

}  // namespace vizorel::bench
