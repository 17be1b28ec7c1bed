#include "picture/picture.h"

#include "picture/byte_source.h"
#include "picture/format_table.h"
#include "picture/graphic.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/os_error.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vizorel {

namespace {

// Closes the descriptor on every path out of a load.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Made absolute as the system would expand it: "." and ".." resolved by the text alone.
std::string absolutePath(const std::string& path)
{
    std::string full = path;
    if (path.empty() || path.front() != '/') {
        try {
            full = joinPath(currentDirectory(), path);
        } catch (const Failure&) {
            return path;
        }
    }
    return std::filesystem::path(full).lexically_normal().string();
}

constexpr const char* notRegularFile = "Not a regular file";

[[noreturn]] void failToOpen(const std::string& path, const std::string& reason)
{
    throw EFOpenError(messages::cannotOpenFile(absolutePath(path), reason));
}

}  // namespace

Picture::Picture() = default;
Picture::~Picture() = default;

void Picture::loadFromFile(const std::string& path)
{
    const std::string extension = extensionOf(path);
    const FormatRow* row = findFormatByExtension(extension);
    if (!row)
        throw EInvalidGraphic(messages::unknownExtension(extension));

    // FIFOs, devices and sockets are refused before opening, which could block or act on a device;
    // the check is made again on what was opened, in case the name changed in between.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        failToOpen(path, notRegularFile);
    OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd() < 0)
        failToOpen(path, systemErrorText(errno));
    if (fstat(file.fd(), &status) != 0)
        failToOpen(path, systemErrorText(errno));
    if (S_ISDIR(status.st_mode))
        failToOpen(path, systemErrorText(EISDIR));
    if (!S_ISREG(status.st_mode))
        failToOpen(path, notRegularFile);
    const int flags = fcntl(file.fd(), F_GETFL);
    if (flags >= 0)
        fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK);

    FileSource source(file.fd(), static_cast<std::uint64_t>(status.st_size));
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
    const std::uint32_t byteCount = count[0] | count[1] << 8 | count[2] << 16 | std::uint32_t(count[3]) << 24;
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
