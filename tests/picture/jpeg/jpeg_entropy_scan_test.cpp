// The reader of a baseline JPEG's entropy-coded data: where each restart interval lies, and what it
// refuses. Files made here, then patched byte by byte.

#include "picture/jpeg/jpeg_fixtures.h"
#include "picture/jpeg_entropy_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace vizorel::test {
namespace {

using Refusal = JpegBandRefusal;

// Offset of the first byte of coded data. The length after the SOS marker counts its own two bytes
// but not the marker: for three components it is 12, so the data starts 14 bytes after the 0xFF.
// The file must contain a scan.
std::size_t entropyStart(const Bytes& bytes)
{
    const std::size_t sos = findMarker(bytes, 0xDA);
    return sos + 2 + static_cast<std::size_t>(bytes[sos + 2] << 8 | bytes[sos + 3]);
}

// Offset of the n-th restart marker (0xFF 0xD0..0xD7) after the scan header.
std::size_t restartMarker(const Bytes& bytes, int n)
{
    // n counts from 0 and goes down only when a marker is found, since && stops before it
    // otherwise. Data bytes of 0xFF are followed by 0 and can't match.
    for (std::size_t i = entropyStart(bytes); i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7 && n-- == 0)
            return i;
    return std::string::npos;
}

// Takes the file by value, so the caller's good copy stays as it was for the next case.
Bytes inserted(Bytes bytes, std::size_t at, const Bytes& what)
{
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), what.begin(), what.end());
    return bytes;
}

// Compares the layout with hand-worked geometry, then checks the intervals against the file's own
// bytes: they must follow one another without gaps and stop exactly at markers.
TEST(JpegEntropyScan, FindsEveryIntervalAndTheUnitGeometry)
{
    struct Case {
        const char* what;
        // What the encoder is given. restartUnits counts coded units (MCUs), not rows or pixels.
        int width, height, lumaH, lumaV, restartUnits;
        // What the scan must report. A unit is 8 pixels times the luma sampling factor each way,
        // and the counts are rounded up.
        int unitWidth, unitHeight, unitsPerRow, unitRows, rowsPerInterval;
        bool verticalContext;
    };
    // For 40 x 33 at 4:2:0 the units are 16 x 16, so 3 by 3 of them. A restart interval of 6 units
    // covers 2 rows, and the 9 units make one full interval and one of 3. rowsPerInterval is 1
    // where an interval is no longer than a row, and verticalContext is true in the cases where
    // lumaV is 2.
    const Case cases[] = {
        {"4:2:0, a marker after every unit", 40, 33, 2, 2, 1, 16, 16, 3, 3, 1, true},
        {"4:2:0, one interval a row", 40, 33, 2, 2, 3, 16, 16, 3, 3, 1, true},
        {"4:2:0, two rows an interval, the last one short", 40, 33, 2, 2, 6, 16, 16, 3, 3, 2, true},
        {"4:4:4, two intervals a row", 33, 20, 1, 1, 5, 8, 8, 5, 3, 1, false},
        {"4:2:2, three rows an interval", 17, 41, 2, 1, 6, 16, 8, 2, 6, 3, false},
        {"4:4:0, a unit an interval", 9, 17, 1, 2, 1, 8, 16, 2, 2, 1, true},
        {"one pixel", 1, 1, 2, 2, 1, 16, 16, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = restartJpeg(c.width, c.height, c.lumaH, c.lumaV, c.restartUnits);
        const JpegEntropyScan scan = scanJpegEntropy(bytes);
        // Leaves the test if there is no layout, since the next line dereferences it. The refusal
        // is cast to a number to be printed.
        ASSERT_TRUE(scan.layout) << static_cast<int>(scan.refusal);
        const JpegEntropyLayout& layout = *scan.layout;
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.components, 3);
        EXPECT_EQ(layout.unitWidth, c.unitWidth);
        EXPECT_EQ(layout.unitHeight, c.unitHeight);
        EXPECT_EQ(layout.unitsPerRow, c.unitsPerRow);
        EXPECT_EQ(layout.unitRows, c.unitRows);
        EXPECT_EQ(layout.rowsPerInterval, c.rowsPerInterval);
        EXPECT_EQ(layout.verticalContext, c.verticalContext);
        const int units = c.unitsPerRow * c.unitRows;
        // Rounded up for a short last interval: 9 units in intervals of 6 give (9 + 5) / 6 = 2.
        ASSERT_EQ(layout.intervals.size(), static_cast<std::size_t>((units + c.restartUnits - 1) / c.restartUnits));
        EXPECT_EQ(layout.intervals.front().begin, entropyStart(bytes));
        // The offset must point at the two big-endian height bytes in the frame header.
        EXPECT_EQ(bytes[layout.frameHeightOffset] << 8 | bytes[layout.frameHeightOffset + 1], c.height);
        for (std::size_t i = 0; i < layout.intervals.size(); ++i) {
            const auto& interval = layout.intervals[i];
            ASSERT_LT(interval.begin, interval.end);
            const bool last = i + 1 == layout.intervals.size();
            EXPECT_EQ(bytes[interval.end], 0xFF);
            // An interval ends where the marker that closes it begins. Restart markers count from
            // 0xD0 to 0xD7 and start again, so interval 8 ends with 0xD0 once more; the last
            // interval ends at the end-of-image marker, 0xD9.
            EXPECT_EQ(bytes[interval.end + 1], last ? 0xD9 : 0xD0 + i % 8) << "interval " << i;
            if (!last) {
                // A marker takes two bytes, and the next interval begins right behind it.
                EXPECT_EQ(layout.intervals[i + 1].begin, interval.end + 2);
            }
            // Reading at + 1 is within the file even for an interval's last byte, because the
            // closing marker follows it.
            for (std::size_t at = interval.begin; at < interval.end; ++at) {
                if (bytes[at] == 0xFF) {
                    ASSERT_EQ(bytes[at + 1], 0x00) << "a marker inside interval " << i;
                }
            }
        }
        // Every row that begins an interval maps to the interval that holds its first unit.
        for (int row = 0; row < layout.unitRows; row += layout.rowsPerInterval)
            EXPECT_EQ(layout.intervalAtRow(row), static_cast<std::size_t>(row * c.unitsPerRow / c.restartUnits));
    }
}

