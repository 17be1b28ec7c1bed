// The icon theme's program icons: every size there, square, transparent around the card, the
// 32-pixel one the hand-drawn XPM unchanged and the others the same design.

#include <QColor>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Both %1 marks are filled by the single arg(size), so 32 reads from hicolor/32x32. A picture that
// cannot be loaded comes back as a null image of size 0 by 0, which the size check in the test
// below catches before a pixel is read.
QImage icon(int size)
{
    return QImage(QStringLiteral(VIZOREL_ICON_DIR "/hicolor/%1x%1/apps/vizorel.png").arg(size));
}

class ProgramIcon : public testing::TestWithParam<int> {};

TEST_P(ProgramIcon, IsTheCardWithTheGoldenVOnATransparentGround)
{
    const int size = GetParam();
    const QImage image = icon(size);
    ASSERT_EQ(image.size(), QSize(size, size));
    ASSERT_TRUE(image.hasAlphaChannel());
    // Points are given on the 32-pixel grid, scaled to the tested size and cut to whole pixels: x
    // = 15.5 is column 7 at size 16 and column 124 at size 256. Both coordinates must stay below
    // 32 to fall inside the image.
    auto at = [&](double x, double y) { return image.pixelColor(int(x * size / 32), int(y * size / 32)); };
    EXPECT_EQ(at(0, 0).alpha(), 0) << "corner";
    EXPECT_EQ(at(31.5, 0).alpha(), 0) << "right of the card, above its shadow";
    EXPECT_EQ(at(6, 16), QColor(Qt::white)) << "the card";
    EXPECT_LT(at(2.4, 16).lightness(), 80) << "the card's edge";
    const QColor top = at(8, 6);
    const QColor tip = at(15.5, 19);
    EXPECT_GT(top.red(), 240);
    EXPECT_GT(top.green(), tip.green() + 60) << "yellow at the top, orange at the tip";
    EXPECT_LT(tip.blue(), 60);
    const QColor reflection = at(12, 24.5);
    EXPECT_EQ(reflection.red(), reflection.blue()) << "a grey reflection";
    EXPECT_LT(reflection.lightness(), 235);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramIcon, testing::Values(16, 22, 24, 32, 48, 64, 128, 256));

TEST(ProgramIcon, At32PixelsIsTheHandDrawnXpm)
{
    // Both sides go to the same format because QImage compares images of different formats as
    // unequal.
    const QImage xpm = QImage(QStringLiteral(VIZOREL_XPM)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(xpm.isNull());
    EXPECT_EQ(icon(32).convertToFormat(QImage::Format_ARGB32), xpm);
}

TEST(ProgramIcon, ScalableIsAnSvgOfThe32PixelGrid)
{
    QFile svg(QStringLiteral(VIZOREL_ICON_DIR "/hicolor/scalable/apps/vizorel.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(text.contains("viewBox=\"0 0 32 32\""));
    // Trimming lets the file end with a newline.
    EXPECT_TRUE(text.trimmed().endsWith("</svg>"));
}

}  // namespace
