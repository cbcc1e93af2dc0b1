// Draws the pictures an installation ships: the vehicle and person
// placeholders, a few background pictures and the start-up background.
// Usage: makeassets <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Vehicle placeholder, 320 by 240: a sky gradient, a grey strip from y = 180, a closed body
// outline, two window panes and two wheels with hubs at x 95 and 232.
QImage vehicle()
{
    QImage img(320, 240, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(232, 238, 246));
    sky.setColorAt(1, QColor(200, 208, 220));
    p.fillRect(img.rect(), sky);
    p.fillRect(QRect(0, 180, 320, 60), QColor(170, 174, 182));
    QPainterPath body;
    body.moveTo(40, 170);
    body.lineTo(40, 135);
    body.quadTo(50, 120, 80, 118);
    body.lineTo(110, 88);
    body.quadTo(120, 80, 140, 80);
    body.lineTo(210, 80);
    body.quadTo(228, 80, 240, 95);
    body.lineTo(262, 118);
    body.quadTo(285, 122, 286, 140);
    body.lineTo(286, 170);
    body.closeSubpath();
    p.setPen(QPen(QColor(60, 70, 90), 3));
    p.setBrush(QColor(120, 135, 160));
    p.drawPath(body);
    p.setBrush(QColor(210, 225, 240));
    p.drawPolygon(QPolygonF({QPointF(118, 116), QPointF(138, 92), QPointF(170, 92), QPointF(170, 116)}));
    p.drawPolygon(QPolygonF({QPointF(180, 116), QPointF(180, 92), QPointF(212, 92), QPointF(236, 116)}));
    p.setBrush(QColor(40, 40, 48));
    p.drawEllipse(QPointF(95, 172), 22, 22);
    p.drawEllipse(QPointF(232, 172), 22, 22);
    p.setBrush(QColor(190, 190, 196));
    p.drawEllipse(QPointF(95, 172), 9, 9);
    p.drawEllipse(QPointF(232, 172), 9, 9);
    return img;
}

// Person placeholder, 240 by 320: a head ellipse and a shoulder curve running off the bottom edge,
// drawn without an outline.
QImage person()
{
    QImage img(240, 320, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(img.rect(), QColor(226, 232, 240));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(130, 142, 160));
    p.drawEllipse(QPointF(120, 120), 52, 60);
    QPainterPath shoulders;
    shoulders.moveTo(20, 320);
    shoulders.quadTo(30, 200, 120, 196);
    shoulders.quadTo(210, 200, 220, 320);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    return img;
}

// variant picks one of three colour pairs (variant % 3), moves each hill's first control point 10
// pixels lower per step, and moves the sun to x 200, 600 or 1000 for variants 0 to 2.
QImage background(int variant)
{
    QImage img(1280, 800, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor tops[] = {QColor(24, 62, 110), QColor(32, 96, 84), QColor(88, 52, 96)};
    static const QColor bottoms[] = {QColor(150, 190, 226), QColor(180, 218, 190), QColor(228, 190, 170)};
    QLinearGradient g(0, 0, 0, 800);
    g.setColorAt(0, tops[variant % 3]);
    g.setColorAt(1, bottoms[variant % 3]);
    p.fillRect(img.rect(), g);
    // Rolling hills and a road in perspective.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        QPainterPath hill;
        hill.moveTo(0, 560 + i * 40);
        hill.cubicTo(300, 470 + i * 30 + variant * 10, 800, 620 - i * 20, 1280, 520 + i * 50);
        hill.lineTo(1280, 800);
        hill.lineTo(0, 800);
        hill.closeSubpath();
        // Alpha 220 lets the hills behind show faintly through the ones drawn later; the green
        // falls by 10 per variant.
        p.setBrush(QColor(40 + i * 30, 90 + i * 25 - variant * 10, 60 + i * 15, 220));
        p.drawPath(hill);
    }
    p.setBrush(QColor(70, 72, 80));
    p.drawPolygon(QPolygonF({QPointF(600, 600), QPointF(680, 600), QPointF(1000, 800), QPointF(280, 800)}));
    p.setBrush(QColor(240, 230, 170));
    // Dashes grow toward the viewer. Dash i is 4 + 3i wide and 12 + 3i high at y = 610 + 32i,
    // centred on x 640; the last, i = 5, is 19 by 27 at y 770.
    for (int i = 0; i < 6; ++i) {
        const double y = 610 + i * 32;
        const double w = 4 + i * 3;
        p.drawRect(QRectF(640 - w / 2, y, w, 12 + i * 3));
    }
    p.setBrush(QColor(255, 250, 220, 200));
    p.drawEllipse(QPointF(200 + variant * 400, 160), 60, 60);
    return img;
}

// The program's icon: the same blue disc with 羚 as the tray shows.
QImage icon(int size)
{
    // Premultiplied ARGB filled transparent, so the corners outside the disc stay clear in the
    // PNG.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 104, 170));
    p.setPen(Qt::NoPen);
    // Inset by size/32 on each side: at 32 pixels that is a 1-pixel margin around a 30-pixel disc.
    p.drawEllipse(QRectF(size / 32.0, size / 32.0, size * 30 / 32.0, size * 30 / 32.0));
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    // Glyph height is 20/32 of the icon, at least 8 pixels: 10 at size 16, 160 at size 256.
    f.setPixelSize(qMax(8, size * 20 / 32));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text box stops size/32 short of the bottom, which lifts the glyph slightly.
    p.drawText(QRect(0, 0, size, size - size / 32), Qt::AlignCenter, QStringLiteral("羚"));
    return img;
}

bool save(const QImage& img, const QString& path)
{
    // JPEG at quality 85; a failure is printed and returned as false.
    if (img.save(path, "JPG", 85))
        return true;
    std::fprintf(stderr, "makeassets: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeassets <folder>\n");
        return 2;
    }
    // The folder name is read in the local 8-bit encoding; data and picture are made inside it.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("data"));
    out.mkpath(QStringLiteral("picture"));
    bool ok = save(vehicle(), out.filePath(QStringLiteral("data/sys000.jpg")));
    // save runs before && ok, so each file is still attempted after an earlier failure, and ok
    // stays false once any save fails.
    ok = save(person(), out.filePath(QStringLiteral("data/sys001.jpg"))) && ok;
    for (int i = 0; i < 3; ++i)
        ok = save(background(i), out.filePath(QStringLiteral("picture/背景%1.jpg").arg(i + 1))) && ok;
    // The start-up background is background 0 drawn again.
    ok = save(background(0), out.filePath(QStringLiteral("data/Temp.jpg"))) && ok;
    // Icons go into the hicolor tree, one folder per size, as PNG so the transparency is kept.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("icons/hicolor/%1x%1/apps").arg(size);
        out.mkpath(dir);
        const QString file = out.filePath(dir + QStringLiteral("/rentalmgr.png"));
        if (!icon(size).save(file, "PNG")) {
            std::fprintf(stderr, "makeassets: cannot write %s\n", qPrintable(file));
            ok = false;
        }
    }
    // 1 when any save above failed.
    return ok ? 0 : 1;
}
