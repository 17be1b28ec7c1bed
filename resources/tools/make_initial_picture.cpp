// Draws the picture that the main window shows before any file is opened and writes it as a stored
// picture record: name length, "TJPEGImage", the JPEG's byte count (little-endian), the JPEG itself.
//
//   make_initial_picture resources/images/initial_picture.rec
//
// The letters are our own paths, not a font, so the picture does not change with the fonts installed.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kPictureWidth = 352;
constexpr int kPictureHeight = 276;
constexpr int kJpegQuality = 90;

// Letter metrics, in pixels: tall and narrow, vertical strokes heavier than horizontal ones.
constexpr qreal kAscent = 148;   // capital and ascender height; the baseline lies here
constexpr qreal kXTop = 44;      // top of the short lower-case letters
constexpr qreal kXHeight = kAscent - kXTop;
constexpr qreal kStem = 14;
constexpr qreal kBar = 13;
constexpr qreal kRoundWidth = 46;  // o and e
constexpr qreal kLetterGap = 7;

constexpr qreal kWordTop = 34;
constexpr qreal kReflectionGap = 3;
constexpr qreal kReflectionScale = 0.4;

QPainterPath box(qreal x, qreal y, qreal width, qreal height)
{
    QPainterPath path;
    path.addRect(x, y, width, height);
    return path;
}

QPainterPath roundBox(qreal x, qreal y, qreal width, qreal height, qreal rx, qreal ry)
{
    QPainterPath path;
    path.addRoundedRect(x, y, width, height, rx, ry);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

struct Letter {
    QPainterPath shape;
    qreal width;
};

Letter letterV()
{
    constexpr qreal width = 52;
    constexpr qreal stroke = 16;  // measured across the top
    constexpr qreal foot = 13;    // width of the point at the baseline
    constexpr qreal footLeft = (width - foot) / 2;
    // The inner edges run parallel to the outer ones and meet on the middle line.
    constexpr qreal notch = (width / 2 - stroke) * kAscent / footLeft;
    return {polygon({{0, 0}, {stroke, 0}, {width / 2, notch}, {width - stroke, 0}, {width, 0},
                     {footLeft + foot, kAscent}, {footLeft, kAscent}}),
            width};
}

Letter letterI()
{
    return {box(0, kXTop, kStem, kXHeight).united(box(0, 14, kStem, 18)), kStem};
}

Letter letterZ()
{
    constexpr qreal width = 40;
    constexpr qreal diagonal = 17;  // measured across
    const QPainterPath bars =
        box(0, kXTop, width, kBar).united(box(0, kAscent - kBar, width, kBar));
    return {bars.united(polygon({{width - diagonal, kXTop + kBar}, {width, kXTop + kBar},
                                 {diagonal, kAscent - kBar}, {0, kAscent - kBar}})),
            width};
}

QPainterPath roundOutline()
{
    return roundBox(0, kXTop, kRoundWidth, kXHeight, kRoundWidth / 2, 30);
}

// The inner space of o and e, between the two stems and the two bars.
QPainterPath roundCounter(qreal top, qreal bottom)
{
    return roundBox(kStem, top, kRoundWidth - 2 * kStem, bottom - top, 10, 18);
}

Letter letterO()
{
    return {roundOutline().subtracted(roundCounter(kXTop + kBar, kAscent - kBar)), kRoundWidth};
}

Letter letterR()
{
    constexpr qreal width = 34;
    const QPainterPath shoulder =
        roundBox(0, kXTop, width, 3 * kBar, 16, 14).subtracted(box(kStem, kXTop + kBar, width, 3 * kBar));
    return {box(0, kXTop, kStem, kXHeight).united(shoulder), width};
}

Letter letterE()
{
    constexpr qreal barTop = kXTop + 0.44 * kXHeight;
    constexpr qreal innerTop = kXTop + kBar;
    constexpr qreal innerBottom = kAscent - kBar;
    constexpr qreal lowerTop = barTop + kBar;
    constexpr qreal opening = 18;  // how far up the right side the lower counter opens
    const QPainterPath eye =
        roundCounter(innerTop, innerBottom).intersected(box(kStem, innerTop, kRoundWidth, barTop - innerTop));
    const QPainterPath lower =
        roundCounter(innerTop, innerBottom).intersected(box(kStem, lowerTop, kRoundWidth, innerBottom - lowerTop));
    const QPainterPath mouth = box(kRoundWidth / 2, lowerTop, kRoundWidth, opening);
    return {roundOutline().subtracted(eye).subtracted(lower).subtracted(mouth), kRoundWidth};
}

Letter letterL()
{
    return {box(0, 0, kStem, kAscent), kStem};
}

// "Vizorel" with its top-left corner at (0, 0) and its baseline at kAscent.
QPainterPath wordShape()
{
    QPainterPath word;
    qreal x = 0;
    for (const Letter& letter : {letterV(), letterI(), letterZ(), letterO(), letterR(), letterE(), letterL()}) {
        word.addPath(letter.shape.translated(x, 0));
        x += letter.width + kLetterGap;
    }
    return word.simplified();
}

QImage drawInitialPicture()
{
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);

    const QPainterPath word = wordShape();
    const qreal left = (kPictureWidth - word.boundingRect().width()) / 2;
    const qreal baseline = kWordTop + kAscent;

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The reflection first: mirrored at the baseline and pressed flat, fading away from the word.
    const qreal floorTop = baseline + kReflectionGap;
    const qreal floorBottom = floorTop + kReflectionScale * kAscent;
    QLinearGradient floor(0, floorTop, 0, floorBottom);
    floor.setColorAt(0, QColor(150, 150, 150));
    floor.setColorAt(1, QColor(228, 228, 228));
    const QTransform mirror = QTransform::fromTranslate(left, floorBottom).scale(1, -kReflectionScale);
    painter.setBrush(floor);
    painter.drawPath(mirror.map(word));

    QLinearGradient fill(0, kWordTop, 0, baseline);
    fill.setColorAt(0, QColor(255, 238, 40));
    fill.setColorAt(1, QColor(255, 122, 0));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(214, 104, 0), 1.2));
    painter.drawPath(word.translated(left, kWordTop));
    return picture;
}

