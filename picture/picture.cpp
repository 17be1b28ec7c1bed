#include "picture/picture.h"

#include "picture/byte_source.h"
#include "picture/file_source.h"
#include "picture/format_table.h"
#include "picture/graphic.h"
#include "picture/jpeg_graphic.h"
#include "picture/jpeg_scan_work.h"
#include "picture/limited_source.h"
#include "picture/memory_source.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/little_endian.h"
#include "platform/regular_file.h"

#include <QRegion>
#include <QTimer>

#include <cstdint>
#include <cstring>
#include <new>
#include <span>

namespace vizorel {

namespace {

// How often the new part of a decode on the decoding thread is shown: a frame.
constexpr int areaIntervalMs = 16;

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace

Picture::Picture() : cache_([this] { return graphic_ ? graphic_->memoryUse() : 0; }) {}

Picture::~Picture() = default;

void Picture::loadFromFile(const std::string& path)
{
    const std::string extension = extensionOf(path);
    const FormatRow* row = findFormatByExtension(extension);
    if (!row)
        throw EInvalidGraphic(messages::unknownExtension(extension));

    const OpenedFile file = openRegularFile(path);
    const std::string full = absolutePath(path);
    if (!file.descriptor) {
        cache_.letGo(full);  // whatever it decodes is of a file that is no longer there
        throw EFOpenError(messages::cannotOpenFile(full, file.failure));
    }
    FileSource source(file.descriptor.get(), file.size);
    if (!cache_.threaded()) {
        replace(readGraphicOrFail(row->kind, source));
        return;
    }
    Loaded loaded;
    try {
        loaded = readChecked(row->kind, source, full);
    } catch (...) {
        cache_.letGo(full);  // the file no longer holds what it decodes
        throw;
    }
    replace(std::move(loaded.graphic), full);
    if (loaded.decode) {
        // The decode running ahead is the one of the picture shown from now on.
        cache_.show(std::move(loaded.decode));
        areaShown_ = QRegion();
        areaTimer_->start();
    }
}

Picture::Loaded Picture::readChecked(GraphicKind kind, ByteSource& in, const std::string& path)
{
    // What the cache holds of the file stands only while its bytes are still the file's.
    if (std::unique_ptr<Graphic> complete = cache_.takeComplete(path)) {
        const auto* completeJpeg = dynamic_cast<const JpegGraphic*>(complete.get());
        if (!completeJpeg) {
            // A bitmap: its pixels are read again, into its memory, already mapped and warm.
            cache_.giveBack(std::move(complete));
            return {readGraphicOrFail(kind, in), nullptr};
        }
        std::unique_ptr<Graphic> fresh;
        try {
            fresh = readGraphicOrFail(kind, in);
        } catch (...) {
            cache_.giveBack(std::move(complete));
            throw;
        }
        const auto* freshJpeg = dynamic_cast<const JpegGraphic*>(fresh.get());
        if (freshJpeg && sameBytes(completeJpeg->file(), freshJpeg->file())) {
            cache_.giveBack(std::move(fresh));
            return {std::move(complete), nullptr};
        }
        cache_.giveBack(std::move(complete));
        return {std::move(fresh), nullptr};
    }
    std::unique_ptr<Graphic> fresh = readGraphicOrFail(kind, in);
    std::shared_ptr<FileDecode> ahead = cache_.find(path);
    if (!ahead)
        return {std::move(fresh), nullptr};
    auto* jpeg = dynamic_cast<JpegGraphic*>(fresh.get());
    const std::shared_ptr<JpegDecoding> decoding = ahead->jpegDecoding();
    if (jpeg && decoding && ahead->state() == DecodeState::Decoding && !ahead->stopAsked()
        && sameBytes(decoding->file(), jpeg->file())) {
        Graphic::ReusableMemory own = jpeg->showDecode(decoding);
        cache_.pool().give(std::move(own.pixels));
        cache_.pool().give(std::move(own.file));
        return {std::move(fresh), std::move(ahead)};
    }
    // Not read yet, failed, or made of bytes the file no longer holds.
    cache_.letGo(path);
    return {std::move(fresh), nullptr};
}

void Picture::readStoredRecord(ByteSource& in)
{
    std::uint8_t nameLength = 0;
    in.read(&nameLength, 1);
    std::string kindName(nameLength, '\0');
    in.read(kindName.data(), nameLength);

    const FormatRow* row = findFormatByKindName(kindName);
    if (!row) {
        replace(nullptr);
        return;
    }
    if (row->kind != GraphicKind::Bitmap && row->kind != GraphicKind::Jpeg) {
        // Icons and metafiles carry no byte count; their readers refuse them.
        MemorySource nothing({});
        replace(readGraphicOrFail(row->kind, nothing));
        return;
    }
    std::uint8_t count[4];
    in.read(count, sizeof count);
    const std::uint32_t byteCount = littleEndian32(count);
    if (byteCount > in.remaining())
        throw EReadError(messages::streamRead);
    LimitedSource data(in, byteCount);
    replace(readGraphicOrFail(row->kind, data));
}

int Picture::width() const
{
    return graphic_ ? graphic_->width() : 0;
}

int Picture::height() const
{
    return graphic_ ? graphic_->height() : 0;
}

void Picture::draw(QPainter& painter, QPoint origin, const QRect& exposed)
{
    if (!graphic_)
        return;
    auto* jpeg = dynamic_cast<JpegGraphic*>(graphic_.get());
    if (jpeg && !jpeg->decoded() && !jpeg->decodingOnThread() && !decodesAtOnce(*jpeg)) {
        // Stepping on from a picture whose part in view was not there yet: this one may be passed
        // over as quickly, so its decode starts only once the steps pause for a frame.
        if (steppingOn_) {
            if (!stepTimer_->isActive())
                stepTimer_->start();
            return;
        }
        viewAsked_ = viewSource_ ? viewSource_() : QRect();
        cache_.decodeShown(path_, *jpeg, viewAsked_);
        areaShown_ = QRegion();
        areaTimer_->start();
    }
    graphic_->draw(painter, origin, exposed);
}

void Picture::decodeOnThread(std::function<void(std::exception_ptr)> failureNotice, std::function<void()> settledNotice)
{
    failureNotice_ = std::move(failureNotice);
    settledNotice_ = std::move(settledNotice);
    if (cache_.threaded())
        return;
    areaTimer_ = std::make_unique<QTimer>();
    areaTimer_->setInterval(areaIntervalMs);
    QObject::connect(areaTimer_.get(), &QTimer::timeout, [this] { guarded([this] { showNewArea(); }); });
    stepTimer_ = std::make_unique<QTimer>();
    stepTimer_->setSingleShot(true);
    stepTimer_->setInterval(areaIntervalMs);
    QObject::connect(stepTimer_.get(), &QTimer::timeout, [this] {
        guarded([this] {
            steppingOn_ = false;
            if (changeNotice_)
                changeNotice_();  // its paint starts the decode
        });
    });
    cache_.startThreads([this](std::exception_ptr failure) { guarded([&failure] { std::rethrow_exception(failure); }); },
                        [this](FileDecode& decode) { shownEnded(decode); }, [this] { guarded([this] { showNewArea(); }); });
}

void Picture::guarded(const std::function<void()>& event) noexcept
{
    try {
        event();
    } catch (...) {
        try {
            if (failureNotice_)
                failureNotice_(std::current_exception());
        } catch (...) {
            // No door is left to go through; the event is lost, the picture stays as it was.
        }
    }
}

bool Picture::settled() const
{
    const auto* jpeg = dynamic_cast<const JpegGraphic*>(graphic_.get());
    return !jpeg || jpeg->decoded();
}

bool Picture::showsPixels() const
{
    const JpegDecoding* decoding = decodingShown();
    return decoding ? !decoding->readyRegion().isEmpty() : settled();
}

const JpegDecoding* Picture::decodingShown() const
{
    const auto* jpeg = dynamic_cast<const JpegGraphic*>(graphic_.get());
    return jpeg ? jpeg->decodingOnThread() : nullptr;
}

bool Picture::viewOnScreen() const
{
    const JpegDecoding* decoding = decodingShown();
    return decoding && !viewAsked_.isEmpty() && QRegion(viewAsked_).subtracted(decoding->readyRegion()).isEmpty();
}

bool Picture::decodesAtOnce(const JpegGraphic& jpeg) const
{
    if (!cache_.threaded())
        return true;
    // A small picture of few scans decodes in a few milliseconds, less than handing it over and
    // painting it twice would cost.
    constexpr std::uint64_t fewPixels = std::uint64_t{1} << 18;
    constexpr std::size_t smallFile = std::size_t{1} << 20;
    constexpr std::uint64_t fewComponentScans = 64;
    if (std::uint64_t(jpeg.width()) * std::uint64_t(jpeg.height()) > fewPixels || jpeg.file().size() > smallFile)
        return false;
    return scanWork(jpeg.file(), [](int) { return std::uint64_t{1}; }) <= fewComponentScans;
}

void Picture::showNewArea()
{
    const JpegDecoding* decoding = decodingShown();
    if (!decoding) {
        areaTimer_->stop();
        return;
    }
    const QRegion ready = decoding->readyRegion();
    const QRegion fresh = ready.subtracted(areaShown_);
    areaShown_ = ready;
    if (areaNotice_)
        for (const QRect& part : fresh)
            areaNotice_(part);
}

void Picture::shownEnded(FileDecode& decode)
{
    auto* jpeg = dynamic_cast<JpegGraphic*>(graphic_.get());
    if (!jpeg || !jpeg->decodingOnThread() || jpeg->decodingOnThread() != decode.jpegDecoding().get())
        return;
    areaTimer_->stop();
    // Pixels shown while it decoded that the result replaces are painted again with the rest.
    const bool changedShown = jpeg->decodingOnThread()->changedPixelsShown();
    std::exception_ptr failure;
    try {
        jpeg->finishDecodeOnThread();
    } catch (...) {
        failure = std::current_exception();
    }
    // Complete, only the part not shown yet needs painting; a failure may change every pixel, and
    // the picture's size.
    const QRect whole(0, 0, jpeg->width(), jpeg->height());
    if (!failure && !changedShown && areaNotice_) {
        for (const QRect& part : QRegion(whole).subtracted(areaShown_))
            areaNotice_(part);
    } else if (changeNotice_) {
        changeNotice_();
    }
    if (failure && failureNotice_)
        failureNotice_(failure);
    if (settledNotice_)
        settledNotice_();
}

std::unique_ptr<Graphic> Picture::readGraphicOrFail(GraphicKind kind, ByteSource& in)
{
    try {
        return readGraphic(kind, in, cache_.pool());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(messages::outOfMemory);
    }
}

void Picture::replace(std::unique_ptr<Graphic> graphic, std::string path)
{
    const bool held = stepTimer_ && stepTimer_->isActive();
    steppingOn_ = (cache_.shown() && !viewOnScreen()) || held;
    if (held)
        stepTimer_->start();  // from this step
    // Its decode stops at the next scanline; its memory comes back with its ending.
    cache_.stopShown();
    if (auto* jpeg = dynamic_cast<JpegGraphic*>(graphic.get()); jpeg && !jpeg->decoded())
        jpeg->usePool(&cache_.pool());
    std::unique_ptr<Graphic> left = std::exchange(graphic_, std::move(graphic));
    const std::string leftPath = std::exchange(path_, std::move(path));
    // The picture just left stays for a step back.
    if (left && !leftPath.empty() && leftPath != path_ && left->complete())
        cache_.keep(leftPath, std::move(left));
    else
        cache_.giveBack(std::move(left));
    if (changeNotice_)
        changeNotice_();
}

}  // namespace vizorel