// A scan of one component has units of a single 8 x 8 block. 20 x 12 pixels give 3 by 2 units, and
// a restart interval of 3 makes one interval of each row.
TEST(JpegEntropyScan, AGreyscaleScanCodesOneBlockAUnit)
{
    Encoding e;
    e.width = 20;
    e.height = 12;
    e.space = Encoding::Space::Grey;
    e.restartUnits = 3;
    e.sample = [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 9 + y * 7)}; };
    const JpegEntropyScan scan = scanJpegEntropy(encodeJpeg(e));
    ASSERT_TRUE(scan.layout);
    EXPECT_EQ(scan.layout->components, 1);
    EXPECT_EQ(scan.layout->unitWidth, 8);
    EXPECT_EQ(scan.layout->unitsPerRow, 3);
    EXPECT_EQ(scan.layout->unitRows, 2);
    EXPECT_EQ(scan.layout->intervals.size(), 2u);
    EXPECT_FALSE(scan.layout->verticalContext);
}

TEST(JpegEntropyScan, AMarkerAfterTheLastIntervalIsLeftOut)
{
    // 2 x 2 units in intervals of 2: the encoder writes no marker after the last, a writer may.
    const Bytes plain = restartJpeg(32, 32, 2, 2, 2);
    // The file ends with the two-byte end-of-image marker; the next line checks that before the
    // offset is used.
    const std::size_t eoi = plain.size() - 2;
    ASSERT_EQ(plain[eoi + 1], 0xD9);
    // The marker between the two intervals is 0xD0, so 0xD1 is the next number in order. It must
    // not start a third, empty interval.
    const JpegEntropyScan scan = scanJpegEntropy(inserted(plain, eoi, {0xFF, 0xD1}));
    ASSERT_TRUE(scan.layout);
    EXPECT_EQ(scan.layout->intervals.size(), 2u);
}