// Compression state and the buffer libjpeg fills, released together.
class JpegEncoder {
public:
    JpegEncoder()
    {
        // A libjpeg failure here is a broken build machine: the standard handler prints and exits.
        compress_.err = jpeg_std_error(&errors_);
        jpeg_create_compress(&compress_);
        jpeg_mem_dest(&compress_, &buffer_, &size_);
    }
    ~JpegEncoder()
    {
        jpeg_destroy_compress(&compress_);
        std::free(buffer_);
    }
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Baseline, 8 bits, three components, with a JFIF header.
    std::vector<std::uint8_t> encode(const QImage& image)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        compress_.image_width = static_cast<JDIMENSION>(rgb.width());
        compress_.image_height = static_cast<JDIMENSION>(rgb.height());
        compress_.input_components = 3;
        compress_.in_color_space = JCS_RGB;
        jpeg_set_defaults(&compress_);
        jpeg_set_quality(&compress_, kJpegQuality, TRUE);
        jpeg_start_compress(&compress_, TRUE);
        while (compress_.next_scanline < compress_.image_height) {
            // libjpeg takes non-const rows but only reads them.
            JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(compress_.next_scanline)));
            jpeg_write_scanlines(&compress_, &row, 1);
        }
        jpeg_finish_compress(&compress_);
        return {buffer_, buffer_ + size_};
    }

private:
    jpeg_error_mgr errors_{};
    jpeg_compress_struct compress_{};
    unsigned char* buffer_ = nullptr;
    unsigned long size_ = 0;
};

std::vector<std::uint8_t> storedRecord(const std::vector<std::uint8_t>& jpeg)
{
    constexpr std::string_view kind = "TJPEGImage";
    std::vector<std::uint8_t> record;
    record.push_back(static_cast<std::uint8_t>(kind.size()));
    record.insert(record.end(), kind.begin(), kind.end());
    const auto count = static_cast<std::uint32_t>(jpeg.size());
    for (int shift = 0; shift < 32; shift += 8)
        record.push_back(static_cast<std::uint8_t>(count >> shift));
    record.insert(record.end(), jpeg.begin(), jpeg.end());
    return record;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_initial_picture OUTPUT.rec\n";
        return 2;
    }
    const std::vector<std::uint8_t> jpeg = JpegEncoder().encode(drawInitialPicture());
    const std::vector<std::uint8_t> record = storedRecord(jpeg);

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    out.close();
    if (!out) {
        std::cerr << "make_initial_picture: cannot write " << argv[1] << '\n';
        return 1;
    }
    std::cout << argv[1] << ": JPEG " << jpeg.size() << " bytes, record " << record.size() << " bytes\n";
    return 0;
}
