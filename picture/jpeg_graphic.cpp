#include "picture/jpeg_graphic.h"

#include "picture/jpeg_decompression.h"
#include "picture/picture_memory_limit.h"
#include "platform/failure.h"

#include <QPainter>

#include <jerror.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace vizorel {

namespace {

constexpr int paletteSize = 236;

// libjpeg's output for a colour image is BGR, written straight into the rows of the image.
struct PixelLayout {
    QImage::Format format;
    int bytesPerPixel;
};

PixelLayout layoutFor(bool indexed)
{
    return indexed ? PixelLayout{QImage::Format_Indexed8, 1} : PixelLayout{QImage::Format_BGR888, 3};
}

std::size_t alignedRowBytes(std::size_t width, int bytesPerPixel)
{
    // QImage wants every row of outside memory to start on a 32-bit boundary.
    return (width * static_cast<std::size_t>(bytesPerPixel) + 3) & ~std::size_t{3};
}

// Adobe's writers store CMYK (and the CMYK that YCCK turns into) inverted: 255 means no ink.
void cmykRowToBgr(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

// The loop of jpeg_read_scanlines; runs under JpegDecompression::guarded, so it holds nothing with a
// destructor.
void readRows(jpeg_decompress_struct& info, std::uint8_t* firstRow, std::size_t rowBytes)
{
    JSAMPROW rows[8];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION count = std::min<JDIMENSION>(8, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = firstRow + (info.output_scanline + i) * rowBytes;
        jpeg_read_scanlines(&info, rows, count);
    }
}

void readCmykRows(jpeg_decompress_struct& info, std::uint8_t* firstRow, std::size_t rowBytes)
{
    JSAMPARRAY buffer = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 4, 1);
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        std::uint8_t* row = firstRow + info.output_scanline * rowBytes;
        if (jpeg_read_scanlines(&info, buffer, 1) == 1)
            cmykRowToBgr(buffer[0], row, info.output_width, inverted);
    }
}

}  // namespace

JpegGraphic::JpegGraphic(MemoryBlock file, std::size_t fileSize, int width, int height, JpegOutput output)
    : file_(std::move(file)), fileSize_(fileSize), headerWidth_(width), headerHeight_(height), output_(output)
{
}

int JpegGraphic::width() const
{
    return decoded_ ? image_.width() : headerWidth_;
}

int JpegGraphic::height() const
{
    return decoded_ ? image_.height() : headerHeight_;
}

void JpegGraphic::draw(QPainter& painter, QPoint origin, const QRect& exposed)
{
    if (!decoded_) {
        try {
            decode();
        } catch (...) {
            // Whatever rows were decoded are shown now and from now on; the failure is the caller's.
            paint(painter, origin, exposed);
            throw;
        }
    }
    paint(painter, origin, exposed);
}

Graphic::ReusableMemory JpegGraphic::releaseMemory()
{
    image_ = QImage();
    fileSize_ = 0;
    return {std::move(pixels_), std::move(file_)};
}

void JpegGraphic::offerPixelMemory(MemoryBlock memory)
{
    if (!decoded_)
        pixels_ = std::move(memory);
}

void JpegGraphic::decode()
{
    if (decoded_)
        return;
    decoded_ = true;
    try {
        decodeInto();
    } catch (...) {
        if (image_.isNull())
            pixels_ = MemoryBlock();
        throw;
    }
}

