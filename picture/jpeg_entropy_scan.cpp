/*
 * Decides whether a JPEG can be cut into bands and records where its pieces lie, without decoding
 * any coefficient. HeaderReader goes from marker to marker and fills the layout up to the scan
 * header; readIntervals then searches the coded bytes from entropyOffset for markers;
 * checkRestarts compares the intervals found with the number the picture's size calls for. The
 * steps must run in this order, as each uses fields set by the one before. The first refusal ends
 * the work, and a layout is returned only when all three agree.
 */
#include "picture/jpeg_entropy_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vizorel {

namespace {

using Refusal = JpegBandRefusal;

// The id and the horizontal and vertical sampling factors, kept in frame order so that the scan
// header can look its components up by id.
struct FrameComponent {
    int id;
    int h;
    int v;
};

// A cursor over the file that refuses, rather than reads, past its end.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> file) : file_(file) {}
    std::size_t size() const { return file_.size(); }
    // Compares by subtraction, so a large `count` cannot wrap the sum round. byte() and word() do
    // not test their position; callers ask this first.
    bool has(std::size_t at, std::size_t count) const { return at <= file_.size() && count <= file_.size() - at; }
    int byte(std::size_t at) const { return file_[at]; }
    int word(std::size_t at) const { return file_[at] << 8 | file_[at + 1]; }
    const std::uint8_t* data() const { return file_.data(); }

private:
    std::span<const std::uint8_t> file_;
};

// For positive values: 100 pixels in units of 16 give (100 + 15) / 16 = 7, the last unit being
// partly filled.
int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

class HeaderReader {
public:
    explicit HeaderReader(std::span<const std::uint8_t> file) : in_(file) {}

