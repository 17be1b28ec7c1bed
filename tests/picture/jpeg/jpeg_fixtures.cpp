/*
 * Makes the JPEG, Exif, ICC and PPM bytes that tests feed to a decoder, and holds small helpers to
 * run shell commands and compare pictures. The encoders describe a picture through callbacks and
 * pass them to one shared routine, which keeps the order of calls libjpeg needs. A second group of
 * functions alters finished files: it finds a segment by searching the bytes and returns a changed
 * copy, leaving the caller's file as it was. Pixels come from fixed formulas, so equal arguments
 * give equal input.
 */
#include "picture/jpeg/jpeg_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

#include <jpeglib.h>

namespace vizorel::test {

namespace {

// One compression into memory: `configure` runs after the defaults, `fillRow` gives each row.
Bytes compress(int width, int height, int components, J_COLOR_SPACE space,
               const std::function<void(jpeg_compress_struct&)>& configure,
               const std::function<void(jpeg_compress_struct&)>& writeMarkers,
               const std::function<void(int y, std::vector<JSAMPLE>& row)>& fillRow)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard handler ends the process on a fatal error, so settings it rejects stop
    // the whole test program.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // With a null buffer libjpeg allocates and enlarges one itself. `out` and `outSize` are to be
    // read after jpeg_finish_compress has brought them up to date.
    jpeg_mem_dest(&info, &out, &outSize);

    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    // Needs in_color_space to be set, and overwrites sampling, tables and scan settings, so it
    // must run before `configure`.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    // Extra markers may be written only between the start of the compression and the first row of
    // pixels.
    writeMarkers(info);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width * components));
    // jpeg_write_scanlines advances next_scanline, which ends the loop; the one row buffer is
    // refilled for each line.
    while (info.next_scanline < info.image_height) {
        fillRow(static_cast<int>(info.next_scanline), row);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copied before the free below. The buffer comes from malloc, and jpeg_destroy_compress does
    // not release it.
    Bytes bytes(out, out + outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

}  // namespace

// Turns the settings into libjpeg's. The order inside the first callback matters, because several
// libjpeg calls reset what others have set.
Bytes encodeJpeg(const Encoding& e)
{
    using Space = Encoding::Space;
    // Ycck takes four ink values a pixel, like Cmyk; libjpeg converts them while compressing.
    const int components = e.space == Space::Grey ? 1 : e.space == Space::Rgb ? 3 : 4;
    const J_COLOR_SPACE space = e.space == Space::Grey ? JCS_GRAYSCALE : e.space == Space::Rgb ? JCS_RGB : JCS_CMYK;
    std::vector<jpeg_scan_info> script;  // alive until the compression ends
    return compress(
        e.width, e.height, components, space,
        [&](jpeg_compress_struct& info) {
            // Resets the component list and the Adobe flag, so it must come before the sampling
            // factors and the flag are set.
            if (e.space == Space::Ycck)
                jpeg_set_colorspace(&info, JCS_YCCK);
            // libjpeg turns the Adobe marker on by itself for four-component files, so leaving it
            // out has to be asked for.
            if (e.space == Space::Cmyk || e.space == Space::Ycck)
                info.write_Adobe_marker = e.adobeMarker ? TRUE : FALSE;
            // TRUE limits the quantisation steps to 255, as a baseline file requires.
            jpeg_set_quality(&info, e.quality, TRUE);
            if (e.fullChroma)
                for (int c = 0; c < info.num_components; ++c)
                    info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
            // Comes after fullChroma and so wins for the first component. Both factors are set
            // together: with lumaH above 0, lumaV must be valid too.
            if (e.lumaH > 0) {
                info.comp_info[0].h_samp_factor = e.lumaH;
                info.comp_info[0].v_samp_factor = e.lumaV;
            }
            // Counted in coded units; 0 writes no restart markers.
            info.restart_interval = static_cast<unsigned>(e.restartUnits);
            info.arith_code = e.arithmetic ? TRUE : FALSE;
            info.optimize_coding = e.optimizeCoding ? TRUE : FALSE;
            if (e.progressive)
                jpeg_simple_progression(&info);
            // Drops the last luma refinement scan from libjpeg's progressive script. That scan
            // brings the AC coefficients from one missing bit (Ah = 1) to full precision, so luma
            // stays without its lowest AC bit.
            if (e.progressive && e.coarseLuma) {
                const auto last = [](const jpeg_scan_info& scan) {
                    return scan.comps_in_scan == 1 && scan.component_index[0] == 0 && scan.Ss > 0 && scan.Ah == 1;
                };
                // libjpeg owns its script and offers it read-only, so a copy is edited and put in
                // its place.
                script.assign(info.scan_info, info.scan_info + info.num_scans);
                script.erase(std::remove_if(script.begin(), script.end(), last), script.end());
                info.scan_info = script.data();
                info.num_scans = static_cast<int>(script.size());
            }
        },
        [&](jpeg_compress_struct& info) {
            for (const auto& [code, payload] : e.markers)
                jpeg_write_marker(&info, code, payload.data(), static_cast<unsigned>(payload.size()));
        },
        [&](int y, std::vector<JSAMPLE>& row) {
            for (int x = 0; x < e.width; ++x) {
                // The sample must return at least as many values as there are components; at()
                // throws on a shorter one.
                const auto pixel = e.sample(x, y);
                for (int c = 0; c < components; ++c)
                    row[static_cast<std::size_t>(x * components + c)] = pixel.at(static_cast<std::size_t>(c));
            }
        });
}

// Builds the payload of an Exif segment: the signature, a TIFF header and one directory of 12-byte
// entries. The byte order applies to every number after the signature.
Bytes exifPayload(const std::vector<ExifEntry>& entries, bool bigEndian)
{
    Bytes bytes = {'E', 'x', 'i', 'f', 0, 0};
    const auto put16 = [&](unsigned v) {
        const auto high = static_cast<std::uint8_t>(v >> 8), low = static_cast<std::uint8_t>(v);
        bytes.insert(bytes.end(), bigEndian ? std::initializer_list<std::uint8_t>{high, low} : std::initializer_list<std::uint8_t>{low, high});
    };
    // Two 16-bit halves, the high one first in big-endian order: 0x00010002 becomes 00 01 00 02,
    // or 02 00 01 00 in little-endian order.
    const auto put32 = [&](std::uint32_t v) {
        put16(bigEndian ? v >> 16 : v & 0xFFFF);
        put16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    bytes.push_back(bigEndian ? 'M' : 'I');
    bytes.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    // The directory's offset, counted from the two byte-order letters: 2 + 2 + 4 = 8, so it
    // follows at once.
    put32(8);
    // A description before and a resolution after, as cameras write them.
    std::vector<ExifEntry> all = {{0x010E, 2, 4, 0}};
    // TIFF wants entries in ascending order of tag. The caller's keep that order if they are
    // sorted and lie between 0x010E and 0x011A, as the orientation 0x0112 does.
    all.insert(all.end(), entries.begin(), entries.end());
    all.push_back({0x011A, 5, 1, 0});
    put16(static_cast<unsigned>(all.size()));
    for (const ExifEntry& entry : all) {
        put16(entry.tag);
        put16(entry.type);
        put32(entry.count);
        // A 16-bit value sits in the first two bytes of the four-byte field in either byte order,
        // and the rest is zero.
        put16(entry.value);
        put16(0);
    }
    put32(0);  // no next IFD
    return bytes;
}

// One entry: tag 0x0112, type 3 (a 16-bit number), count 1.
Bytes exifOrientationPayload(int orientation, bool bigEndian)
{
    return exifPayload({{0x0112, 3, 1, static_cast<std::uint16_t>(orientation)}}, bigEndian);
}

Bytes smallJpeg()
{
    Encoding e;
    e.sample = [](int x, int y) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 128};
    };
    return encodeJpeg(e);
}

