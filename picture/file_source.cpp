#include "picture/file_source.h"

#include "platform/failure.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace vizorel {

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

}  // namespace vizorel
