#include "picture/file_source.h"

#include "platform/failure.h"

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>
#include <unistd.h>

namespace vizorel {

namespace {

// One thread copies out of the page cache at a fraction of what the memory can take: a large read
// (a photo-sized bitmap's pixels) goes in a few pieces at once.
constexpr std::size_t inPiecesFrom = std::size_t{16} << 20;
constexpr unsigned mostPieces = 4;
constexpr std::size_t pieceAlignment = std::size_t{2} << 20;
// A read that may be stopped looks at its flag this often.
constexpr std::size_t stopCheckBytes = std::size_t{32} << 20;

struct PieceRead {
    std::size_t got = 0;
    bool failed = false;
};

// Up to n bytes at `offset`, fewer only at the end of the file.
PieceRead readAt(int fd, std::uint8_t* out, std::size_t n, off_t offset)
{
    PieceRead piece;
    while (piece.got < n) {
        const ssize_t got = ::pread(fd, out + piece.got, n - piece.got, offset + static_cast<off_t>(piece.got));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            piece.failed = true;
            break;
        }
        if (got == 0)
            break;
        piece.got += static_cast<std::size_t>(got);
    }
    return piece;
}

}  // namespace

std::size_t FileSource::readSome(void* dst, std::size_t n)
{
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, remaining()));
    auto* out = static_cast<std::uint8_t*>(dst);
    if (!stop_)
        return readOnce(out, n);
    std::size_t done = 0;
    while (done < n) {
        if (stop_->load(std::memory_order_relaxed))
            throw EReadError(messages::streamRead);
        const std::size_t got = readOnce(out + done, std::min(stopCheckBytes, n - done));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::size_t FileSource::readOnce(std::uint8_t* out, std::size_t n)
{
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, remaining()));
    std::size_t done = n >= inPiecesFrom ? readInPieces(out, n) : 0;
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

std::size_t FileSource::readInPieces(std::uint8_t* out, std::size_t n)
{
    const off_t here = lseek(fd_, 0, SEEK_CUR);
    if (here < 0)
        return 0;
    const unsigned pieces = std::clamp(std::thread::hardware_concurrency(), 1u, mostPieces);
    const std::size_t size = ((n + pieces - 1) / pieces + pieceAlignment - 1) / pieceAlignment * pieceAlignment;
    const auto startOf = [&](unsigned k) { return std::min(n, std::size_t{k} * size); };
    const auto lengthOf = [&](unsigned k) { return std::min(size, n - startOf(k)); };
    std::vector<PieceRead> results(pieces);
    const auto readPiece = [&](unsigned k) {
        results[k] = readAt(fd_, out + startOf(k), lengthOf(k), here + static_cast<off_t>(startOf(k)));
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (unsigned k = 1; k < pieces; ++k)
                helpers.emplace_back(readPiece, k);
        } catch (const std::system_error&) {
            // No thread to be had: the pieces not started are read here.
            for (unsigned k = static_cast<unsigned>(helpers.size()) + 1; k < pieces; ++k)
                readPiece(k);
        }
        readPiece(0);
    }
    // What was read in one run from the start counts; the rest is read on as usual.
    std::size_t done = 0;
    for (unsigned k = 0; k < pieces; ++k) {
        if (results[k].failed)
            throw EReadError(messages::streamRead);
        done += results[k].got;
        if (results[k].got < lengthOf(k))
            break;
    }
    if (lseek(fd_, here + static_cast<off_t>(done), SEEK_SET) < 0)
        throw EReadError(messages::streamRead);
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