Bytes iccProfilePayload(const Bytes& profile)
{
    static constexpr char name[] = "ICC_PROFILE";  // with its zero
    // 12 bytes of name and two of numbering go before the profile. It is all one chunk, so a
    // profile above 65519 bytes would not fit a marker segment.
    Bytes payload(sizeof name + 2 + profile.size());
    std::memcpy(payload.data(), name, sizeof name);
    payload[sizeof name] = 1;  // chunk 1 of 1
    payload[sizeof name + 1] = 1;
    std::copy(profile.begin(), profile.end(), payload.begin() + sizeof name + 2);
    return payload;
}

Bytes restartJpeg(int width, int height, int lumaH, int lumaV, int restartUnits,
                  std::vector<std::pair<int, std::vector<std::uint8_t>>> markers)
{
    Encoding e;
    e.markers = std::move(markers);
    e.width = width;
    e.height = height;
    e.lumaH = lumaH;
    e.lumaV = lumaV;
    e.restartUnits = restartUnits;
    e.quality = 90;
    e.sample = [](int x, int y) {
        // Noise in every channel, so that each block's chroma differs from its neighbours'.
        std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
        // Mixes the high bits into the low ones; unsigned overflow wraps, so the noise is the same
        // on each run and patched offsets stay put.
        h = (h ^ (h >> 13)) * 1274126177u;
        // Each channel takes its noise from other bits of h (0 to 4, 8 to 13 and 16 to 19), so the
        // channels do not vary together.
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(x * 5 + (h & 31)),
                                         static_cast<std::uint8_t>(y * 3 + ((h >> 8) & 63)),
                                         static_cast<std::uint8_t>((x ^ y) * 4 + ((h >> 16) & 15))};
    };
    return encodeJpeg(e);
}

