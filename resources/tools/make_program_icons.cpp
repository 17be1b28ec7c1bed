// Draws the program icon for the icon theme: the hand-drawn 32 x 32 XPM unchanged, and the same
// design drawn anew from its shapes at every other size, as PNG, plus the shapes as SVG.
//
//   make_program_icons resources/images/vizorel.xpm resources/icons
//
// writes <folder>/hicolor/<n>x<n>/apps/vizorel.png and <folder>/hicolor/scalable/apps/vizorel.svg.
// The shapes are those of the XPM, in its 32-pixel grid: a white picture card with a dark edge and
// a shadow, a golden V outlined in dark orange, yellow at the top to orange at the tip, and under it
// the V's grey reflection, upside down and flattened, fading downwards.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QTextStream>

#include <cstdio>
#include <initializer_list>

namespace {

constexpr int kSizes[] = {16, 22, 24, 48, 64, 128, 256};

const QColor kEdge(0x1C, 0x28, 0x48);
const QColor kCard(0xFF, 0xFF, 0xFF);
const QColor kShadow(0x7C, 0x84, 0x94);
const QColor kOutline(0xC0, 0x58, 0x00);
const QColor kGoldTop(0xFF, 0xEC, 0x40);
const QColor kGoldTip(0xFF, 0x84, 0x00);
const QColor kReflectionTop(0xA0, 0xA0, 0xA0);
const QColor kReflectionBottom(0xDC, 0xDC, 0xDC);

// The card covers pixels 2..28 of the grid, its shadow lies one pixel right and down.
const QRectF kCardRect(2, 2, 27, 27);
constexpr qreal kVTop = 4;
constexpr qreal kVTip = 21;
constexpr qreal kReflectionTopY = 22;
constexpr qreal kReflectionBottomY = 27;

QPolygonF letterV()
{
    return QPolygonF({{5, kVTop}, {11, kVTop}, {15.5, 12.5}, {20, kVTop}, {26, kVTop}, {18, kVTip}, {13, kVTip}});
}

// The V turned over below its tip and pressed to the reflection's height.
QPolygonF reflection()
{
    const qreal scale = (kReflectionBottomY - kReflectionTopY) / (kVTip - kVTop);
    QPolygonF shape;
    for (const QPointF& point : letterV())
        shape << QPointF(point.x(), kReflectionTopY + (kVTip - point.y()) * scale);
    return shape;
}

QImage draw(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    // One grid pixel of edge, but never thinner than one pixel of the image.
    const qreal line = std::max(1.0, 32.0 / size);

    painter.setPen(Qt::NoPen);
    painter.setBrush(kShadow);
    painter.drawRect(kCardRect.translated(1, 1));
    painter.setBrush(kEdge);
    painter.drawRect(kCardRect);
    painter.setBrush(kCard);
    painter.drawRect(kCardRect.adjusted(line, line, -line, -line));

    QLinearGradient fade(0, kReflectionTopY, 0, kReflectionBottomY);
    fade.setColorAt(0, kReflectionTop);
    fade.setColorAt(1, kReflectionBottom);
    painter.setBrush(fade);
    painter.drawPolygon(reflection());

    QLinearGradient gold(0, kVTop, 0, kVTip);
    gold.setColorAt(0, kGoldTop);
    gold.setColorAt(1, kGoldTip);
    painter.setBrush(gold);
    painter.setPen(QPen(kOutline, line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const QPolygonF v = letterV().translated(0, line / 2);
    painter.drawPolygon(v);
    return image;
}

QString points(const QPolygonF& shape)
{
    QString text;
    for (const QPointF& point : shape)
        text += QStringLiteral("%1,%2 ").arg(point.x()).arg(point.y());
    return text.trimmed();
}

QString svg()
{
    const QRectF card = kCardRect;
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">\n"
               "  <defs>\n"
               "    <linearGradient id=\"gold\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"%1\" x2=\"0\" y2=\"%2\">\n"
               "      <stop offset=\"0\" stop-color=\"%3\"/><stop offset=\"1\" stop-color=\"%4\"/>\n"
               "    </linearGradient>\n"
               "    <linearGradient id=\"fade\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"%5\" x2=\"0\" y2=\"%6\">\n"
               "      <stop offset=\"0\" stop-color=\"%7\"/><stop offset=\"1\" stop-color=\"%8\"/>\n"
               "    </linearGradient>\n"
               "  </defs>\n")
               .arg(kVTop).arg(kVTip).arg(kGoldTop.name(), kGoldTip.name())
               .arg(kReflectionTopY).arg(kReflectionBottomY).arg(kReflectionTop.name(), kReflectionBottom.name())
        + QStringLiteral(
              "  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n"
              "  <rect x=\"%6\" y=\"%7\" width=\"%3\" height=\"%4\" fill=\"%8\"/>\n"
              "  <rect x=\"%9\" y=\"%10\" width=\"%11\" height=\"%11\" fill=\"%12\"/>\n")
              .arg(card.x() + 1).arg(card.y() + 1).arg(card.width()).arg(card.height()).arg(kShadow.name())
              .arg(card.x()).arg(card.y()).arg(kEdge.name())
              .arg(card.x() + 1).arg(card.y() + 1).arg(card.width() - 2).arg(kCard.name())
        + QStringLiteral(
              "  <polygon points=\"%1\" fill=\"url(#fade)\"/>\n"
              "  <polygon points=\"%2\" fill=\"url(#gold)\" stroke=\"%3\" stroke-width=\"1\" stroke-linejoin=\"miter\"/>\n"
              "</svg>\n")
              .arg(points(reflection()), points(letterV().translated(0, 0.5)), kOutline.name());
}

bool save(const QImage& image, const QString& folder, int size)
{
    const QString path = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
    return QDir().mkpath(path) && image.save(path + QStringLiteral("/vizorel.png"), "PNG");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_program_icons <vizorel.xpm> <icon folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QImage drawn32 = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (drawn32.size() != QSize(32, 32) || !save(drawn32, folder, 32)) {
        std::fprintf(stderr, "cannot read the 32 x 32 XPM or write its PNG\n");
        return 1;
    }
    for (const int size : kSizes) {
        if (!save(draw(size), folder, size)) {
            std::fprintf(stderr, "cannot write the %d x %d icon\n", size, size);
            return 1;
        }
    }
    const QString scalable = folder + QStringLiteral("/hicolor/scalable/apps");
    QFile out(scalable + QStringLiteral("/vizorel.svg"));
    if (!QDir().mkpath(scalable) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write the SVG icon\n");
        return 1;
    }
    QTextStream(&out) << svg();
    return 0;
}
