// Draws the program's icon at the sizes of the hicolor theme, and at 24 for the Windows icon, and writes
// them as <folder>/<N>x<N>/apps/pikomiru.png. The PNGs are committed; run this again after changing the
// drawing:
//   build/bin/pikomiru_make_icon data/icons/hicolor
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

// A framed photograph: sky, sun and two hills. Measures are on a 32-unit grid and snapped to whole
// pixels, so that the small sizes stay sharp.
QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, and the area around the frame is never painted,
    // so it must be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const double unit = size / 32.0;
    // Converts grid units to whole pixels: at size 48 a unit is 1.5 pixels, so px(1.5) rounds 2.25
    // to 2.
    const auto px = [&](double units) { return std::round(units * unit); };
    const double border = std::max(1.0, px(1.5));

    const QRectF frame(px(1), px(4), px(30), px(24));
    const double radius = std::max(1.0, px(3));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x3e, 0x4e));
    painter.drawRoundedRect(frame, radius, radius);
    // The corner radius shrinks with the inset, so the rim keeps an even width around the corners.
    // At size 32 the radius is 3 and the border 2, which leaves 1.
    const QRectF mat = frame.adjusted(border, border, -border, -border);
    painter.setBrush(QColor(0xf7, 0xf4, 0xec));
    painter.drawRoundedRect(mat, std::max(0.5, radius - border), std::max(0.5, radius - border));

    const double inset = std::max(1.0, px(1.5));
    const QRectF photo = mat.adjusted(inset, inset, -inset, -inset);
    painter.save();
    // The hills reach past the photo on purpose; without this clip their bases would cover the mat
    // and the frame.
    painter.setClipRect(photo);
    QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
    sky.setColorAt(0, QColor(0x3d, 0x9b, 0xe9));
    sky.setColorAt(1, QColor(0xb8, 0xe2, 0xff));
    painter.fillRect(photo, sky);

    const QPointF sun(photo.left() + photo.width() * 0.74, photo.top() + photo.height() * 0.30);
    const double sunRadius = std::max(1.0, photo.height() * 0.16);
    painter.setBrush(QColor(0xff, 0xc8, 0x3d));
    painter.drawEllipse(sun, sunRadius, sunRadius);

    // Maps fractions of the photo to pixels, unrounded. Values below 0 or above 1 lie outside it,
    // so the hills' bottom edges at 1.05 stay hidden.
    const auto at = [&](double x, double y) {
        return QPointF(photo.left() + photo.width() * x, photo.top() + photo.height() * y);
    };
    // The far hill goes first, because the near one has to overlap it.
    QPainterPath far;
    far.moveTo(at(0.30, 1.05));
    far.lineTo(at(0.66, 0.42));
    far.lineTo(at(1.05, 1.05));
    far.closeSubpath();
    painter.setBrush(QColor(0x2e, 0x7d, 0x4f));
    painter.drawPath(far);
    QPainterPath near;
    near.moveTo(at(-0.05, 1.05));
    near.lineTo(at(0.30, 0.50));
    near.lineTo(at(0.72, 1.05));
    near.closeSubpath();
    painter.setBrush(QColor(0x4c, 0xb0, 0x5c));
    painter.drawPath(near);
    painter.restore();
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <hicolor folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int size : { 16, 24, 32, 48, 64, 128, 256 }) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = root.filePath(folder + QStringLiteral("/pikomiru.png"));
        if (!root.mkpath(folder) || !drawIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
