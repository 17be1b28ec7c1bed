#include "picture/jpeg_graphic.h"

#include <QPainter>

#include <algorithm>
#include <cstddef>

namespace vizorel {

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
    if (onThread_) {
        // Only final pixels, whatever is exposed.
        for (const QRect& ready : onThread_->readyRegion().intersected(exposed))
            paint(painter, origin, ready, onThread_->rowsSoFar());
        return;
    }
    if (!decoded_) {
        try {
            decode();
        } catch (...) {
            // Whatever rows were decoded are shown now and from now on; the failure is the caller's.
            paint(painter, origin, exposed, image_);
            throw;
        }
    }
    paint(painter, origin, exposed, image_);
}

Graphic::ReusableMemory JpegGraphic::releaseMemory()
{
    // A decode on a decoding thread keeps its memory until it has stopped.
    image_ = QImage();
    fileSize_ = 0;
    return {std::move(pixels_), std::move(file_)};
}

void JpegGraphic::decode()
{
    if (decoded_ || onThread_)
        return;
    decoded_ = true;
    JpegDecoding decoding(std::move(file_), fileSize_, output_, std::move(pixels_), nullptr, pool_);
    decoding.run();
    adopt(decoding);
}

std::shared_ptr<JpegDecoding> JpegGraphic::decodeOnThread(const std::atomic<bool>* stop, MemoryPool* pool)
{
    if (decoded_ || onThread_)
        return nullptr;
    onThread_ = std::make_shared<JpegDecoding>(std::move(file_), fileSize_, output_, std::move(pixels_), stop, pool);
    return onThread_;
}

Graphic::ReusableMemory JpegGraphic::showDecode(std::shared_ptr<JpegDecoding> decoding)
{
    onThread_ = std::move(decoding);
    fileSize_ = 0;
    return {std::move(pixels_), std::move(file_)};
}

void JpegGraphic::finishDecodeOnThread()
{
    if (!onThread_)
        return;
    const std::shared_ptr<JpegDecoding> decoding = std::move(onThread_);
    decoded_ = true;
    adopt(*decoding);
}

void JpegGraphic::adopt(JpegDecoding& decoding)
{
    JpegDecoding::Result result = decoding.takeResult();
    file_ = std::move(result.file);
    fileSize_ = result.fileSize;
    pixels_ = std::move(result.pixels);
    image_ = std::move(result.image);
    failed_ = result.failure != nullptr;
    if (result.failure)
        std::rethrow_exception(result.failure);
}

void JpegGraphic::paint(QPainter& painter, QPoint origin, const QRect& exposed, const QImage& image) const
{
    const QRect part = exposed & image.rect();
    if (part.isEmpty())
        return;
    // A view of just the exposed rows and columns, so that a repaint costs what the region costs,
    // whatever the painter does with images it has to convert. The view starts at a multiple of
    // four pixels to keep its rows 32-bit aligned.
    const int left = part.left() & ~3;
    const int bytesPerPixel = image.depth() / 8;
    QImage view(image.constScanLine(part.top()) + std::ptrdiff_t{left} * bytesPerPixel, part.right() + 1 - left, part.height(),
                image.bytesPerLine(), image.format());
    if (image.format() == QImage::Format_Indexed8)
        view.setColorTable(image.colorTable());
    painter.drawImage(origin + part.topLeft(), view, QRect(part.left() - left, 0, part.width(), part.height()));
}

}  // namespace vizorel
