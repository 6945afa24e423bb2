// Draws the program's icon at each size the hicolor theme looks for, so the
// package needs no committed pictures and every size is drawn sharp.
//   make_icons OUTDIR SIZE...   writes OUTDIR/SIZExSIZE/apps/chengyan.png

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage draw(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // Tile: ink blue.
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0x2b, 0x5a, 0x8c));
    tile.setColorAt(1, QColor(0x17, 0x33, 0x55));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // Inkstone: a slab with its well.
    p.setBrush(QColor(0x3a, 0x3f, 0x47));
    p.drawRoundedRect(QRectF(40, 112, 176, 104), 26, 26);
    p.setBrush(QColor(0x12, 0x14, 0x18));
    p.drawEllipse(QRectF(62, 130, 132, 66));
    p.setBrush(QColor(0x4f, 0x86, 0xc6));
    p.drawEllipse(QRectF(84, 146, 58, 26));

    // Brush laid across, its tip in the ink.
    p.save();
    p.translate(150, 112);
    p.rotate(-40);
    p.setBrush(QColor(0xc8, 0x3a, 0x2c));
    p.drawRoundedRect(QRectF(-8, -112, 16, 92), 6, 6);
    p.setBrush(QColor(0xe8, 0xc2, 0x6a));
    p.drawRect(QRectF(-9, -24, 18, 12));
    QPainterPath tip;
    tip.moveTo(-9, -12);
    tip.cubicTo(-12, 10, -4, 26, 0, 34);
    tip.cubicTo(4, 26, 12, 10, 9, -12);
    tip.closeSubpath();
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawPath(tip);
    p.restore();
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons OUTDIR SIZE...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString dir = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        if (size < 8 || !QDir().mkpath(dir) || !draw(size).save(dir + QStringLiteral("/chengyan.png"))) {
            std::fprintf(stderr, "make_icons: cannot write size %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
