/*
 * Drives libjpeg over a file held in memory. The constructor installs the error, source and
 * progress callbacks; the library then pulls its input through fillInputBuffer and calls
 * watchProgress as it works. A fatal error stores msg_code and reaches errorExit, which jumps back
 * into guarded(), where raiseLibraryError turns the code into an exception. Markers must be asked
 * for, and the whole file offered, before the header is read; the scan bound and the metadata
 * getters need the header's results.
 */
#include "picture/jpeg_decompression.h"

#include "picture/icc_profile_chunks.h"
#include "picture/jpeg_scan_work.h"
#include "platform/failure.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>

static_assert(JPEG_LIB_VERSION == 62, "message codes are those of libjpeg 6b");

namespace vizorel {

namespace {

// The library reads the in-memory copy in pieces of this size, as its file source would.
constexpr std::size_t refillSize = 4096;
// Static storage, because next_input_byte still points here after fillInputBuffer has returned.
const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};

}  // namespace

extern "C" {

// The jump target must belong to a guarded() frame that is still live, so a libjpeg call that can
// fail has to run inside guarded().
static void errorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

static void emitMessage(j_common_ptr, int) {}
static void outputMessage(j_common_ptr) {}
static void formatMessage(j_common_ptr, char*) {}

static void resetErrorManager(j_common_ptr info)
{
    info->err->num_warnings = 0;
    info->err->msg_code = 0;
}

static void initSource(j_decompress_ptr info)
{
    reinterpret_cast<JpegMemorySource*>(info->src)->startOfFile = TRUE;
}

static boolean fillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegMemorySource*>(info->src);
    const std::size_t count = std::min(refillSize, source->size - source->offset);
    // A file of 10000 bytes is handed out as 4096, 4096 and 1808 bytes, and the next call finds
    // nothing left. If startOfFile is still true then, the error is fatal: so it is for an empty
    // file, and for one offered whole and read past its end.
    if (count == 0) {
        if (source->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        // An end-of-image marker lets the decode finish with the data that was there.
        source->pub.next_input_byte = endOfImage;
        source->pub.bytes_in_buffer = sizeof endOfImage;
    } else {
        source->pub.next_input_byte = source->data + source->offset;
        source->pub.bytes_in_buffer = count;
        source->offset += count;
    }
    source->startOfFile = FALSE;
    return TRUE;
}

void skipJpegInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    auto left = static_cast<std::size_t>(count);
    // Skipping 5000 bytes with 1000 buffered uses those up, refills with 4096 and steps over 4000
    // of them. Past the end, fillInputBuffer either supplies two marker bytes, so the loop still
    // shrinks, or fails.
    while (left > source->bytes_in_buffer) {
        left -= source->bytes_in_buffer;
        (*source->fill_input_buffer)(info);
    }
    source->next_input_byte += left;
    source->bytes_in_buffer -= left;
}

static void termSource(j_decompress_ptr) {}

static void watchProgress(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* watch = reinterpret_cast<JpegScanWatch*>(info->progress);
    // A scan is charged in full when libjpeg reaches it, by the blocks of the components it holds,
    // so many scans over a small picture still add up.
    while (watch->scansCounted < info->input_scan_number) {
        ++watch->scansCounted;
        for (int i = 0; i < info->comps_in_scan; ++i)
            watch->work += std::uint64_t{info->cur_comp_info[i]->width_in_blocks} * info->cur_comp_info[i]->height_in_blocks;
    }
    if (watch->work > watch->bound)
        ERREXIT(info, JERR_BAD_PROGRESSION);
    if (watch->stop && watch->stop->load(std::memory_order_relaxed))
        ERREXIT(info, JERR_UNKNOWN_MARKER);  // never shown: the owner knows it asked
}

}  // extern "C"