// Encodes any number of components libjpeg allows, without giving them a colour meaning. Unless
// severalScans is set, the result is cut after the first scan, while its frame header still names
// all components.
Bytes encodeComponents(const ComponentEncoding& e)
{
    // A sequential file may hold at most four components in one scan: one scan each.
    std::vector<jpeg_scan_info> scans(static_cast<std::size_t>(e.components));
    for (int c = 0; c < e.components; ++c)
        scans[static_cast<std::size_t>(c)] = {1, {c}, 0, 63, 0, 0};
    // JCS_UNKNOWN stores the components as they are, without colour conversion. `scans` must
    // outlive this call, since libjpeg keeps the pointer.
    const Bytes bytes = compress(
        e.width, e.height, e.components, JCS_UNKNOWN,
        [&](jpeg_compress_struct& info) {
            if (e.progressive) {
                jpeg_simple_progression(&info);
            } else {
                info.scan_info = scans.data();
                info.num_scans = e.components;
            }
        },
        [](jpeg_compress_struct&) {},
        [](int y, std::vector<JSAMPLE>& row) {
            // i runs over interleaved samples, so neighbouring components differ by 7 as well as
            // neighbouring pixels.
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<JSAMPLE>(i * 7 + static_cast<std::size_t>(y) * 13);
        });
    return e.severalScans ? bytes : firstScanOnly(bytes);
}

Bytes firstScanOnly(const Bytes& bytes)
{
    // Inside entropy-coded data 0xFF is always followed by 0 or a restart code, so the second
    // 0xFF 0xDA is the second scan's header.
    const std::size_t first = findMarker(bytes, 0xDA);
    // A file without a scan, or below with just one, is returned unchanged.
    if (first == std::string::npos)
        return bytes;
    const Bytes rest(bytes.begin() + static_cast<std::ptrdiff_t>(first + 2), bytes.end());
    const std::size_t second = findMarker(rest, 0xDA);
    if (second == std::string::npos)
        return bytes;
    // `second` counts from behind the first marker, so both offsets add up: 600 + 2 + 1000 cuts at
    // 1602. Tables written between the two scans stay in.
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first + 2 + second));
    // The cut removed the end-of-image marker, so a new one closes the file.
    cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
}

// Offset of the first 0xFF followed by `code`, wherever it stands, or npos. Writing the bound as i
// + 1 keeps an empty file from wrapping.
std::size_t findMarker(const Bytes& bytes, std::uint8_t code)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code)
            return i;
    return std::string::npos;
}

namespace {

// Start of the frame segment: FF Cn with n not 4 (DHT), 8 (JPG) or 12 (DAC).
std::size_t frameOffset(const Bytes& bytes)
{
    // The bound guarantees that the ten bytes up to the component count exist, so the functions
    // that patch the frame need no checks of their own.
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
        const std::uint8_t code = bytes[i + 1];
        if (bytes[i] == 0xFF && code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
            return i;
    }
    // A file without a frame can't be patched, and throwing fails the test at once instead of
    // passing on unchanged bytes.
    throw std::runtime_error("no frame marker");
}

}  // namespace

Bytes withFrameMarker(Bytes bytes, std::uint8_t code)
{
    // Only the process code changes; tables and data stay those of the original, so a reader must
    // refuse by the marker.
    bytes[frameOffset(bytes) + 1] = code;
    return bytes;
}

Bytes withPrecision(Bytes bytes, std::uint8_t precision)
{
    // Behind the marker and the segment length, two bytes each.
    bytes[frameOffset(bytes) + 4] = precision;
    return bytes;
}

