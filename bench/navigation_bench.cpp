// Stepping through a folder of twenty 24 MP JPEGs with the next button, from the command to the
// picture painted, beside reading and decoding the same files bare with libjpeg.
//
//   build/bench/navigation_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "browse/file_list_box.h"
#include "picture/format_table.h"
#include "picture/jpeg_reader.h"
#include "picture/refresh_after_load.h"
#include "platform/failure.h"
#include "platform/current_directory.h"
#include "resources/images.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int pictures = 20;
constexpr int width = 6000;
constexpr int height = 4000;

// Photo-like content: smooth colour fields with grain, so that the entropy decoder has real work.
const std::string& folder()
{
    static const std::string path = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "vizorel-bench-navigation").string();
        std::filesystem::create_directories(dir);
        std::mt19937 random(7);
        for (int n = 0; n < pictures; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/photo%02d.jpg", n);
            const std::string file = dir + name;
            if (std::filesystem::exists(file))
                continue;
            QImage image(width, height, QImage::Format_RGB888);
            for (int y = 0; y < height; ++y) {
                uchar* row = image.scanLine(y);
                for (int x = 0; x < width; ++x) {
                    const int grain = static_cast<int>(random() % 24);
                    row[3 * x] = static_cast<uchar>((x * 255 / width + n * 12 + grain) & 255);
                    row[3 * x + 1] = static_cast<uchar>((y * 255 / height + grain) & 255);
                    row[3 * x + 2] = static_cast<uchar>(((x + y) * 128 / (width + height) + 64 + grain) & 255);
                }
            }
            image.save(QString::fromStdString(file), "JPG", 90);
        }
        return dir;
    }();
    return path;
}

std::vector<std::string> files()
{
    std::vector<std::string> list;
    for (int n = 0; n < pictures; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/photo%02d.jpg", n);
        list.push_back(folder() + name);
    }
    return list;
}

// The reference: read the file, decode it with the viewer's settings into a fresh buffer.
void bareDecode(const std::string& path)
{
    std::vector<unsigned char> data(std::filesystem::file_size(path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const std::size_t got = std::fread(data.data(), 1, data.size(), file);
    std::fclose(file);
    data.resize(got);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.do_block_smoothing = TRUE;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = (cinfo.output_width * 3 + 3) & ~3u;
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[stride * cinfo.output_height]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.get() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels[stride * (cinfo.output_height / 2)]);
}

void BM_BareReadAndDecode(benchmark::State& state)
{
    const auto list = files();
    for (auto _ : state)
        for (const auto& path : list)
            bareDecode(path);
    state.SetItemsProcessed(state.iterations() * pictures);
}

void BM_NextThroughTheFolder(benchmark::State& state)
{
    folder();
    vizorel::registerJpegFormats();
    vizorel::fixJpegDefaults(24);
    vizorel::changeDirectory(folder());
    TForm1 form(vizorel::initialPictureRecord());
    TForm2 about;
    Form2 = &about;
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        try {
            form.FileListBox1->setItemIndex(-1);  // clears the selection, then refuses
        } catch (const vizorel::Failure&) {
        }
        RefreshAfterLoad();
        state.ResumeTiming();
        for (int n = 0; n < pictures; ++n) {
            form.ToolButton4->click();  // the picture is painted before the command returns
            QApplication::processEvents();
        }
    }
    state.SetItemsProcessed(state.iterations() * pictures);
    Form2 = nullptr;
}

}  // namespace

BENCHMARK(BM_BareReadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NextThroughTheFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
