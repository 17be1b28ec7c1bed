#pragma once
// One libjpeg decompression object over a JPEG file held in memory, alive for one header read or one
// decode. libjpeg's fatal errors come back as EJPEG "JPEG error #<msg_code>" (EOutOfMemory when the
// library ran out of memory); its warnings are ignored. Only the picture library's own sources
// include this header.

#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include <jpeglib.h>

#include "picture/exif_orientation.h"

namespace vizorel {

// libjpeg's managers with the fields this reader adds; the library's part comes first, so the
// library's pointers are the structures' addresses.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
// Counts the blocks each scan passes over as libjpeg reaches it, and stops a decode that exceeds
// its bound, or that its owner asked to stop.
struct JpegScanWatch {
    jpeg_progress_mgr pub;
    std::uint64_t bound;
    std::uint64_t work;
    int scansCounted;
    const std::atomic<bool>* stop;
};
struct JpegMemorySource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    std::size_t size;
    std::size_t offset;
    boolean startOfFile;
};

extern "C" {
// A source manager's skip: on through the buffers its fill hands out.
void skipJpegInput(j_decompress_ptr info, long count);
}

class JpegDecompression {
public:
    explicit JpegDecompression(std::span<const std::uint8_t> file);
    ~JpegDecompression();
    JpegDecompression(const JpegDecompression&) = delete;
    JpegDecompression& operator=(const JpegDecompression&) = delete;

    jpeg_decompress_struct& info() { return info_; }

    // After the header: raises "JPEG error #16" (invalid progressive parameters, as libjpeg says of
    // a broken scan script) when the file's scans would demand more work than scanWorkBound allows,
    // before any of it is done, and keeps the decode to that bound as it goes.
    void boundScanWork();

    // Ends the decode with a library error as soon as `stop` is set: libjpeg reports its progress
    // every few rows, also while it reads a progressive file's scans.
    void stopWhen(const std::atomic<bool>* stop) { scans_.stop = stop; }

    // Hands libjpeg the whole file at once instead of in pieces, for a file known to end with its
    // end-of-image marker (libjpeg's fast Huffman path wants many bytes in its buffer); reading past
    // the end is then an error, not a warning.
    void offerWholeFile();

    // Before the header is read: the EXIF and ICC profile segments are kept for orientation().
    void keepMetadataMarkers();
    // After the header: the first EXIF block's orientation, AsStored without one.
    Orientation orientation() const;
    // After the header: the ICC profile its APP2 segments assemble into, empty without a whole one.
    std::vector<std::uint8_t> iccProfile() const;

    // Runs `step`, a function that calls libjpeg, and raises libjpeg's fatal error if there is one.
    // NOTE: libjpeg is C and cannot be unwound through, so error_exit longjmps back here and the
    // C++ failure is raised from this frame; `step` and whatever it calls must therefore hold nothing
    // with a destructor.
    template <class Step>
    void guarded(Step&& step)
    {
        if (setjmp(errors_.jump) != 0)
            raiseLibraryError();
        step();
    }

private:
    [[noreturn]] void raiseLibraryError();

    JpegErrorManager errors_{};
    std::span<const std::uint8_t> file_;
    JpegMemorySource source_{};
    JpegScanWatch scans_{};
    jpeg_decompress_struct info_{};
};

}  // namespace vizorel
