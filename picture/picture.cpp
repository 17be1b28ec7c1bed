#include "picture/picture.h"

#include "picture/byte_source.h"
#include "picture/file_source.h"
#include "picture/limited_source.h"
#include "picture/memory_source.h"
#include "picture/format_table.h"
#include "picture/graphic.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/little_endian.h"
#include "platform/regular_file.h"

#include <cstdint>
#include <new>

namespace vizorel {

Picture::Picture() = default;
Picture::~Picture() = default;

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
    replace(readGraphicOrFail(row->kind, source));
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
    if (graphic_)
        graphic_->draw(painter, origin, exposed);
}

std::unique_ptr<Graphic> Picture::readGraphicOrFail(GraphicKind kind, ByteSource& in)
{
    try {
        return readGraphic(kind, in, spareFile_);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(messages::outOfMemory);
    }
}

void Picture::replace(std::unique_ptr<Graphic> graphic)
{
    if (graphic_) {
        Graphic::ReusableMemory left = graphic_->releaseMemory();
        if (graphic)
            graphic->offerPixelMemory(std::move(left.pixels));
        spareFile_ = std::move(left.file);
    }
    graphic_ = std::move(graphic);
    if (changeNotice_)
        changeNotice_();
}

}  // namespace vizorel
