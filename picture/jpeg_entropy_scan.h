#pragma once
// Where the pieces of a baseline JPEG lie in its bytes: the headers, the frame's height field, the
// scan's Huffman tables, and the entropy-coded bytes of every restart interval of its one scan (one
// interval when the file has no restart markers). Only what a band decode can cut is accepted: one
// sequential Huffman scan of 8-bit samples holding every component, with restart markers all
// present and in order, at intervals that line up with the rows of units, or none at all.
// Anything else is refused with its reason, before a single coefficient is decoded.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vizorel {

enum class JpegBandRefusal {
    None,
    NotJpeg,             // no start-of-image marker
    Progressive,
    Arithmetic,
    OtherProcess,        // lossless, hierarchical or a reserved frame type
    Precision,           // other than 8 bits a sample
    ComponentCount,      // other than 1 or 3
    ScanNotInterleaved,  // the scan does not hold every component, or a second scan follows
    MarkerOutOfPlace,
    NoRestartMarkers,
    IntervalNotAligned,  // a restart interval neither divides a unit row nor is whole unit rows
    DamagedData,         // a segment or the scan cut short, a marker missing or out of order
    OutputNotSupported,  // the picture is decoded to a form bands cannot give exactly
    LibraryDisagrees,    // libjpeg reads the headers otherwise, or a band's decode warned
    HuffmanTable,        // a table the scan uses is missing or holds no prefix code
};

// A Huffman table as its segment gives it: the number of codes of each length 1 to 16, then the
// symbols in the order of their codes.
struct JpegHuffmanTable {
    std::array<std::uint8_t, 16> counts{};
    std::vector<std::uint8_t> symbols;
};

// A component of the scan, in the scan's order, which is the order of its blocks in a unit.
struct JpegScanComponent {
    int blocksAcross = 1;  // blocks of it in one unit
    int blocksDown = 1;
    int dcTable = 0;
    int acTable = 0;
};

struct JpegEntropyLayout {
    struct Interval {
        std::size_t begin;  // first entropy-coded byte
        std::size_t end;    // one past the last, before the marker (and any fill bytes) that ends it
    };

    int width = 0;
    int height = 0;
    int components = 0;
    int unitWidth = 0;  // pixels of one minimum coded unit
    int unitHeight = 0;
    int unitsPerRow = 0;
    int unitRows = 0;
    int restartInterval = 0;  // units; 0 when the file has no restart markers
    // Unit rows between two rows that begin an interval: 1 when intervals divide a unit row, and
    // when there are no markers (any unit row may begin a band then).
    int rowsPerInterval = 0;
    // Some component has fewer rows than the picture: its upsampling reads the unit rows around.
    bool verticalContext = false;
    std::size_t frameHeightOffset = 0;  // the frame's 16-bit height, big-endian
    std::size_t entropyOffset = 0;      // the scan header ends here; everything before is headers
    std::vector<Interval> intervals;
    std::vector<JpegScanComponent> scanComponents;
    // The tables defined when the scan began, by class and number.
    std::array<std::optional<JpegHuffmanTable>, 4> dcTables;
    std::array<std::optional<JpegHuffmanTable>, 4> acTables;

    bool hasRestartMarkers() const { return restartInterval > 0; }
    int blocksPerUnit() const
    {
        int blocks = 0;
        for (const JpegScanComponent& component : scanComponents)
            blocks += component.blocksAcross * component.blocksDown;
        return blocks;
    }

    // The interval that unit row `row` begins; `row` must be a multiple of rowsPerInterval.
    std::size_t intervalAtRow(int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(unitsPerRow) / static_cast<std::size_t>(restartInterval);
    }
    // The interval that holds the last unit before unit row `row`.
    std::size_t intervalBeforeRow(int row) const
    {
        return (static_cast<std::size_t>(row) * static_cast<std::size_t>(unitsPerRow) - 1) / static_cast<std::size_t>(restartInterval);
    }
};

struct JpegEntropyScan {
    std::optional<JpegEntropyLayout> layout;
    JpegBandRefusal refusal = JpegBandRefusal::None;
};

// Reads the headers and walks the entropy-coded data to its end-of-image marker; never raises.
JpegEntropyScan scanJpegEntropy(std::span<const std::uint8_t> file);

}  // namespace vizorel