    // Up to the end of the scan header; the layout's frame and scan fields are filled.
    Refusal read(JpegEntropyLayout& layout)
    {
        if (!in_.has(0, 2) || in_.byte(0) != 0xFF || in_.byte(1) != 0xD8)
            return Refusal::NotJpeg;
        std::size_t at = 2;
        bool sawFrame = false;
        for (;;) {
            if (!in_.has(at, 1))
                return Refusal::DamagedData;
            // A segment must begin exactly where the one before it ended; stray bytes between them
            // are not searched through.
            if (in_.byte(at) != 0xFF)
                return Refusal::MarkerOutOfPlace;
            // Any number of 0xFF fill bytes may precede a marker code. Afterwards `at` stands on
            // the code itself.
            while (in_.has(at, 1) && in_.byte(at) == 0xFF)
                ++at;
            if (!in_.has(at, 3))
                return Refusal::DamagedData;
            const int code = in_.byte(at);
            const std::size_t segment = at + 1;  // the length field
            const auto length = static_cast<std::size_t>(in_.word(segment));
            // These markers have no length field, so the word just read means nothing for them,
            // and none of them belongs between the start of the image and its scan.
            if (isParameterless(code))
                return Refusal::MarkerOutOfPlace;
            // The length counts its own two bytes. Once this holds, the segment readers need only
            // compare their offsets with `length`.
            if (length < 2 || !in_.has(segment, length))
                return Refusal::DamagedData;
            // Asked before the switch, so that an unsupported kind of frame is refused with its
            // own reason and not as a misplaced marker.
            const Refusal frameKind = frameRefusal(code);
            if (frameKind != Refusal::None)
                return frameKind;
            switch (code) {
            case 0xC0:
            case 0xC1: {
                if (sawFrame)
                    return Refusal::MarkerOutOfPlace;
                sawFrame = true;
                const Refusal refusal = readFrame(segment, length, layout);
                if (refusal != Refusal::None)
                    return refusal;
                break;
            }
            case 0xC4: {
                const Refusal refusal = readTables(segment, length, layout);
                if (refusal != Refusal::None)
                    return refusal;
                break;
            }
            case 0xDD:
                if (length != 4)
                    return Refusal::DamagedData;
                // A later definition replaces an earlier one, and 0 turns restart markers off
                // again.
                layout.restartInterval = in_.word(segment + 2);
                break;
            case 0xDA:
                if (!sawFrame)
                    return Refusal::MarkerOutOfPlace;
                // The coded bytes follow the scan header directly, so header reading ends here
                // whether or not the scan is accepted.
                layout.entropyOffset = segment + length;
                return readScan(segment, length, layout);
            default:
                if (!isSkippedSegment(code))
                    return Refusal::MarkerOutOfPlace;
                break;
            }
            at = segment + length;
        }
    }

private:
    static bool isParameterless(int code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD9); }

    static bool isSkippedSegment(int code)
    {
        return code == 0xDB || code == 0xFE || (code >= 0xE0 && code <= 0xEF);
    }

    // Names the reason for frame types and arithmetic coding that bands do not handle. Other codes
    // pass as None and are judged by the switch in read(): 0xC8, for one, ends there as
    // MarkerOutOfPlace.
    static Refusal frameRefusal(int code)
    {
        switch (code) {
        case 0xC2:
            return Refusal::Progressive;
        case 0xC3:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xDE:  // hierarchical
        case 0xDF:
            return Refusal::OtherProcess;
        case 0xC9:
        case 0xCA:
        case 0xCB:
        case 0xCC:  // arithmetic conditioning
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return Refusal::Arithmetic;
        default:
            return Refusal::None;
        }
    }

    Refusal readFrame(std::size_t segment, std::size_t length, JpegEntropyLayout& layout)
    {
        // The fixed part is 8 bytes: length 2, precision 1, height 2, width 2 and component count
        // 1. Each component adds 3, so a frame of three has a length of 17.
        if (length < 8)
            return Refusal::DamagedData;
        if (in_.byte(segment + 2) != 8)
            return Refusal::Precision;
        layout.frameHeightOffset = segment + 3;
        layout.height = in_.word(segment + 3);
        layout.width = in_.word(segment + 5);
        const int count = in_.byte(segment + 7);
        if (count != 1 && count != 3)
            return Refusal::ComponentCount;
        if (length != 8 + 3 * static_cast<std::size_t>(count))
            return Refusal::DamagedData;
        // A height of 0 is given later by a DNL marker, which a band cannot know.
        if (layout.height == 0 || layout.width == 0)
            return Refusal::DamagedData;
        componentCount_ = count;
        int maxH = 1, maxV = 1, blocks = 0;
        for (int c = 0; c < count; ++c) {
            const std::size_t at = segment + 8 + 3 * static_cast<std::size_t>(c);
            const FrameComponent component{in_.byte(at), in_.byte(at + 1) >> 4, in_.byte(at + 1) & 15};
            if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 || in_.byte(at + 2) > 3)
                return Refusal::DamagedData;
            // The scan refers to components by id, so two with the same id could not be told
            // apart.
            for (int d = 0; d < c; ++d)
                if (frame_[static_cast<std::size_t>(d)].id == component.id)
                    return Refusal::DamagedData;
            frame_[static_cast<std::size_t>(c)] = component;
            maxH = std::max(maxH, component.h);
            maxV = std::max(maxV, component.v);
            blocks += component.h * component.v;
        }
        // The JPEG standard allows at most 10 blocks in an interleaved unit. Sampling of 2x2, 1x1
        // and 1x1 gives 4 + 1 + 1 = 6. The test comes before the one-component case, so it applies
        // there too.
        if (blocks > 10)
            return Refusal::DamagedData;
        layout.components = count;
        if (count == 1) {
            // A scan of one component codes one block a unit, whatever its sampling factors.
            layout.unitWidth = layout.unitHeight = 8;
        } else {
            // The component with the largest factors sets the unit's size: with 2x2, 1x1 and 1x1 a
            // unit is 16 by 16 pixels.
            layout.unitWidth = 8 * maxH;
            layout.unitHeight = 8 * maxV;
            for (int c = 0; c < count; ++c)
                if (frame_[static_cast<std::size_t>(c)].v < maxV)
                    layout.verticalContext = true;
        }
        // Partly filled units at the right and bottom edges are coded too, so both counts round
        // up: 1000 by 700 pixels in units of 16 make 63 units a row and 44 rows.
        layout.unitsPerRow = ceilDiv(layout.width, layout.unitWidth);
        layout.unitRows = ceilDiv(layout.height, layout.unitHeight);
        return Refusal::None;
    }

    // One or more tables; a later one of the same class and number replaces the earlier.
    Refusal readTables(std::size_t segment, std::size_t length, JpegEntropyLayout& layout)
    {
        const std::size_t end = segment + length;
        std::size_t at = segment + 2;
        while (at < end) {
            // Each table starts with one byte for class and number and 16 bytes of code counts.
            // The subtraction cannot wrap, since `at` is below `end`.
            if (end - at < 17)
                return Refusal::DamagedData;
            const int kind = in_.byte(at) >> 4;
            const int number = in_.byte(at) & 15;
            if (kind > 1 || number > 3)
                return Refusal::DamagedData;
            JpegHuffmanTable table;
            std::size_t symbols = 0;
            for (std::size_t i = 0; i < table.counts.size(); ++i) {
                table.counts[i] = static_cast<std::uint8_t>(in_.byte(at + 1 + i));
                symbols += table.counts[i];
            }
            at += 17;
            // The 16 counts may sum to far more than the 256 values a byte can take, and the
            // symbols must also lie inside this segment, not merely inside the file.
            if (symbols > 256 || end - at < symbols)
                return Refusal::DamagedData;
            table.symbols.assign(in_.data() + at, in_.data() + at + symbols);
            at += symbols;
            auto& tables = kind == 0 ? layout.dcTables : layout.acTables;
            tables[static_cast<std::size_t>(number)] = std::move(table);
        }
        return Refusal::None;
    }

    Refusal readScan(std::size_t segment, std::size_t length, JpegEntropyLayout& layout)
    {
        if (length < 3)
            return Refusal::DamagedData;
        const int count = in_.byte(segment + 2);
        // Two bytes of length, one of count, two for each component and three closing bytes: 12
        // for three components.
        if (length != 6 + 2 * static_cast<std::size_t>(count))
            return Refusal::DamagedData;
        // A scan with fewer components would leave the rest to later scans, and a band could not
        // be decoded from one stretch of data.
        if (count != componentCount_)
            return Refusal::ScanNotInterleaved;
        std::array<bool, 3> seen{};
        for (int c = 0; c < count; ++c) {
            const int id = in_.byte(segment + 3 + 2 * static_cast<std::size_t>(c));
            const auto found = std::find_if(frame_.begin(), frame_.begin() + componentCount_,
                                            [id](const FrameComponent& f) { return f.id == id; });
            if (found == frame_.begin() + componentCount_)
                return Refusal::DamagedData;
            const auto index = static_cast<std::size_t>(found - frame_.begin());
            // With the counts equal and no component named twice, the scan is known to hold every
            // component of the frame.
            if (seen[index])
                return Refusal::DamagedData;
            seen[index] = true;
            // The high four bits choose the DC table and the low four the AC table.
            const int tables = in_.byte(segment + 4 + 2 * static_cast<std::size_t>(c));
            JpegScanComponent component{1, 1, tables >> 4, tables & 15};
            // A scan of one component codes one block a unit, whatever its sampling factors.
            if (count > 1) {
                component.blocksAcross = found->h;
                component.blocksDown = found->v;
            }
            // Appended in the scan's order, which may differ from the frame's.
            layout.scanComponents.push_back(component);
        }
        const std::size_t tail = segment + 3 + 2 * static_cast<std::size_t>(count);
        // A sequential scan codes coefficients 0 to 63 of a block at full precision; other values
        // here belong to progressive scans.
        if (in_.byte(tail) != 0 || in_.byte(tail + 1) != 63 || in_.byte(tail + 2) != 0)
            return Refusal::DamagedData;
        return Refusal::None;
    }

    Bytes in_;
    std::array<FrameComponent, 3> frame_{};
    int componentCount_ = 0;
};