Bytes withSize(Bytes bytes, std::uint16_t width, std::uint16_t height)
{
    const std::size_t at = frameOffset(bytes);
    // Height comes before width in the frame, both big-endian. The coded data still fits the old
    // size.
    bytes[at + 5] = static_cast<std::uint8_t>(height >> 8);
    bytes[at + 6] = static_cast<std::uint8_t>(height);
    bytes[at + 7] = static_cast<std::uint8_t>(width >> 8);
    bytes[at + 8] = static_cast<std::uint8_t>(width);
    return bytes;
}

Bytes withComponentCount(Bytes bytes, std::uint8_t count)
{
    // The segment is rebuilt with as many component entries as it claims, so that only the count is
    // wrong.
    const std::size_t at = frameOffset(bytes);
    // The length counts its own two bytes but not the marker, hence the 2 added when the old
    // segment is erased.
    const std::size_t oldLength = static_cast<std::size_t>(bytes[at + 2] << 8 | bytes[at + 3]);
    // The fixed part of the segment: marker, length, precision, height, width and count.
    Bytes frame(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 10));
    // Eight fixed bytes and three for each component: 17 for three, 20 for four.
    const std::size_t length = 8 + 3 * std::size_t{count};
    frame[2] = static_cast<std::uint8_t>(length >> 8);
    frame[3] = static_cast<std::uint8_t>(length);
    frame[9] = count;
    for (std::uint8_t id = 1; id <= count; ++id)
        frame.insert(frame.end(), {id, 0x11, 0});
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + oldLength));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), frame.begin(), frame.end());
    return bytes;
}

std::string syntheticPpm(int width, int height)
{
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // A fixed start value, so the same size gives the same picture each time.
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Taken from the upper bits, because the low bits of such a generator repeat after a
            // short period; the result is 0 to 31.
            const int jitter = static_cast<int>((noise >> 16) % 32);
            // The divisor is at least 1, so a picture one pixel wide does not divide by zero.
            // Gradient plus jitter can pass 255 and wraps: 255 + 31 = 286 becomes 30.
            ppm += static_cast<char>((x * 255 / std::max(width - 1, 1) + jitter) & 0xFF);
            ppm += static_cast<char>((y * 255 / std::max(height - 1, 1)) & 0xFF);
            ppm += static_cast<char>(((x ^ y) * 8 + jitter) & 0xFF);
        }
    return ppm;
}

std::optional<QImage> readPnm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels; skipping more could eat
    // pixel bytes that look like spaces.
    in.get();
    // Takes binary grey (P5) and colour (P6) with 8-bit samples; anything else, or a file that
    // can't be opened, gives nullopt.
    if (!in || (magic != "P5" && magic != "P6") || maxValue != 255 || width <= 0 || height <= 0)
        return std::nullopt;
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<char> data(static_cast<std::size_t>(width * height * channels));
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    // Fewer bytes than the header promises.
    if (!in)
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        // A grey sample goes into all three channels, so both kinds of file compare with an RGB
        // picture.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = static_cast<uchar>(data[static_cast<std::size_t>((y * width + x) * channels + (channels == 3 ? c : 0))]);
    }
    return image;
}

bool haveJpegTools()
{
    // True when the shell finds both programs. VIZOREL_DJPEG is a string supplied by the build.
    return run(std::string("command -v ") + VIZOREL_DJPEG + " >/dev/null 2>&1 && command -v cjpeg >/dev/null 2>&1");
}

bool run(const std::string& commandLine)
{
    return exitStatus(commandLine) == 0;
}

int exitStatus(const std::string& commandLine)
{
    // std::system returns a wait status, not the exit code. A command that could not be started or
    // was ended by a signal gives -1, so run() counts it as failed.
    const int status = std::system(commandLine.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t differingPixels(const QImage& a, const QImage& b)
{
    // One more than the larger picture's pixel count, so a wrong size can't pass as few
    // differences, even when both images have the same area.
    if (a.size() != b.size())
        return static_cast<std::size_t>(std::max(a.width() * a.height(), b.width() * b.height())) + 1;
    // Brought to one format first, so the storage layout does not count as a difference; alpha is
    // dropped.
    const QImage left = a.convertToFormat(QImage::Format_RGB888);
    const QImage right = b.convertToFormat(QImage::Format_RGB888);
    std::size_t count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (left.pixel(x, y) != right.pixel(x, y))
                ++count;
    return count;
}

}  // namespace vizorel::test
