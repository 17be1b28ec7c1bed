// Stepping through a folder of twenty 24 MP JPEGs with the next button, from the command to the
// picture complete and painted, beside reading and decoding the same files bare with libjpeg; the
// next picture after a rest (JPEG, turned and Adobe RGB JPEG, bitmap), five quick wheel notches, a
// click far away (also to a photo with restart markers, the band path on and off), and how
// long the window goes without answering while a 65500 x 65500 file decodes. CPU is the process's,
// the decoding thread's included.
//
//   build/bench/navigation_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// VIZOREL_BENCH_VERBOSE=1 prints each step of the walks after a rest.

#include "app/Unit1.h"
#include "bench/grain_photos.h"
#include "bench/jpeg_photo.h"
#include "app/image_control.h"
#include "app/scroll_box.h"
#include "picture/jpeg_graphic.h"
#include "picture/picture.h"
#include "app/Unit2.h"
#include "browse/file_list_box.h"
#include "picture/format_table.h"
#include "picture/jpeg_reader.h"
#include "picture/refresh_after_load.h"
#include "platform/failure.h"
#include "platform/current_directory.h"
#include "resources/images.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <memory>
#include <random>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int pictures = 20;
constexpr int width = 6000;
constexpr int height = 4000;

// Photo-like content: smooth colour fields with grain, so that the entropy decoder has real work.
const std::string& folder()
{
    static const std::string path = [] {
        const std::vector<std::string> files = vizorel::bench::grainPhotos("vizorel-bench-navigation", "jpg", pictures);
        return std::filesystem::path(files.front()).parent_path().string();
    }();
    return path;
}

// Six 24 MP 24-bit bitmaps of the same content, each of another tint.
const std::string& bitmapFolder()
{
    static const std::string path = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "vizorel-bench-navigation-bmp").string();
        std::filesystem::create_directories(dir);
        for (int n = 0; n < 6; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/photo%02d.bmp", n);
            const std::string file = dir + name;
            if (std::filesystem::exists(file))
                continue;
            QImage image(width, height, QImage::Format_RGB888);
            image.fill(QColor(40 * n, 200 - 30 * n, 90));
            image.save(QString::fromStdString(file), "BMP");
        }
        return dir;
    }();
    return path;
}

// Eight copies of the benchmark's 24 MP photo as a camera tags it: a portrait turned by its EXIF
// orientation, or a photo in Adobe RGB; with `restarts`, written with a restart marker after every
// unit row, so that the bands may decode it.
const std::string& taggedFolder(vizorel::bench::PhotoTag tag, bool restarts = false)
{
    static std::map<std::pair<vizorel::bench::PhotoTag, bool>, std::string> paths;
    std::string& path = paths[{tag, restarts}];
    if (path.empty()) {
        const vizorel::bench::Photo photo = restarts ? vizorel::bench::photo24mpWithRestarts(tag) : vizorel::bench::photo24mp(false, tag);
        path = (std::filesystem::temp_directory_path() /
                ((tag == vizorel::bench::PhotoTag::Portrait ? "vizorel-bench-navigation-portrait" : "vizorel-bench-navigation-adobe") +
                 std::string(restarts ? "-restarts" : "")))
                   .string();
        std::filesystem::create_directories(path);
        for (int n = 0; n < 8; ++n) {
            const std::string file = path + "/photo0" + std::to_string(n) + ".jpg";
            if (!std::filesystem::exists(file))
                std::filesystem::copy_file(photo.path, file);
        }
    }
    return path;
}

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs the event loop until the picture shown is complete, then once more for its paint.
void untilSettled(TForm1& form)
{
    while (!form.Image1->picture().settled())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<std::size_t>(p * double(values.size() - 1) + 0.5)];
}

// The main window on the offscreen platform in `dir`, nothing selected.
struct Viewer {
    explicit Viewer(const std::string& dir) : form((vizorel::changeDirectory(dir), vizorel::initialPictureRecord()))
    {
        Form2 = &about;
        form.show();
        QApplication::processEvents();
    }
    ~Viewer() { Form2 = nullptr; }
    void select(int row)
    {
        form.FileListBox1->setItemIndex(row);
        form.FileListBox1Click(form.FileListBox1);
    }
    TForm1 form;
    TForm2 about;
};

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
            form.ToolButton4->click();
            untilSettled(form);
        }
    }
    state.SetItemsProcessed(state.iterations() * pictures);
    Form2 = nullptr;
}