// Splits the entropy-coded data at its restart markers, up to the end-of-image marker.
Refusal readIntervals(const Bytes& in, JpegEntropyLayout& layout)
{
    const std::uint8_t* data = in.data();
    const std::size_t size = in.size();
    std::size_t begin = layout.entropyOffset;
    std::size_t at = begin;
    int expected = 0;
    for (;;) {
        // Only 0xFF can begin a marker, so the search jumps from one to the next and passes over
        // the bytes between.
        const void* found = at < size ? std::memchr(data + at, 0xFF, size - at) : nullptr;
        if (!found)
            return Refusal::DamagedData;
        const auto marker = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        std::size_t code = marker + 1;
        while (code < size && data[code] == 0xFF)
            ++code;
        if (code >= size)
            return Refusal::DamagedData;
        if (data[code] == 0x00) {
            // A stuffed 0xFF; fill bytes before one are legal but no encoder writes them, and
            // libjpeg's two Huffman paths need not agree on them.
            if (code != marker + 1)
                return Refusal::DamagedData;
            at = code + 1;
            continue;
        }
        // The interval stops at the first 0xFF, which leaves fill bytes out. For 0xFF 0xD0 at
        // offsets 500 and 501 it ends at 500 and the next begins at 502.
        layout.intervals.push_back({begin, marker});
        if (data[code] >= 0xD0 && data[code] <= 0xD7) {
            // Restart markers count from 0 to 7 and begin again, so the ninth must be 0xD0 once
            // more. A lost or repeated marker shows up here.
            if (data[code] - 0xD0 != expected % 8)
                return Refusal::DamagedData;
            ++expected;
            begin = at = code + 1;
            continue;
        }
        // Bytes after the end-of-image marker are not looked at. Another marker, such as the
        // header of a second scan, is refused.
        return data[code] == 0xD9 ? Refusal::None : Refusal::MarkerOutOfPlace;
    }
}