// Each case gives the scanner a file with one property it can't accept and checks the stated
// reason too, so a file refused on other grounds does not pass.
TEST(JpegEntropyScan, RefusesWhatABandCannotCut)
{
    const Bytes good = restartJpeg(48, 32, 2, 2, 3);  // 3 x 2 units, an interval a row
    const std::size_t first = restartMarker(good, 0);
    // The same picture with a restart interval of 0, so without restart markers.
    const Bytes plain = restartJpeg(48, 32, 2, 2, 0);
    ASSERT_NE(first, std::string::npos);
    Bytes wrongNumber = good;
    // The first marker should be 0xD0; the interval borders stay where they were.
    wrongNumber[first + 1] = 0xD3;
    Bytes markerRemoved = good;
    // Removes both bytes of the marker, so the data of two intervals runs together while the
    // header still promises a restart.
    markerRemoved.erase(markerRemoved.begin() + static_cast<std::ptrdiff_t>(first),
                        markerRemoved.begin() + static_cast<std::ptrdiff_t>(first + 2));
    // The first 0xFF 0x00 of the data, with a fill byte before it.
    std::size_t stuffed = entropyStart(good);
    while (stuffed + 1 < good.size() && !(good[stuffed] == 0xFF && good[stuffed + 1] == 0x00))
        ++stuffed;
    // Without a stuffed byte in the data, the fill-byte case would have nothing to patch.
    ASSERT_LT(stuffed + 1, good.size());

    Encoding progressive;
    progressive.progressive = true;
    progressive.restartUnits = 1;
    progressive.sample = [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7}; };
    // A copy of the progressive settings, so that flag has to be cleared again; otherwise the file
    // would be both. The CMYK settings below do the same.
    Encoding arithmetic = progressive;
    arithmetic.progressive = false;
    arithmetic.arithmetic = true;
    Encoding cmyk = progressive;
    cmyk.progressive = false;
    cmyk.space = Encoding::Space::Cmyk;
    // encodeJpeg reads one value for each of the four components, so the inherited three-value
    // sample would throw.
    cmyk.sample = [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 9}; };
    ComponentEncoding separate;
    separate.components = 3;

    struct Case {
        const char* what;
        Bytes bytes;
        Refusal refusal;
    };
    // Rows of 48 pixels hold 3 units, so intervals of 2 or 4 units neither divide a row nor fill
    // whole rows. Insertions at offset 2 come right after the start-of-image marker, and those at
    // size - 2 right before the end-of-image marker.
    const Case cases[] = {
        {"not a JPEG", Bytes{'B', 'M', 0, 0}, Refusal::NotJpeg},
        {"nothing", Bytes{}, Refusal::NotJpeg},
        {"progressive", encodeJpeg(progressive), Refusal::Progressive},
        {"arithmetic", encodeJpeg(arithmetic), Refusal::Arithmetic},
        {"lossless frame", withFrameMarker(good, 0xC3), Refusal::OtherProcess},
        {"hierarchical frame", withFrameMarker(good, 0xC5), Refusal::OtherProcess},
        {"12-bit samples", withPrecision(good, 12), Refusal::Precision},
        {"four components", encodeJpeg(cmyk), Refusal::ComponentCount},
        {"a scan a component", encodeComponents(separate), Refusal::ScanNotInterleaved},
        {"a restart marker in a file without restart intervals", inserted(plain, entropyStart(plain) + 8, {0xFF, 0xD0}),
         Refusal::MarkerOutOfPlace},
        {"interval of 2 in rows of 3 units", restartJpeg(48, 32, 2, 2, 2), Refusal::IntervalNotAligned},
        {"interval of 4 in rows of 3 units", restartJpeg(48, 32, 2, 2, 4), Refusal::IntervalNotAligned},
        {"height given later", withSize(good, 48, 0), Refusal::DamagedData},
        {"a restart marker numbered out of order", wrongNumber, Refusal::DamagedData},
        {"a restart marker missing", markerRemoved, Refusal::DamagedData},
        {"a comment inside the data", inserted(good, first, {0xFF, 0xFE, 0, 4, 'h', 'i'}), Refusal::MarkerOutOfPlace},
        {"a second scan header", inserted(good, good.size() - 2, {0xFF, 0xDA, 0, 2}), Refusal::MarkerOutOfPlace},
        {"a fill byte before a stuffed 0xFF", inserted(good, stuffed, {0xFF}), Refusal::DamagedData},
        {"no end of image", Bytes(good.begin(), good.end() - 2), Refusal::DamagedData},
        {"a restart marker among the headers", inserted(good, 2, {0xFF, 0xD0}), Refusal::MarkerOutOfPlace},
        {"a byte that is no marker among the headers", inserted(good, 2, {0x00}), Refusal::MarkerOutOfPlace},
        {"a restart segment of the wrong length", inserted(good, 2, {0xFF, 0xDD, 0, 5, 0, 1, 0}), Refusal::DamagedData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JpegEntropyScan scan = scanJpegEntropy(c.bytes);
        EXPECT_FALSE(scan.layout);
        EXPECT_EQ(scan.refusal, c.refusal);
    }
    // If the unpatched file were refused as well, the cases made from it would prove nothing about
    // their patches.
    EXPECT_TRUE(scanJpegEntropy(good).layout) << "the file every case patches";
}

