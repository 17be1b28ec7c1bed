#include "picture/shown_rows.h"

#include "picture/colour_transform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VIZOREL_X86_VECTORS 1
#endif

namespace vizorel {

namespace {

// Columns written together: a tile's runs (tileColumns x batchRows pixels) stay in the first-level
// cache between their gathering and their writing out.
constexpr int tileColumns = 16;
// Bytes past the last pixel of a run and of a batch row, for copies wider than a pixel.
constexpr std::size_t spareBytes = 16;

template <int bytes>
struct Tile {
    alignas(16) std::uint8_t runs[tileColumns][std::size_t{ShownRows::batchRows} * bytes + spareBytes];
};

// Adobe's writers store CMYK (and the CMYK that YCCK turns into) inverted: 255 means no ink.
void cmykRowToBgr(const std::uint8_t* in, std::uint8_t* out, std::size_t width, bool inverted)
{
    for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

template <int bytes>
void reverseRow(std::uint8_t* row, std::size_t width)
{
    std::uint8_t* left = row;
    std::uint8_t* right = row + (width - 1) * bytes;
    for (; left < right; left += bytes, right -= bytes)
        for (int b = 0; b < bytes; ++b)
            std::swap(left[b], right[b]);
}

// Runs of places first .. count - 1 of columns x0 + firstColumn .. x0 + columns - 1: run k gets
// pixel x0 + k of each row, in the order of `from`. A pixel is copied as four bytes, whose last the
// next pixel overwrites: rows and runs have bytes to spare at their ends.
template <int bytes>
void gatherPlain(const std::uint8_t* const* from, int firstPlace, int count, int x0, int firstColumn, int columns,
                 Tile<bytes>& tile)
{
    for (int k = firstColumn; k < columns; ++k) {
        const std::size_t in = static_cast<std::size_t>(x0 + k) * bytes;
        std::uint8_t* run = tile.runs[k] + static_cast<std::size_t>(firstPlace) * bytes;
        for (int place = firstPlace; place < count; ++place, run += bytes) {
            if constexpr (bytes == 1) {
                *run = from[place][in];
            } else {
                std::uint32_t pixel;
                std::memcpy(&pixel, from[place] + in, sizeof pixel);
                std::memcpy(run, &pixel, sizeof pixel);
            }
        }
    }
}

#if VIZOREL_X86_VECTORS
#define VIZOREL_SSSE3 __attribute__((target("ssse3")))

// Four three-byte pixels, widened to a 32-bit lane each.
VIZOREL_SSSE3 inline __m128i widened(const std::uint8_t* pixels)
{
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), widen);
}

// Four lanes narrowed to three-byte pixels; sixteen bytes are written.
VIZOREL_SSSE3 inline void storeNarrowed(std::uint8_t* out, __m128i lanes)
{
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(lanes, narrow));
}

// Four rows of four pixels at a time: widened, transposed as 32-bit lanes, narrowed into four
// runs. Whatever is left at the edges goes the plain way, after, as each vector store writes four
// bytes past its pixels.
VIZOREL_SSSE3 void gatherVector(const std::uint8_t* const* from, int count, int x0, int columns, Tile<3>& tile)
{
    const int places = count & ~3;
    const int whole = columns & ~3;
    for (int p = 0; p < places; p += 4) {
        const std::size_t out = static_cast<std::size_t>(p) * 3;
        // These rows' pixels two tiles on, from wherever the rows' decode left them: the end of
        // each tile's run of a row, as a line holds at least one such end.
        const std::size_t ahead = static_cast<std::size_t>(x0 + 3 * tileColumns) * 3 - 1;
        for (int row = p; row < p + 4; ++row)
            _mm_prefetch(reinterpret_cast<const char*>(from[row] + ahead), _MM_HINT_T0);
        for (int k = 0; k < whole; k += 4) {
            const std::size_t in = static_cast<std::size_t>(x0 + k) * 3;
            const __m128i a0 = widened(from[p] + in), a1 = widened(from[p + 1] + in);
            const __m128i a2 = widened(from[p + 2] + in), a3 = widened(from[p + 3] + in);
            const __m128i low01 = _mm_unpacklo_epi32(a0, a1), low23 = _mm_unpacklo_epi32(a2, a3);
            const __m128i high01 = _mm_unpackhi_epi32(a0, a1), high23 = _mm_unpackhi_epi32(a2, a3);
            storeNarrowed(tile.runs[k] + out, _mm_unpacklo_epi64(low01, low23));
            storeNarrowed(tile.runs[k + 1] + out, _mm_unpackhi_epi64(low01, low23));
            storeNarrowed(tile.runs[k + 2] + out, _mm_unpacklo_epi64(high01, high23));
            storeNarrowed(tile.runs[k + 3] + out, _mm_unpackhi_epi64(high01, high23));
        }
    }
    gatherPlain<3>(from, 0, places, x0, whole, columns, tile);
    gatherPlain<3>(from, places, count, x0, 0, columns, tile);
}