// Without a restart interval the data must be one piece; a restart marker found in it contradicts
// the headers.
Refusal checkRestarts(JpegEntropyLayout& layout)
{
    if (!layout.hasRestartMarkers()) {
        layout.rowsPerInterval = 1;
        return layout.intervals.size() == 1 ? Refusal::None : Refusal::MarkerOutOfPlace;
    }
    const int units = layout.unitsPerRow;
    const int interval = layout.restartInterval;
    // With 63 units a row, an interval of 126 spans 2 rows, and one of 21 fits 3 times into a row,
    // so each row begins an interval. An interval of 50 does neither and is refused, as rows would
    // begin in the middle of intervals.
    if (interval % units == 0)
        layout.rowsPerInterval = interval / units;
    else if (units % interval == 0)
        layout.rowsPerInterval = 1;
    else
        return Refusal::IntervalNotAligned;
    // Rounded up because the last interval may be short: 63 units by 44 rows are 2772 units, which
    // at 189 units an interval make 15 intervals.
    const std::size_t allUnits = static_cast<std::size_t>(units) * static_cast<std::size_t>(layout.unitRows);
    const std::size_t expected = (allUnits + static_cast<std::size_t>(interval) - 1) / static_cast<std::size_t>(interval);
    // Some writers end the last interval with a marker too.
    if (layout.intervals.size() == expected + 1 && layout.intervals.back().begin == layout.intervals.back().end)
        layout.intervals.pop_back();
    // The exact count matters because intervalAtRow() and intervalBeforeRow() compute an index
    // from the row alone.
    return layout.intervals.size() == expected ? Refusal::None : Refusal::DamagedData;
}

}  // namespace

JpegEntropyScan scanJpegEntropy(std::span<const std::uint8_t> file)
{
    JpegEntropyLayout layout;
    Refusal refusal = HeaderReader(file).read(layout);
    if (refusal == Refusal::None)
        refusal = readIntervals(Bytes(file), layout);
    if (refusal == Refusal::None)
        refusal = checkRestarts(layout);
    // The partly filled layout is dropped on a refusal, so a caller finds either a complete layout
    // or a reason.
    if (refusal != Refusal::None)
        return {std::nullopt, refusal};
    return {std::move(layout), Refusal::None};
}

}  // namespace vizorel