JpegDecompression::JpegDecompression(std::span<const std::uint8_t> file) : file_(file)
{
    info_.err = jpeg_std_error(&errors_.pub);
    errors_.pub.error_exit = errorExit;
    errors_.pub.emit_message = emitMessage;
    errors_.pub.output_message = outputMessage;
    errors_.pub.format_message = formatMessage;
    errors_.pub.reset_error_mgr = resetErrorManager;
    try {
        guarded([this] { jpeg_CreateDecompress(&info_, 62, sizeof(struct jpeg_decompress_struct)); });
    } catch (...) {
        // The destructor does not run when the constructor throws, so the library's memory is
        // released here.
        jpeg_destroy_decompress(&info_);
        throw;
    }

    // Source and progress are attached only after creation, because jpeg_CreateDecompress clears
    // the structure and keeps err.
    source_.pub.init_source = initSource;
    source_.pub.fill_input_buffer = fillInputBuffer;
    source_.pub.skip_input_data = skipJpegInput;
    source_.pub.resync_to_restart = jpeg_resync_to_restart;
    source_.pub.term_source = termSource;
    source_.data = file.data();
    source_.size = file.size();
    info_.src = &source_.pub;

    scans_.pub.progress_monitor = watchProgress;
    scans_.bound = UINT64_MAX;
    info_.progress = &scans_.pub;
}

void JpegDecompression::boundScanWork()
{
    // The blocks of one pass over every component: a 16 by 16 picture with 2x2, 1x1 and 1x1
    // sampling has 4 + 1 + 1 = 6.
    std::uint64_t allBlocks = 0;
    for (int c = 0; c < info_.num_components; ++c)
        allBlocks += std::uint64_t{info_.comp_info[c].width_in_blocks} * info_.comp_info[c].height_in_blocks;
    scans_.bound = scanWorkBound(allBlocks);
    const auto blocksOf = [this](int id) -> std::uint64_t {
        for (int c = 0; c < info_.num_components; ++c)
            if (info_.comp_info[c].component_id == id)
                return std::uint64_t{info_.comp_info[c].width_in_blocks} * info_.comp_info[c].height_in_blocks;
        return 0;
    };
    if (scanWork(file_, blocksOf) > scans_.bound)
        throw EJPEG(messages::jpegError(JERR_BAD_PROGRESSION));
}

void JpegDecompression::offerWholeFile()
{
    // Calling this in mid-read would start again from the first byte. initSource leaves the buffer
    // alone, so what is set here survives into the header read.
    source_.pub.next_input_byte = source_.data;
    source_.pub.bytes_in_buffer = source_.size;
    source_.offset = source_.size;
}

void JpegDecompression::keepMetadataMarkers()
{
    // A segment's length field bounds it: at most 65533 bytes each.
    guarded([this] {
        jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xFFFF);
    });
}

Orientation JpegDecompression::orientation() const
{
    static constexpr std::uint8_t exifName[6] = {'E', 'x', 'i', 'f', 0, 0};
    // APP1 segments may carry other data, such as XMP, and those are passed over. The first one
    // with the Exif name decides, whatever a later one says.
    for (const jpeg_marker_struct* marker = info_.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < sizeof exifName ||
            std::memcmp(marker->data, exifName, sizeof exifName) != 0)
            continue;
        return exifOrientation({marker->data, marker->data_length});
    }
    return Orientation::AsStored;
}

std::vector<std::uint8_t> JpegDecompression::iccProfile() const
{
    // The spans view memory that libjpeg owns, so they are used up before info_ can be destroyed.
    std::vector<std::span<const std::uint8_t>> chunks;
    for (const jpeg_marker_struct* marker = info_.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 2)
            chunks.emplace_back(marker->data, marker->data_length);
    return assembleIccProfile(chunks);
}

JpegDecompression::~JpegDecompression()
{
    jpeg_destroy_decompress(&info_);
}

void JpegDecompression::raiseLibraryError()
{
    const int code = errors_.pub.msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
        throw EOutOfMemory(messages::outOfMemory);
    throw EJPEG(messages::jpegError(code));
}

}  // namespace vizorel