// From the command to the end of the paint that shows the next picture complete, after a rest of
// 300 ms on the one before: the rest is when its neighbour is made ready.
void nextAfterARest(benchmark::State& state, const std::string& dir, int count)
{
    vizorel::registerJpegFormats();
    vizorel::fixJpegDefaults(24);
    Viewer viewer(dir);
    std::vector<double> latencies;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.select(0);
        untilSettled(viewer.form);
        state.ResumeTiming();
        for (int n = 1; n < count; ++n) {
            state.PauseTiming();
            runEventsFor(300);
            state.ResumeTiming();
            QElapsedTimer clock;
            clock.start();
            viewer.form.ToolButton4->click();
            untilSettled(viewer.form);
            latencies.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (std::getenv("VIZOREL_BENCH_VERBOSE"))
                std::fprintf(stderr, "step %d %.1f ms\n", n, latencies.back());
        }
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
}

void BM_NextJpegAfterARest(benchmark::State& state)
{
    folder();
    nextAfterARest(state, folder(), pictures);
}

void BM_NextPortraitAfterARest(benchmark::State& state)
{
    nextAfterARest(state, taggedFolder(vizorel::bench::PhotoTag::Portrait), 8);
}

void BM_NextAdobeRgbAfterARest(benchmark::State& state)
{
    nextAfterARest(state, taggedFolder(vizorel::bench::PhotoTag::AdobeRgb), 8);
}

void BM_NextPortraitWithRestartsAfterARest(benchmark::State& state)
{
    nextAfterARest(state, taggedFolder(vizorel::bench::PhotoTag::Portrait, true), 8);
}

void BM_NextAdobeRgbWithRestartsAfterARest(benchmark::State& state)
{
    nextAfterARest(state, taggedFolder(vizorel::bench::PhotoTag::AdobeRgb, true), 8);
}

void BM_NextBitmapAfterARest(benchmark::State& state)
{
    nextAfterARest(state, bitmapFolder(), 6);
}

