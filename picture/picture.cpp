#include "picture/picture.h"

#include "picture/ahead_decode.h"
#include "picture/byte_source.h"
#include "picture/decode_worker.h"
#include "picture/file_source.h"
#include "picture/limited_source.h"
#include "picture/memory_source.h"
#include "picture/format_table.h"
#include "picture/graphic.h"
#include "picture/jpeg_graphic.h"
#include "picture/jpeg_scan_work.h"
#include "picture/picture_memory_limit.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/little_endian.h"
#include "platform/regular_file.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace vizorel {

namespace {

// How often the rows of a decode elsewhere are shown: a frame.
constexpr int rowsIntervalMs = 16;

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace

Picture::Picture() = default;

Picture::~Picture()
{
    // The running piece of work is waited for: ask it to stop first.
    if (shownStop_)
        shownStop_->store(true);
    if (ahead_)
        ahead_->stop.store(true);
    worker_.reset();
}

void Picture::loadFromFile(const std::string& path)
{
    const std::string extension = extensionOf(path);
    const FormatRow* row = findFormatByExtension(extension);
    if (!row)
        throw EInvalidGraphic(messages::unknownExtension(extension));

    const OpenedFile file = openRegularFile(path);
    if (!file.descriptor)
        throw EFOpenError(messages::cannotOpenFile(absolutePath(path), file.failure));
    FileSource source(file.descriptor.get(), file.size);
    if (!worker_) {
        replace(readGraphicOrFail(row->kind, source));
        return;
    }
    std::string full = absolutePath(path);
    // The user has moved: what was being made ready may no longer be wanted, unless it is this file.
    if (ahead_ && ahead_->path != full)
        stopAhead();
    replace(loadReady(row->kind, source, ready_.take(full)), full);
    joinAhead(*graphic_, full);
}

void Picture::joinAhead(Graphic& graphic, const std::string& path)
{
    if (!ahead_ || ahead_->path != path)
        return;
    auto* jpeg = dynamic_cast<JpegGraphic*>(&graphic);
    std::shared_ptr<JpegDecoding> decoding = jpeg && !jpeg->decoded() ? ahead_->takeOver() : nullptr;
    if (!decoding) {
        stopAhead();
        return;
    }
    if (!sameBytes(decoding->file(), jpeg->file())) {
        // Stopped, as it was made of bytes the file no longer holds.
        ahead_->stop.store(true);
        return;
    }
    // The decode made ahead goes on as the one of the picture shown, and shows its rows from now.
    Graphic::ReusableMemory own = jpeg->joinDecodeElsewhere(std::move(decoding));
    recycle(std::move(own.pixels));
    if (own.file)
        spareFile_ = std::move(own.file);
    shownStop_ = std::shared_ptr<std::atomic<bool>>(ahead_, &ahead_->stop);
    rowsShown_ = 0;
    rowsTimer_->start();
}

std::unique_ptr<Graphic> Picture::loadReady(GraphicKind kind, ByteSource& in, std::unique_ptr<Graphic> ready)
{
    if (!ready)
        return readGraphicOrFail(kind, in);
    const auto* readyJpeg = dynamic_cast<const JpegGraphic*>(ready.get());
    if (!readyJpeg) {
        // A bitmap made ready: its file's pixels are read again, into its memory, which the read
        // ahead has mapped and warmed.
        recycle(std::move(ready));
        return readGraphicOrFail(kind, in);
    }
    // The file is read as by any load, and what was made ready of it stands only if its bytes are
    // still the file's.
    std::unique_ptr<Graphic> fresh;
    try {
        fresh = readGraphicOrFail(kind, in);
    } catch (...) {
        recycle(std::move(ready));
        throw;
    }
    const auto* freshJpeg = dynamic_cast<const JpegGraphic*>(fresh.get());
    if (freshJpeg && sameBytes(readyJpeg->file(), freshJpeg->file())) {
        recycle(std::move(fresh));
        return ready;
    }
    recycle(std::move(ready));
    return fresh;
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
    if (jpeg && !jpeg->decoded() && !jpeg->decodingElsewhere() && !decodesAtOnce(*jpeg)) {
        // Stepping on from a picture still decoding: this one may be passed over as quickly, so
        // its decode starts only once the steps pause for a frame.
        if (steppingOn_) {
            if (!stepTimer_->isActive())
                stepTimer_->start();
            return;
        }
        decodeElsewhere(*jpeg);
    }
    graphic_->draw(painter, origin, exposed);
}

void Picture::decodeInBackground(std::function<void(std::exception_ptr)> failureNotice, std::function<void()> settledNotice)
{
    failureNotice_ = std::move(failureNotice);
    settledNotice_ = std::move(settledNotice);
    if (worker_)
        return;
    rowsTimer_ = std::make_unique<QTimer>();
    rowsTimer_->setInterval(rowsIntervalMs);
    QObject::connect(rowsTimer_.get(), &QTimer::timeout, [this] { showNewRows(); });
    stepTimer_ = std::make_unique<QTimer>();
    stepTimer_->setSingleShot(true);
    stepTimer_->setInterval(rowsIntervalMs);
    QObject::connect(stepTimer_.get(), &QTimer::timeout, [this] {
        steppingOn_ = false;
        if (changeNotice_)
            changeNotice_();  // its paint starts the decode
    });
    worker_ = std::make_unique<DecodeWorker>();
}

bool Picture::settled() const
{
    const auto* jpeg = dynamic_cast<const JpegGraphic*>(graphic_.get());
    return !jpeg || jpeg->decoded();
}

bool Picture::showsRows() const
{
    const JpegDecoding* decoding = decodingShown();
    return decoding ? decoding->rowsReady() > 0 : settled();
}

const JpegDecoding* Picture::decodingShown() const
{
    const auto* jpeg = dynamic_cast<const JpegGraphic*>(graphic_.get());
    return jpeg ? jpeg->decodingElsewhere() : nullptr;
}

bool Picture::decodesAtOnce(const JpegGraphic& jpeg) const
{
    if (!worker_)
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

void Picture::decodeElsewhere(JpegGraphic& jpeg)
{
    stopAhead();  // the picture shown comes first
    // And its memory: what is kept ready goes when both would not fit within the one bound.
    if (jpeg.decodedMemoryUse() + ready_.memoryUse() > pictureMemoryLimit())
        ready_.takeAll();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<JpegDecoding> decoding = jpeg.decodeElsewhere(stop.get(), &sparePixels_);
    shownStop_ = stop;
    rowsShown_ = 0;
    worker_->post([decoding, stop] { decoding->run(); }, [this, decoding] { decodeEnded(decoding); });
    rowsTimer_->start();
}

void Picture::showNewRows()
{
    const JpegDecoding* decoding = decodingShown();
    if (!decoding) {
        rowsTimer_->stop();
        return;
    }
    const int rows = decoding->rowsReady();
    if (rows > rowsShown_ && rowsNotice_) {
        const JpegDecoding::ShownRows fresh = decoding->shownRowsOf(rowsShown_, rows);
        rowsNotice_(fresh.first, fresh.end);
    }
    rowsShown_ = std::max(rows, rowsShown_);
}

void Picture::decodeEnded(const std::shared_ptr<JpegDecoding>& decoding)
{
    auto* jpeg = dynamic_cast<JpegGraphic*>(graphic_.get());
    if (!jpeg || jpeg->decodingElsewhere() != decoding.get()) {
        // Stopped for another picture: only its memory comes back.
        JpegDecoding::Result left = decoding->takeResult();
        recycle(std::move(left.pixels));
        return;
    }
    shownStop_.reset();
    rowsTimer_->stop();
    const JpegDecoding::ShownRows rest = decoding->shownRowsOf(rowsShown_, INT_MAX);
    std::exception_ptr failure;
    try {
        jpeg->finishDecodeElsewhere();
    } catch (...) {
        failure = std::current_exception();
    }
    // Complete, only the rows not shown yet need painting; a failure may change every row, and the
    // picture's size.
    if (!failure && rowsNotice_)
        rowsNotice_(rest.first, rest.end);
    else if (changeNotice_)
        changeNotice_();
    if (failure && failureNotice_)
        failureNotice_(failure);
    if (settledNotice_)
        settledNotice_();
}

void Picture::prepareAhead(std::vector<std::string> paths)
{
    if (!worker_)
        return;
    if (paths.size() > ReadyPictures::most)
        paths.resize(ReadyPictures::most);
    keepReady(paths);
    wanted_ = std::move(paths);
    tried_.clear();
    startAhead();
}

bool Picture::decodingAhead() const
{
    return ahead_ && ahead_->decoding();
}

void Picture::keepReady(const std::vector<std::string>& paths)
{
    for (auto& gone : ready_.keepOnly(paths))
        recycle(std::move(gone));
    if (ahead_ && std::find(paths.begin(), paths.end(), ahead_->path) == paths.end())
        stopAhead();
}

void Picture::forgetAhead()
{
    stopAhead();
    ++generation_;  // what is still running comes back only to be dropped
    wanted_.clear();
    tried_.clear();
    ready_.takeAll();
    sparePixels_.clear();
    path_.clear();  // nor is the picture shown kept once left
}

void Picture::stopAhead()
{
    // Its ending still comes, and brings its memory back. A decode taken over by a load is the
    // picture shown's, which only its replacement stops.
    if (ahead_ && !ahead_->takenOver())
        ahead_->stop.store(true);
}

void Picture::startAhead()
{
    if (ahead_ || !worker_ || !settled())
        return;
    const auto next = std::find_if(wanted_.begin(), wanted_.end(), [this](const std::string& path) {
        return !ready_.holds(path) && path != path_ && std::find(tried_.begin(), tried_.end(), path) == tried_.end();
    });
    if (next == wanted_.end())
        return;
    const FormatRow* row = findFormatByExtension(extensionOf(*next));
    if (!row) {
        tried_.push_back(*next);
        startAhead();
        return;
    }
    // Within the one bound, beside the picture shown and those kept.
    const std::size_t limit = pictureMemoryLimit();
    const std::size_t used = (graphic_ ? graphic_->memoryUse() : 0) + ready_.memoryUse();
    const std::size_t room = used < limit ? limit - used : 0;
    ahead_ = std::make_shared<AheadDecode>(*next, row->kind, room, sparePixels_);
    ahead_->generation = generation_;
    worker_->post([job = ahead_] { job->run(); }, [this, job = ahead_] { aheadEnded(job); });
}

void Picture::aheadEnded(const std::shared_ptr<AheadDecode>& job)
{
    ahead_.reset();
    if (job->takenOver()) {
        decodeEnded(job->decodingTakenOver());
        startAhead();
        return;
    }
    if (job->generation != generation_) {
        startAhead();
        return;
    }
    const bool wanted = std::find(wanted_.begin(), wanted_.end(), job->path) != wanted_.end();
    if (job->graphic && wanted && !job->stop.load() && job->path != path_) {
        for (auto& gone : ready_.keep(job->path, std::move(job->graphic)))
            recycle(std::move(gone));
    } else {
        if (!job->graphic && !job->stop.load())
            tried_.push_back(job->path);
        recycle(std::move(job->graphic));
    }
    startAhead();
}

std::unique_ptr<Graphic> Picture::readGraphicOrFail(GraphicKind kind, ByteSource& in)
{
    try {
        MemoryBlock pixels = sparePixels_.take();
        std::unique_ptr<Graphic> graphic = readGraphic(kind, in, {spareFile_, pixels});
        sparePixels_.give(std::move(pixels));
        return graphic;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(messages::outOfMemory);
    }
}

void Picture::recycle(std::unique_ptr<Graphic> graphic)
{
    if (!graphic)
        return;
    Graphic::ReusableMemory left = graphic->releaseMemory();
    recycle(std::move(left.pixels));
    if (left.file)
        spareFile_ = std::move(left.file);
}

void Picture::recycle(MemoryBlock pixels)
{
    if (pixels)
        sparePixels_.give(std::move(pixels));
}

void Picture::replace(std::unique_ptr<Graphic> graphic, std::string path)
{
    const bool held = stepTimer_ && stepTimer_->isActive();
    steppingOn_ = shownStop_ || held;
    if (held)
        stepTimer_->start();  // from this step
    if (shownStop_) {
        // Its decode stops at the next scanline; its memory comes back with its ending.
        shownStop_->store(true);
        shownStop_.reset();
    }
    if (graphic_) {
        // The picture just left stays ready for a step back.
        if (worker_ && !path_.empty() && path_ != path && graphic_->complete()) {
            for (auto& gone : ready_.keep(path_, std::move(graphic_)))
                recycle(std::move(gone));
        } else {
            recycle(std::move(graphic_));
        }
    }
    auto* jpeg = dynamic_cast<JpegGraphic*>(graphic.get());
    if (jpeg && !jpeg->decoded() && !jpeg->decodingElsewhere())
        jpeg->offerPixelMemory(sparePixels_.take());
    graphic_ = std::move(graphic);
    path_ = std::move(path);
    if (changeNotice_)
        changeNotice_();
}

}  // namespace vizorel