#define VIZOREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// GCC 12's own AVX-512 headers start their results from an undefined register, which it then
// warns of where they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// A tile's sixteen three-byte pixels of a row, widened to a 32-bit lane each; nothing past them is
// read.
VIZOREL_AVX512 inline __m512i widenedTile(const std::uint8_t* pixels, __m512i widen)
{
    constexpr __mmask64 pixelBytes = 0x7777777777777777;
    constexpr __mmask64 tileBytes = (__mmask64{1} << (3 * tileColumns)) - 1;
    return _mm512_maskz_permutexvar_epi8(pixelBytes, widen, _mm512_maskz_loadu_epi8(tileBytes, pixels));
}

// Lane l of `columns` holds column 4l + k of four rows: each goes to its run, at `out` in the first.
// Called once for each k, so that the four vectors stay in registers (held in an array and stored
// in a loop, they went through the stack).
VIZOREL_AVX512 inline void storeColumns(std::uint8_t* out, int k, __m512i columns)
{
    constexpr std::size_t run = sizeof Tile<3>::runs[0];
    const auto at = [out](int column) { return reinterpret_cast<__m128i*>(out + run * static_cast<std::size_t>(column)); };
    _mm_storeu_si128(at(k), _mm512_castsi512_si128(columns));
    _mm_storeu_si128(at(4 + k), _mm512_extracti32x4_epi32(columns, 1));
    _mm_storeu_si128(at(8 + k), _mm512_extracti32x4_epi32(columns, 2));
    _mm_storeu_si128(at(12 + k), _mm512_extracti32x4_epi32(columns, 3));
}