// Five notches 20 ms apart over 24 MP photos, until the last is complete: the CPU they cost.
void BM_FiveQuickNotches(benchmark::State& state)
{
    folder();
    vizorel::registerJpegFormats();
    vizorel::fixJpegDefaults(24);
    Viewer viewer(folder());
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.select(0);
        untilSettled(viewer.form);
        runEventsFor(300);  // and its neighbours made ready, which the notches then pass over
        viewer.form.Image1->picture().cache().forget();
        state.ResumeTiming();
        const double before = processCpuMs();
        for (int n = 0; n < 5; ++n) {
            viewer.select(2 + n);
            runEventsFor(20);
        }
        untilSettled(viewer.form);
        cpu += processCpuMs() - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// A click far from the picture shown, nothing made ready: to the first paint with rows of it, and
// the CPU of the whole picture.
void BM_FarClick(benchmark::State& state)
{
    folder();
    vizorel::registerJpegFormats();
    vizorel::fixJpegDefaults(24);
    Viewer viewer(folder());
    std::vector<double> firstRows;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.select(0);
        untilSettled(viewer.form);
        runEventsFor(300);
        state.ResumeTiming();
        const double before = processCpuMs();
        QElapsedTimer clock;
        clock.start();
        viewer.select(15);
        vizorel::Picture& picture = viewer.form.Image1->picture();
        for (;;) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const auto* jpeg = dynamic_cast<const vizorel::JpegGraphic*>(picture.graphic());
            const vizorel::JpegDecoding* decoding = jpeg ? jpeg->decodingOnThread() : nullptr;
            if (!decoding || !decoding->readyArea().isEmpty()) {
                QApplication::processEvents();  // the paint of that part
                break;
            }
        }
        firstRows.push_back(double(clock.nsecsElapsed()) / 1e6);
        untilSettled(viewer.form);
        cpu += processCpuMs() - before;
    }
    state.counters["first_rows_ms"] = percentile(firstRows, 0.5);
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// The same folder with every photo written with a restart marker after each unit row, as many
// cameras write them: the pictures the bands can decode.
const std::string& restartFolder()
{
    static const std::string path = [] {
        const std::string dir = (std::filesystem::temp_directory_path() / "vizorel-bench-navigation-restarts").string();
        std::filesystem::create_directories(dir);
        const std::string first = dir + "/photo00.jpg";
        if (!std::filesystem::exists(first)) {
            QImage image = QImage(QString::fromStdString(folder() + "/photo15.jpg")).convertToFormat(QImage::Format_RGB888);
            jpeg_compress_struct cinfo{};
            jpeg_error_mgr errors{};
            cinfo.err = jpeg_std_error(&errors);
            jpeg_create_compress(&cinfo);
            std::FILE* out = std::fopen((first + ".part").c_str(), "wb");
            jpeg_stdio_dest(&cinfo, out);
            cinfo.image_width = static_cast<JDIMENSION>(image.width());
            cinfo.image_height = static_cast<JDIMENSION>(image.height());
            cinfo.input_components = 3;
            cinfo.in_color_space = JCS_RGB;
            jpeg_set_defaults(&cinfo);
            jpeg_set_quality(&cinfo, 90, TRUE);
            cinfo.restart_in_rows = 1;
            jpeg_start_compress(&cinfo, TRUE);
            while (cinfo.next_scanline < cinfo.image_height) {
                JSAMPROW row = image.scanLine(static_cast<int>(cinfo.next_scanline));
                jpeg_write_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_compress(&cinfo);
            jpeg_destroy_compress(&cinfo);
            std::fclose(out);
            std::filesystem::rename(first + ".part", first);
        }
        for (int n = 1; n < pictures; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/photo%02d.jpg", n);
            if (!std::filesystem::exists(dir + name))
                std::filesystem::copy_file(first, dir + name);
        }
        return dir;
    }();
    return path;
}

void BM_BareDecodeOfARestartPhoto(benchmark::State& state)
{
    const std::string path = restartFolder() + "/photo15.jpg";
    for (auto _ : state)
        bareDecode(path);
}

// The part of the picture the scroll box shows (the offscreen window has one device pixel a pixel).
QRect partInView(TForm1& form)
{
    const vizorel::Picture& picture = form.Image1->picture();
    return QRect(-form.Image1->pos(), form.ScrollBox1->viewport()->size()) & QRect(0, 0, picture.width(), picture.height());
}

// Whether the part of the picture the window shows is complete: the picture is, or its decode has
// made that part final.
bool partInViewComplete(TForm1& form)
{
    const vizorel::Picture& picture = form.Image1->picture();
    const auto* jpeg = dynamic_cast<const vizorel::JpegGraphic*>(picture.graphic());
    if (!jpeg)
        return false;
    const vizorel::JpegDecoding* decoding = jpeg->decodingOnThread();
    if (!decoding)
        return jpeg->decoded();
    return QRegion(partInView(form)).subtracted(decoding->readyRegion()).isEmpty();
}

// A click far from the picture shown to a photo with restart markers, nothing made ready, with the
// band path on (first argument 1) and off (0), the window at the pictures' top (second argument 0)
// or scrolled to their bottom (1), which a new picture keeps: to the part in the window complete on
// screen, to the whole picture complete, and the CPU of the whole picture.
void BM_FarClickToARestartPhoto(benchmark::State& state)
{
    restartFolder();
    vizorel::registerJpegFormats();
    vizorel::fixJpegDefaults(24);
    Viewer viewer(restartFolder());
    vizorel::Picture& picture = viewer.form.Image1->picture();
    picture.cache().decodeInBands(state.range(0) != 0);
    if (state.range(1) != 0) {
        viewer.select(0);
        untilSettled(viewer.form);
        viewer.form.ScrollBox1->verticalScrollBar()->setValue(viewer.form.ScrollBox1->verticalScrollBar()->maximum());
        QApplication::processEvents();
    }
    std::vector<double> visible;
    std::vector<double> whole;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.select(0);
        untilSettled(viewer.form);
        runEventsFor(300);
        state.ResumeTiming();
        const double before = processCpuMs();
        QElapsedTimer clock;
        clock.start();
        viewer.select(15);
        for (;;) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (partInViewComplete(viewer.form)) {
                QApplication::processEvents();  // the paint of that part
                break;
            }
        }
        visible.push_back(double(clock.nsecsElapsed()) / 1e6);
        untilSettled(viewer.form);
        whole.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu += processCpuMs() - before;
    }
    state.counters["visible_ms"] = percentile(visible, 0.5);
    state.counters["view_rows"] = partInView(viewer.form).height();
    state.counters["view_top"] = partInView(viewer.form).top();
    state.counters["whole_ms"] = percentile(whole, 0.5);
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// Keys held down: a step to the next photo every 33 ms over the twenty 24 MP photos of a folder
// (with restart markers, argument 1, or without, 0), nothing made ready: the share of the pictures
// whose part in the window was complete on screen before the next step.
void BM_KeysHeldThroughTheFolder(benchmark::State& state)
{
    const std::string& dir = state.range(0) != 0 ? restartFolder() : folder();
    vizorel::registerJpegFormats();
    vizorel::fixJpegDefaults(24);
    Viewer viewer(dir);
    constexpr qint64 stepNs = 33'000'000;
    int complete = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.select(0);
        untilSettled(viewer.form);
        viewer.form.Image1->picture().cache().forget();
        state.ResumeTiming();
        for (int n = 1; n < pictures; ++n) {
            QElapsedTimer clock;
            clock.start();
            viewer.select(n);
            bool shown = false;
            while (clock.nsecsElapsed() < stepNs) {
                QApplication::processEvents(QEventLoop::AllEvents, 1);
                if (!shown && partInViewComplete(viewer.form)) {
                    QApplication::processEvents();  // the paint of that part
                    shown = clock.nsecsElapsed() < stepNs;
                }
            }
            complete += shown ? 1 : 0;
            ++steps;
        }
        untilSettled(viewer.form);
    }
    state.counters["complete_share"] = steps > 0 ? double(complete) / steps : 0;
}