void JpegGraphic::decodeInto()
{
    JpegDecompression jpeg(file());
    jpeg_decompress_struct& info = jpeg.info();
    jpeg.guarded([&info] { jpeg_read_header(&info, TRUE); });

    // libjpeg leaves a file of 2 or 5 to 10 components in no colour space it can convert and writes
    // one byte per component for every pixel: only what can be shown is decoded.
    jpeg.guarded([&info] {
        if (info.num_components != 1 && info.num_components != 3 && info.num_components != 4)
            ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    });
    jpeg.boundScanWork();

    info.scale_num = 1;
    info.scale_denom = 1;
    info.do_block_smoothing = TRUE;
    const bool fourComponents = info.out_color_space == JCS_CMYK;
    const bool indexed = info.out_color_space == JCS_GRAYSCALE || (output_ == JpegOutput::EightBit && !fourComponents);
    if (indexed) {
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = paletteSize;
    }
    info.dct_method = JDCT_FLOAT;
    if (info.out_color_space == JCS_RGB && !indexed)
        info.out_color_space = JCS_EXT_BGR;

    jpeg.guarded([&info] { jpeg_calc_output_dimensions(&info); });
    const PixelLayout layout = layoutFor(indexed);
    // The rows are sized for what libjpeg is to write into them, and nothing else.
    const int rowComponents = fourComponents ? 4 : layout.bytesPerPixel;
    jpeg.guarded([&info, rowComponents] {
        if (info.output_components != rowComponents)
            ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    });
    const std::size_t rowBytes = alignedRowBytes(info.output_width, layout.bytesPerPixel);
    const std::size_t imageBytes = rowBytes * info.output_height;
    // One bound for the file copy, the pixels and libjpeg's own buffers (a progressive file's
    // coefficients, the whole image of two-pass colour quantization), which get what is left.
    const std::size_t limit = pictureMemoryLimit();
    if (fileSize_ > limit || imageBytes > limit - fileSize_)
        throw EOutOfMemory(messages::outOfMemory);
    info.mem->max_memory_to_use = static_cast<long>(std::max<std::size_t>(limit - fileSize_ - imageBytes, 1));
    if (!pixels_.suits(imageBytes)) {
        pixels_ = MemoryBlock();  // before the new allocation, so that both never coexist
        try {
            pixels_ = MemoryBlock::allocate(imageBytes);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory(messages::outOfMemory);
        }
    }

    jpeg.guarded([&info] { jpeg_start_decompress(&info); });
    std::uint8_t* firstRow = pixels_.data();
    image_ = QImage(firstRow, static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                    static_cast<qsizetype>(rowBytes), layout.format);
    if (image_.isNull())
        throw EOutOfMemory(messages::outOfMemory);
    if (indexed) {
        QList<QRgb> palette(info.actual_number_of_colors);
        const bool grey = info.out_color_components == 1;
        for (int i = 0; i < info.actual_number_of_colors; ++i) {
            const int red = info.colormap[0][i];
            palette[i] = grey ? qRgb(red, red, red) : qRgb(red, info.colormap[1][i], info.colormap[2][i]);
        }
        image_.setColorTable(palette);
    }

    try {
        if (fourComponents)
            jpeg.guarded([&info, firstRow, rowBytes] { readCmykRows(info, firstRow, rowBytes); });
        else
            jpeg.guarded([&info, firstRow, rowBytes] { readRows(info, firstRow, rowBytes); });
        jpeg.guarded([&info] { jpeg_finish_decompress(&info); });
    } catch (...) {
        blankRowsFrom(static_cast<int>(info.output_scanline));
        throw;
    }
}

void JpegGraphic::blankRowsFrom(int row)
{
    // Rows a failed decode never reached would show uninitialised memory, or the previous photo.
    int fill = 0xFF;
    if (image_.format() == QImage::Format_Indexed8) {
        const QList<QRgb> palette = image_.colorTable();
        const auto lightest = std::max_element(palette.begin(), palette.end(),
                                               [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
        fill = lightest == palette.end() ? 0 : static_cast<int>(lightest - palette.begin());
    }
    const auto rowBytes = static_cast<std::size_t>(image_.bytesPerLine());
    for (int y = std::max(row, 0); y < image_.height(); ++y)
        std::memset(pixels_.data() + static_cast<std::size_t>(y) * rowBytes, fill, rowBytes);
}

void JpegGraphic::paint(QPainter& painter, QPoint origin, const QRect& exposed) const
{
    const QRect part = exposed & image_.rect();
    if (part.isEmpty())
        return;
    // A view of just the exposed rows and columns, so that a repaint costs what the region costs,
    // whatever the painter does with images it has to convert. The view starts at a multiple of
    // four pixels to keep its rows 32-bit aligned.
    const int left = part.left() & ~3;
    const int bytesPerPixel = image_.depth() / 8;
    QImage view(image_.constScanLine(part.top()) + std::ptrdiff_t{left} * bytesPerPixel, part.right() + 1 - left, part.height(),
                image_.bytesPerLine(), image_.format());
    if (image_.format() == QImage::Format_Indexed8)
        view.setColorTable(image_.colorTable());
    painter.drawImage(origin + part.topLeft(), view, QRect(part.left() - left, 0, part.width(), part.height()));
}

}  // namespace vizorel
