#include "picture/byte_source.h"

#include "platform/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vizorel {

void ByteSource::read(void* dst, std::size_t n)
{
    auto* out = static_cast<std::uint8_t*>(dst);
    while (n > 0) {
        const std::size_t got = readSome(out, n);
        if (got == 0)
            throw EReadError(messages::streamRead);
        out += got;
        n -= got;
    }
}

void ByteSource::skip(std::uint64_t n)
{
    if (n > remaining())
        throw EReadError(messages::streamRead);
    std::uint8_t scratch[4096];
    while (n > 0) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scratch));
        read(scratch, chunk);
        n -= chunk;
    }
}

std::size_t FileSource::readSome(void* dst, std::size_t n)
{
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, remaining()));
    auto* out = static_cast<std::uint8_t*>(dst);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd_, out + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError(messages::streamRead);
        if (got == 0)
            break;  // the file shrank since it was opened
        done += static_cast<std::size_t>(got);
    }
    position_ += done;
    if (done < n)
        size_ = position_;
    return done;
}

void FileSource::skip(std::uint64_t n)
{
    if (n > remaining())
        throw EReadError(messages::streamRead);
    if (lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0)
        throw EReadError(messages::streamRead);
    position_ += n;
}

std::size_t MemorySource::readSome(void* dst, std::size_t n)
{
    n = std::min(n, bytes_.size() - position_);
    if (n > 0)
        std::memcpy(dst, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

std::uint64_t LimitedSource::remaining() const
{
    return std::min(left_, inner_.remaining());
}

std::size_t LimitedSource::readSome(void* dst, std::size_t n)
{
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    const std::size_t got = n > 0 ? inner_.readSome(dst, n) : 0;
    left_ -= got;
    return got;
}

}  // namespace vizorel