// The longest the event loop goes without running a 1 ms timer while a 96-byte greyscale file
// claiming 65500 x 65500 decodes, for three seconds.
void BM_WindowAnswersWhileAHugeFileDecodes(benchmark::State& state)
{
    const std::string dir = (std::filesystem::temp_directory_path() / "vizorel-bench-huge").string();
    std::filesystem::create_directories(dir);
    {
        // 16 x 16 of grey, then the frame claims 65500 x 65500.
        QImage grey(16, 16, QImage::Format_Grayscale8);
        grey.fill(200);
        grey.save(QString::fromStdString(dir + "/a.jpg"), "JPG", 90);
        std::vector<unsigned char> bytes(std::filesystem::file_size(dir + "/a.jpg"));
        std::FILE* f = std::fopen((dir + "/a.jpg").c_str(), "rb");
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
                bytes[i + 5] = 0xFF; bytes[i + 6] = 0xDC; bytes[i + 7] = 0xFF; bytes[i + 8] = 0xDC;
                break;
            }
        }
        f = std::fopen((dir + "/a.jpg").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        QImage small(64, 64, QImage::Format_RGB888);
        small.fill(Qt::red);
        small.save(QString::fromStdString(dir + "/b.jpg"), "JPG", 90);
    }
    vizorel::registerJpegFormats();
    vizorel::fixJpegDefaults(24);
    Viewer viewer(dir);
    double longest = 0;
    for (auto _ : state) {
        viewer.select(1);
        untilSettled(viewer.form);
        viewer.select(0);
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, double(now - last) / 1e6);
            last = now;
        });
        tick.start();
        while (clock.elapsed() < 3000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tick.stop();
        viewer.select(1);  // stops the decode
        untilSettled(viewer.form);
    }
    state.counters["longest_gap_ms"] = longest;
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_BareReadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_NextThroughTheFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_NextJpegAfterARest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NextPortraitAfterARest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NextAdobeRgbAfterARest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NextPortraitWithRestartsAfterARest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NextAdobeRgbWithRestartsAfterARest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NextBitmapAfterARest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FiveQuickNotches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FarClick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareDecodeOfARestartPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_FarClickToARestartPhoto)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_KeysHeldThroughTheFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WindowAnswersWhileAHugeFileDecodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
