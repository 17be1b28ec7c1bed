#include "picture/picture.h"

#include "picture/byte_source.h"
#include "picture/format_table.h"
#include "picture/graphic.h"
#include "platform/current_directory.h"
#include "platform/failure.h"
#include "platform/os_error.h"

#include <cerrno>
#include <cstdint>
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

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    try {
        return joinPath(currentDirectory(), path);
    } catch (const Failure&) {
        return path;
    }
}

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

    // Non-blocking, so that a FIFO or a device cannot hold the window; refused below all the same.
    OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd() < 0)
        failToOpen(path, systemErrorText(errno));
    struct stat status {};
    if (fstat(file.fd(), &status) != 0)
        failToOpen(path, systemErrorText(errno));
    if (S_ISDIR(status.st_mode))
        failToOpen(path, systemErrorText(EISDIR));
    if (!S_ISREG(status.st_mode))
        failToOpen(path, "Not a regular file");
    const int flags = fcntl(file.fd(), F_GETFL);
    if (flags >= 0)
        fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK);

    FileSource source(file.fd(), static_cast<std::uint64_t>(status.st_size));
    replace(readGraphic(row->kind, source));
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
    std::uint8_t count[4];
    in.read(count, sizeof count);
    const std::uint32_t byteCount = count[0] | count[1] << 8 | count[2] << 16 | std::uint32_t(count[3]) << 24;
    if (byteCount > in.remaining())
        throw EReadError(messages::streamRead);
    LimitedSource data(in, byteCount);
    replace(readGraphic(row->kind, data));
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

void Picture::replace(std::unique_ptr<Graphic> graphic)
{
    graphic_ = std::move(graphic);
    if (changeNotice_)
        changeNotice_();
}

}  // namespace vizorel
