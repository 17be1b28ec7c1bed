#pragma once
// A baseline JPEG decoded on several threads. The picture is cut into bands of unit rows, at its
// restart markers or, in a file without them, at the unit rows its unit index found; each band is
// handed to libjpeg as a stream of its own: the file's headers with the band's height, then the
// band's entropy-coded bytes, decoded with the viewer's settings, so that every pixel is the
// sequential decode's. Where the upsampling reads the
// unit rows around a band, the band is decoded with one unit row more on each side, and those rows
// are discarded. Each band places its rows into the picture as shown as the sequential decode does
// (turned by the photo's orientation, converted to the screen's colours). Anything the band decode
// did not expect makes it refuse; the caller then decodes the sequential way.

#include "picture/band_pool.h"
#include "picture/jpeg_decoding.h"
#include "picture/jpeg_entropy_scan.h"
#include "picture/jpeg_unit_index.h"
#include "picture/shown_rows.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vizorel {

struct BandBatch;
class ColourTransform;

enum class JpegBandOutcome { Decoded, Stopped, Refused };

// Where a band decode writes and whom it tells.
struct JpegBandTarget {
    // height() rows of rowBytes() bytes, laid out as the sequential decode lays them out.
    std::uint8_t* pixels = nullptr;
    std::size_t bytes = 0;
    // Read between rows on every band; once set, every band ends at its next row.
    const std::atomic<bool>* stop = nullptr;
    // Called once for each band whose rows are final: whole rows of the stored picture (in its
    // coordinates, which the orientation maps to the picture as shown), never a band's overlap. Colour bands are told on their threads as they end, in any order and maybe at the
    // same time; greyscale ones on the thread that called decode(), from the top down, as they are
    // dithered.
    std::function<void(const QRect&)> publish;
    // The rows shown, as stored rows: the bands that hold them are decoded first (colour only).
    int firstRowInView = 0;
    int rowsInView = 0;
    // A picture decoded ahead yields the pool to the picture shown, band by band.
    BandPriority priority = BandPriority::Shown;
};

// The layout, with where the unit rows begin in a file without restart markers.
struct JpegBandLayout : JpegEntropyLayout {
    std::shared_ptr<const JpegUnitIndex> index;
};

class JpegBands {
public:
    // How the file would be cut; nothing when bands cannot give the sequential decode's pixels
    // for this output, with the reason in `refusal`. `file` must outlive the plan.
    static std::optional<JpegBands> plan(std::span<const std::uint8_t> file, JpegOutput output,
                                         JpegBandRefusal* refusal = nullptr);

    // A file without restart markers has its unit index walked by decode(), beside the bands;
    // prepare() walks it whole beforehand instead: on the pool's threads (or this one without a
    // pool, which must not be one of the pool's), in `chunks` chunks or when 0 as many as suit the
    // pool. False, with the reason, when the index refuses. Nothing to do for a file with markers.
    bool prepare(BandPool* pool, BandPriority priority = BandPriority::Shown, JpegBandRefusal* refusal = nullptr, int chunks = 0);
    const JpegUnitIndex* unitIndex() const { return layout_.index.get(); }

    // The picture as shown, as the sequential decode sizes it.
    int width() const;
    int height() const;
    // The stored picture, whose rows the bands cut and publish.
    int storedWidth() const { return layout_.width; }
    int storedHeight() const { return layout_.height; }
    Orientation orientation() const { return orientation_; }
    // As the sequential decode's: blue-green-red, or greyscale as indexes into palette().
    QImage::Format format() const { return grey_ ? QImage::Format_Indexed8 : QImage::Format_BGR888; }
    QList<QRgb> palette() const;
    std::size_t rowBytes() const;

    // The unit rows each band holds, in the order they are handed to the pool, the bands in view
    // (pixel rows `firstRowInView` on) first and then by distance from them: `unitRowsPerBand` rows
    // a band (rounded up to whole restart intervals), or when 0 a band a thread: the rows in view
    // cut into a band a thread, and the rows outside them again.
    struct Band {
        int firstRow;  // unit rows
        int endRow;
    };
    std::vector<Band> bands(int threads, int unitRowsPerBand, int firstRowInView, int rowsInView) const;

    // The most memory the bands' own buffers take beside the file and the pixels, when decode()
    // runs on `threads` threads; for a file without markers, with its unit index (estimated from
    // the data's size before prepare()).
    std::size_t bufferBytes(int threads) const;

    // Decodes on the pool's threads and returns once every band has ended; never raises, and must
    // not be called from one of the pool's own threads. After Refused the target holds whatever the
    // bands wrote, and the bands published may be followed by a refusal of the unit index found
    // below them.
    JpegBandOutcome decode(const JpegBandTarget& target, BandPool& pool, int unitRowsPerBand = 0) const;

private:
    JpegBands(std::span<const std::uint8_t> file, JpegEntropyLayout layout, bool grey)
        : file_(file), layout_{std::move(layout), nullptr}, grey_(grey)
    {
    }
    void sortByDistanceFromView(std::vector<Band>& cut, int firstRowInView, int rowsInView) const;
    // How many of the cut's first bands hold rows in view.
    std::size_t bandsInView(const std::vector<Band>& cut, int firstRowInView, int rowsInView) const;
    QRect areaOf(const Band& band) const;
    ShownRows shownRows(const JpegBandTarget& target) const;
    void ditherInOrder(const std::vector<Band>& cut, const JpegBandTarget& target, BandBatch& batch) const;

    std::span<const std::uint8_t> file_;
    JpegBandLayout layout_;
    bool grey_;
    Orientation orientation_ = Orientation::AsStored;
    std::shared_ptr<const ColourTransform> colour_;  // from the photo's profile to the screen's
};

// Whether the file may be decoded by bands rather than the sequential way: bands give its pixels
// exactly (`plan`), on more than one thread, and their buffers, with room for a sequential decode
// after a refusal, fit the single-picture bound beside the file and pixels.
bool mayDecodeInBands(std::span<const std::uint8_t> file, const JpegBands& plan, int threads);

}  // namespace vizorel