// The same four rows at a time across a whole tile, sixteen pixels of a row widened by one byte
// permutation and the four-by-four transposes done in the four lanes of a register at once.
VIZOREL_AVX512 void gatherWide(const std::uint8_t* const* from, int count, int x0, int columns, Tile<3>& tile)
{
    if (columns < tileColumns) {
        gatherVector(from, count, x0, columns, tile);
        return;
    }
    // Byte 4i + j of the widened pixels is byte 3i + j of the row; every fourth byte is cleared.
    const __m512i widen = _mm512_set_epi32(0x002F2E2D, 0x002C2B2A, 0x00292827, 0x00262524, 0x00232221, 0x00201F1E,
                                           0x001D1C1B, 0x001A1918, 0x00171615, 0x00141312, 0x0011100F, 0x000E0D0C,
                                           0x000B0A09, 0x00080706, 0x00050403, 0x00020100);
    const __m512i narrow = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const int places = count & ~3;
    const std::size_t in = static_cast<std::size_t>(x0) * 3;
    const std::size_t ahead = static_cast<std::size_t>(x0 + 3 * tileColumns) * 3 - 1;
    for (int p = 0; p < places; p += 4) {
        const std::uint8_t* const r0 = from[p];
        const std::uint8_t* const r1 = from[p + 1];
        const std::uint8_t* const r2 = from[p + 2];
        const std::uint8_t* const r3 = from[p + 3];
        _mm_prefetch(reinterpret_cast<const char*>(r0 + ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(r1 + ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(r2 + ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(r3 + ahead), _MM_HINT_T0);
        const __m512i a0 = widenedTile(r0 + in, widen), a1 = widenedTile(r1 + in, widen);
        const __m512i a2 = widenedTile(r2 + in, widen), a3 = widenedTile(r3 + in, widen);
        const __m512i low01 = _mm512_unpacklo_epi32(a0, a1), low23 = _mm512_unpacklo_epi32(a2, a3);
        const __m512i high01 = _mm512_unpackhi_epi32(a0, a1), high23 = _mm512_unpackhi_epi32(a2, a3);
        std::uint8_t* const out = tile.runs[0] + static_cast<std::size_t>(p) * 3;
        storeColumns(out, 0, _mm512_shuffle_epi8(_mm512_unpacklo_epi64(low01, low23), narrow));
        storeColumns(out, 1, _mm512_shuffle_epi8(_mm512_unpackhi_epi64(low01, low23), narrow));
        storeColumns(out, 2, _mm512_shuffle_epi8(_mm512_unpacklo_epi64(high01, high23), narrow));
        storeColumns(out, 3, _mm512_shuffle_epi8(_mm512_unpackhi_epi64(high01, high23), narrow));
    }
    gatherPlain<3>(from, places, count, x0, 0, columns, tile);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A row of three-byte pixels reversed five pixels at a time from both ends. Each side is loaded and
// stored as sixteen bytes, the one beyond its pixels (towards the middle) written back as it was;
// the middle, fewer than eleven pixels, goes the plain way. The next pixels are loaded before these
// are stored: a load that overlapped the store before it by that one byte would wait for the store.
VIZOREL_SSSE3 void reverseRowVector(std::uint8_t* row, std::size_t width)
{
    // From the right side, loaded a byte before its pixels, to the left in reverse; and back.
    const __m128i toLeft = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
    const __m128i toRight = _mm_setr_epi8(-1, 12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2);
    const __m128i lastByte = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    const __m128i firstByte = _mm_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const auto at = [row](std::size_t offset) { return reinterpret_cast<__m128i*>(row + offset); };
    std::size_t left = 0;
    std::size_t right = width * 3;  // one past the right side's pixels
    if (right - left < 33) {
        reverseRow<3>(row, width);
        return;
    }
    __m128i a = _mm_loadu_si128(at(left));
    __m128i b = _mm_loadu_si128(at(right - 16));
    for (; right - left >= 33; left += 15, right -= 15) {
        // Inside the row even on the last turn; used only on the next, clear of these stores.
        const __m128i nextA = _mm_loadu_si128(at(left + 15));
        const __m128i nextB = _mm_loadu_si128(at(right - 31));
        _mm_storeu_si128(at(left), _mm_or_si128(_mm_shuffle_epi8(b, toLeft), _mm_and_si128(a, lastByte)));
        _mm_storeu_si128(at(right - 16), _mm_or_si128(_mm_shuffle_epi8(a, toRight), _mm_and_si128(b, firstByte)));
        a = nextA;
        b = nextB;
    }
    reverseRow<3>(row + left, (right - left) / 3);
}

// The byte order of reverseRowWide's left side (from the right side's pixels, the second source,
// from its byte 1, in reverse; its own byte 63 as it was) or of its right side (the mirror of that).
constexpr std::array<std::uint8_t, 64> wideReverseOrder(bool leftSide)
{
    std::array<std::uint8_t, 64> order{};
    for (std::size_t i = 0; i < 63; ++i) {
        const std::size_t from = (20 - i / 3) * 3 + i % 3;
        if (leftSide)
            order[i] = static_cast<std::uint8_t>(64 + 1 + from);
        else
            order[1 + i] = static_cast<std::uint8_t>(from);
    }
    order[leftSide ? 63 : 0] = leftSide ? 63 : 64;
    return order;
}

// The same 21 pixels at a time from both ends, each side a 64-byte vector whose byte towards the
// middle is written back as it was: one two-source byte permutation for each side. The middle,
// fewer than 43 pixels, goes the 16-byte way.
VIZOREL_AVX512 void reverseRowWide(std::uint8_t* row, std::size_t width)
{
    constexpr std::size_t step = 63;
    alignas(64) static constexpr std::array<std::uint8_t, 64> toLeft = wideReverseOrder(true);
    alignas(64) static constexpr std::array<std::uint8_t, 64> toRight = wideReverseOrder(false);
    const __m512i leftOrder = _mm512_load_si512(toLeft.data());
    const __m512i rightOrder = _mm512_load_si512(toRight.data());
    std::size_t left = 0;
    std::size_t right = width * 3;
    if (right - left < 2 * 64 + 1) {
        reverseRowVector(row, width);
        return;
    }
    __m512i a = _mm512_loadu_si512(row + left);
    __m512i b = _mm512_loadu_si512(row + right - 64);
    for (; right - left >= 2 * 64 + 1; left += step, right -= step) {
        // Loaded before the stores, as the 16-byte form does; used only on a turn that has room.
        const __m512i nextA = _mm512_loadu_si512(row + left + step);
        const __m512i nextB = _mm512_loadu_si512(row + right - step - 64);
        _mm512_storeu_si512(row + left, _mm512_permutex2var_epi8(a, leftOrder, b));
        _mm512_storeu_si512(row + right - 64, _mm512_permutex2var_epi8(a, rightOrder, b));
        a = nextA;
        b = nextB;
    }
    // The 16-byte code after it, and libjpeg's, would otherwise run with the wide registers' upper
    // parts in use, which slows every legacy vector instruction (by a tenth of the decode, measured).
    _mm256_zeroupper();
    reverseRowVector(row + left, (right - left) / 3);
}
#endif

// Copies a run into the picture around the cache: the picture's lines are written whole and not
// read first, which a turned picture's scattered writes would otherwise wait on at every line.
void streamRun(std::uint8_t* out, const std::uint8_t* in, std::size_t size)
{
#if VIZOREL_X86_VECTORS
    const std::size_t head = std::min(size, (16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16);
    std::memcpy(out, in, head);
    std::size_t at = head;
    for (; at + 16 <= size; at += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
    std::memcpy(out + at, in + at, size - at);
#else
    std::memcpy(out, in, size);
#endif
}

#if VIZOREL_X86_VECTORS
// The same with the picture's whole lines written by one store each. The parts of lines before
// and after them go through the cache: the neighbouring batch fills the rest of those lines soon
// after, where a streamed part line would go out to memory on its own.
VIZOREL_AVX512 void streamRunWide(std::uint8_t* out, const std::uint8_t* in, std::size_t size)
{
    constexpr std::size_t line = 64;
    std::size_t at = std::min(size, (line - reinterpret_cast<std::uintptr_t>(out) % line) % line);
    std::memcpy(out, in, at);
    for (; at + line <= size; at += line)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out + at), _mm512_loadu_si512(in + at));
    std::memcpy(out + at, in + at, size - at);
}
#endif

void finishStreaming()
{
#if VIZOREL_X86_VECTORS
    _mm_sfence();
#endif
}

void reverseThreeByteRow(std::uint8_t* row, std::size_t width, PixelMover mover)
{
#if VIZOREL_X86_VECTORS
    if (mover == PixelMover::Wide) {
        reverseRowWide(row, width);
        return;
    }
    if (mover == PixelMover::Vector) {
        reverseRowVector(row, width);
        return;
    }
#else
    (void)mover;
#endif
    reverseRow<3>(row, width);
}

template <int bytes>
void writeColumns(const ShownPicture& picture, PixelMover mover, const std::uint8_t* const* rows, int first, int count)
{
    const Orientation o = picture.orientation;
    const bool rowsFromLeft = o == Orientation::Transposed || o == Orientation::QuarterAnticlockwise;
    const bool columnsFromTop = o == Orientation::Transposed || o == Orientation::QuarterClockwise;
    const int width = picture.storedWidth;
    // Held in the order the rows go along each shown row; and here, so that no store into the
    // picture can be taken to change them.
    const std::uint8_t* from[ShownRows::batchRows];
    for (int i = 0; i < count; ++i)
        from[i] = rows[rowsFromLeft ? i : count - 1 - i];
    // The leftmost shown column the rows cover, in every shown row.
    const std::size_t left = static_cast<std::size_t>(rowsFromLeft ? first : picture.storedHeight - first - count) * bytes;
    const std::size_t runBytes = static_cast<std::size_t>(count) * bytes;
    Tile<bytes> tile;
    for (int x0 = 0; x0 < width; x0 += tileColumns) {
        const int columns = std::min(tileColumns, width - x0);
#if VIZOREL_X86_VECTORS
        if constexpr (bytes == 3) {
            if (mover == PixelMover::Wide)
                gatherWide(from, count, x0, columns, tile);
            else if (mover == PixelMover::Vector)
                gatherVector(from, count, x0, columns, tile);
            else
                gatherPlain<bytes>(from, 0, count, x0, 0, columns, tile);
        } else {
            gatherPlain<bytes>(from, 0, count, x0, 0, columns, tile);
        }
#else
        (void)mover;
        gatherPlain<bytes>(from, 0, count, x0, 0, columns, tile);
#endif
        for (int k = 0; k < columns; ++k) {
            const int x = x0 + k;
            const auto shownY = static_cast<std::size_t>(columnsFromTop ? x : width - 1 - x);
            std::uint8_t* const out = picture.firstRow + shownY * picture.rowBytes + left;
#if VIZOREL_X86_VECTORS
            if (mover == PixelMover::Wide) {
                streamRunWide(out, tile.runs[k], runBytes);
                continue;
            }
#endif
            streamRun(out, tile.runs[k], runBytes);
        }
    }
    finishStreaming();
}

}  // namespace

bool pixelMoverRuns(PixelMover mover)
{
#if VIZOREL_X86_VECTORS
    switch (mover) {
    case PixelMover::Plain: return true;
    case PixelMover::Vector: return __builtin_cpu_supports("ssse3");
    case PixelMover::Wide:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    }
    return false;
#else
    return mover == PixelMover::Plain;
#endif
}

PixelMover fastestPixelMover()
{
#if VIZOREL_X86_VECTORS
    static const PixelMover fastest = pixelMoverRuns(PixelMover::Wide)     ? PixelMover::Wide
                                      : pixelMoverRuns(PixelMover::Vector) ? PixelMover::Vector
                                                                           : PixelMover::Plain;
    return fastest;
#else
    return PixelMover::Plain;
#endif
}

ShownRows::ShownRows(const ShownPicture& picture, const RowColours& colours, PixelMover mover)
    : picture_(picture), colours_(colours), mover_(mover)
{
}

std::size_t ShownRows::batchRowBytes() const
{
    return static_cast<std::size_t>(picture_.storedWidth) * static_cast<std::size_t>(picture_.bytesPerPixel) + spareBytes;
}

std::uint8_t* ShownRows::shownRow(int y) const
{
    const Orientation o = picture_.orientation;
    const bool upsideDown = o == Orientation::HalfTurn || o == Orientation::Flipped;
    return picture_.firstRow + static_cast<std::size_t>(upsideDown ? picture_.storedHeight - 1 - y : y) * picture_.rowBytes;
}

bool ShownRows::changesRows() const
{
    const Orientation o = picture_.orientation;
    return colours_.decoded != RowColours::Decoded::AsShown || colours_.transform || o == Orientation::Mirrored ||
           o == Orientation::HalfTurn;
}

void ShownRows::finishRows(std::uint8_t* const* decoded, std::uint8_t* const* rows, int count) const
{
    const auto width = static_cast<std::size_t>(picture_.storedWidth);
    const Orientation o = picture_.orientation;
    const bool mirrored = o == Orientation::Mirrored || o == Orientation::HalfTurn;
    const bool cmyk = colours_.decoded != RowColours::Decoded::AsShown;
    for (int i = 0; i < count; ++i) {
        if (colours_.transform)
            colours_.transform->apply(decoded[i], rows[i], width);
        else if (cmyk)
            cmykRowToBgr(decoded[i], rows[i], width, colours_.decoded == RowColours::Decoded::InvertedCmyk);
        if (mirrored && picture_.bytesPerPixel == 1)
            reverseRow<1>(rows[i], width);
        else if (mirrored)
            reverseThreeByteRow(rows[i], width, mover_);
    }
}

void ShownRows::placeAsColumns(const std::uint8_t* const* rows, int first, int count) const
{
    if (picture_.bytesPerPixel == 3)
        writeColumns<3>(picture_, mover_, rows, first, count);
    else
        writeColumns<1>(picture_, mover_, rows, first, count);
}

}  // namespace vizorel