// Without restart markers the scan still has to give what a decoder needs to walk the data itself:
// the blocks in a unit and the Huffman tables of each component.
TEST(JpegEntropyScan, AFileWithoutRestartMarkersIsOneIntervalWithItsTables)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<int> blocks;  // of each scan component in a unit
        std::vector<int> tables;  // the DC and AC table of each
    };
    Encoding grey;
    grey.width = 20;
    grey.height = 9;
    grey.space = Encoding::Space::Grey;
    grey.sample = [](int x, int y) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * y)}; };
    // At 4:2:0 a unit holds 2 x 2 luma blocks and one of each chroma component. libjpeg gives luma
    // table 0 and chroma table 1.
    const Case cases[] = {
        {"4:2:0", restartJpeg(40, 33, 2, 2, 0), {4, 1, 1}, {0, 1, 1}},
        {"4:2:2", restartJpeg(40, 33, 2, 1, 0), {2, 1, 1}, {0, 1, 1}},
        {"greyscale", encodeJpeg(grey), {1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JpegEntropyScan scan = scanJpegEntropy(c.bytes);
        ASSERT_TRUE(scan.layout) << static_cast<int>(scan.refusal);
        const JpegEntropyLayout& layout = *scan.layout;
        EXPECT_FALSE(layout.hasRestartMarkers());
        // One interval covers the whole picture here, yet the field is 1 and not the number of
        // rows.
        EXPECT_EQ(layout.rowsPerInterval, 1);
        ASSERT_EQ(layout.intervals.size(), 1u);
        EXPECT_EQ(layout.intervals.front().begin, entropyStart(c.bytes));
        // The data ends where the two-byte end-of-image marker starts.
        EXPECT_EQ(layout.intervals.front().end, c.bytes.size() - 2);
        ASSERT_EQ(layout.scanComponents.size(), c.blocks.size());
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            const JpegScanComponent& component = layout.scanComponents[i];
            EXPECT_EQ(component.blocksAcross * component.blocksDown, c.blocks[i]);
            EXPECT_EQ(component.dcTable, c.tables[i]);
            EXPECT_EQ(component.acTable, c.tables[i]);
            // Checked before the table is dereferenced below; at() also throws on an index outside
            // the list.
            ASSERT_TRUE(layout.dcTables.at(static_cast<std::size_t>(c.tables[i])));
            ASSERT_TRUE(layout.acTables.at(static_cast<std::size_t>(c.tables[i])));
            // 16 zero runs times 10 coefficient sizes, plus the end-of-block and sixteen-zeros
            // codes: 162.
            EXPECT_EQ(layout.acTables.at(static_cast<std::size_t>(c.tables[i]))->symbols.size(), 162u) << "libjpeg's standard AC table";
        }
    }
}

// Tries each length from 0 up to the file without its end-of-image marker, so the cut falls in
// turn inside the headers, the coded data and the restart markers.
TEST(JpegEntropyScan, EveryCutOfAFileIsRefused)
{
    const Bytes bytes = restartJpeg(40, 24, 2, 1, 1);
    for (std::size_t size = 0; size + 1 < bytes.size(); ++size) {
        // A view of the first `size` bytes; the scanner must judge by that length, though the rest
        // of the file lies right behind it in memory.
        const JpegEntropyScan scan = scanJpegEntropy(std::span(bytes.data(), size));
        ASSERT_FALSE(scan.layout) << size << " of " << bytes.size() << " bytes";
    }
    // The whole file passes, so the refusals above come from the cuts.
    EXPECT_TRUE(scanJpegEntropy(bytes).layout);
}

}  // namespace
}  // namespace vizorel::test
