#pragma once
// A progressive JPEG's pixels are final only once every scan is read, and reading the scans is most
// of its decode. The rows at the top of the stored picture need only the start of each scan: a
// second decompression of the file, told that the picture ends a little below them, reads each scan
// that far, jumps over the rest of its data, and writes those rows long before the whole decode can.
// Only the picture library's own sources include this header.

#include "picture/band_pool.h"
#include "picture/exif_orientation.h"

#include <QRect>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>

#include <jpeglib.h>

namespace vizorel {

// The window a picture is shown in when nothing says otherwise: its top rows are what is in view.
constexpr int defaultViewWidth = 849;
constexpr int defaultViewHeight = 665;

// The stored rows 0 .. n - 1 that hold `view` (in the picture as shown, clipped to it) of a picture
// stored `width` x `height`; 0 for a view outside the picture. An empty view is the top rows of a
// default window, across the picture.
int storedRowsHolding(Orientation o, int width, int height, QRect view);

// How many stored rows a decompression must take the picture to have so that its rows 0 .. rows - 1
// come out as the whole picture's: the unit rows that hold them and three below, for the context of
// the upsampling and of the block smoothing. 0 when that is more than half the picture, where the
// rows decoded ahead would save too little for the work they add.
JDIMENSION rowsToDecodeAhead(const jpeg_decompress_struct& info, JDIMENSION rows);

// The bytes of a progressive decode's coefficient buffer when the picture is `rows` stored rows high.
std::size_t coefficientBytes(const jpeg_decompress_struct& info, JDIMENSION rows);

// After the header, before the output dimensions are computed: the decompression takes the picture
// to be `rows` stored rows high, as if its frame said so; every scan then ends there.
void shortenPicture(jpeg_decompress_struct& info, JDIMENSION rows);

// What a decode sets before it starts, to be given to a second decompression of the same file.
struct DecodeSettings {
    J_COLOR_SPACE outColourSpace = JCS_UNKNOWN;
    unsigned int scaleNumerator = 1;
    unsigned int scaleDenominator = 1;
    J_DCT_METHOD dctMethod = JDCT_ISLOW;
    boolean fancyUpsampling = TRUE;
    boolean blockSmoothing = TRUE;
    boolean quantizeColours = FALSE;

    static DecodeSettings of(const jpeg_decompress_struct& info);
    void applyTo(jpeg_decompress_struct& info) const;
};

// In buffered-image mode, after jpeg_start_decompress, under JpegDecompression::guarded: reads every
// scan to its end, calling the progress monitor before each step as jpeg_start_decompress does.
void readAllScans(jpeg_decompress_struct& info);
// The same for a shortened picture whose source holds the whole file at once: a scan that ends
// before its data does is left at once for the next marker.
void readScansAhead(jpeg_decompress_struct& info);

// Offset of the first marker that ends entropy-coded data in `bytes` (0xFF and a code that is
// neither a stuffed zero, a fill byte nor a restart marker), or `size` when there is none.
std::size_t nextMarker(const JOCTET* bytes, std::size_t size);

// One piece of work on the band pool that its owner waits for, or takes back if it has not begun:
// it never runs after finish() has returned, nor after the job is destroyed.
class AheadJob {
public:
    AheadJob(BandPool& pool, BandPriority priority, std::function<void()> work);
    ~AheadJob() { finish(); }
    AheadJob(const AheadJob&) = delete;
    AheadJob& operator=(const AheadJob&) = delete;

    void finish();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vizorel
