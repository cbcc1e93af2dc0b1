/*
 * Helpers for the photo slots: placeholder pictures read on first use, importing an
 * operator-chosen JPEG into a slot after a trial decode, and exporting a slot's bytes to a file
 * named from two fields. ZoomWindow is a modal dialog that draws one picture on black, either at
 * natural size or fitted to the window, with a watermark in the lower left corner. A right click
 * switches between the two views and a left click closes the window.
 */
#include "photocommands.h"
#include "dialogs.h"
#include "installation.h"
#include "jpeg.h"
#include "savefile.h"
#include "photoslot.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace photos {

namespace {

// An unreadable file yields empty bytes rather than an error.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kTitle = QStringLiteral("提示信息");

} // namespace

const QByteArray& Placeholders::vehicle() const
{
    // Loaded on the first call and kept; if the file cannot be read, the bytes stay empty and the
    // next call tries again.
    if (vehicle_.isEmpty()) {
        vehicle_ = readAll(installation::findFile(folder_, QStringLiteral("sys000.jpg")));
        pinDecoded(vehicle_);
    }
    return vehicle_;
}

const QByteArray& Placeholders::person() const
{
    if (person_.isEmpty()) {
        person_ = readAll(installation::findFile(folder_, QStringLiteral("sys001.jpg")));
        pinDecoded(person_);
    }
    return person_;
}

bool importFile(PhotoSlot* slot, Dialogs* dialogs)
{
    const QString file = dialogs->openFile(QStringLiteral("打开图片"), QStringLiteral("JPG图片 (*.jpg)"));
    // An empty name means the dialog was cancelled, so nothing is shown.
    if (file.isEmpty())
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        dialogs->message(kTitle, QStringLiteral("无法读取文件：%1").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    QString error;
    const QByteArray bytes = f.readAll();
    // A file brought in by the operator is decoded once in full (at the
    // smallest scale, off the interface thread) so that a damaged picture or
    // one whose scans take too much work never reaches a row; stored photos
    // are shown without this check.
    if (photos::decodeAway(bytes, QSize(1, 1), &error).isNull() || !slot->setBytes(bytes, &error)) {
        // The same message covers both a failed decode and a slot refusing the bytes.
        dialogs->message(kTitle, QStringLiteral("所选文件不是可用的JPG图片：%1").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

QString exportName(const QString& prefix, const QString& first, const QString& second, const QString& suffix)
{
    // For example, prefix "P", first "A", second "B" and suffix "X" give "PA_BX".
    return prefix + first + QLatin1Char('_') + second + suffix;
}

void exportSlot(const PhotoSlot* slot, Dialogs* dialogs, const QString& prefix, const QString& first,
                const QString& second, const QString& suffix, const QString& success)
{
    // Both name parts are needed; if either is empty, nothing is saved and no dialog opens.
    if (first.isEmpty() || second.isEmpty())
        return;
    const QString chosen = dialogs->saveFile(QStringLiteral("保存图片"), QStringLiteral("JPG图片 (*.jpg)"),
                                             exportName(prefix, first, second, suffix));
    if (chosen.isEmpty())
        return;
    // The extension is appended to whatever name the dialog returns.
    const QString target = chosen + QStringLiteral(".jpg");
    // writeWhole returns empty text on success and otherwise the reason, which is then shown.
    const QString error = files::writeWhole(target, slot->jpegBytes());
    if (!error.isEmpty()) {
        dialogs->message(kTitle, error);
        return;
    }
    dialogs->message(kTitle, success);
}

} // namespace photos

ZoomWindow::ZoomWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("图像放大"));
    resize(352, 236);
}

void ZoomWindow::showPicture(const QImage& picture)
{
    picture_ = picture;
    // Each showing starts at the same size, centred on the current screen; exec blocks until the
    // window is accepted or closed.
    resize(352, 236);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    update();
    exec();
}

void ZoomWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched, the picture goes into the area fitInside computes from its size and the window
    // rect; unstretched, it is drawn at its own size from the top left and cut off at the window's
    // edges.
    if (stretched_)
        p.drawImage(photos::fitInside(picture_.size(), rect()), picture_);
    else
        p.drawImage(QPoint(0, 0), picture_);
    // Watermark: the name in large silver letters and a red circled R.
    QFont f(QStringLiteral("隶书"));
    f.setPixelSize(96);
    p.setFont(f);
    p.setPen(QColor(192, 192, 192));
    // The text box sits 10 px from the left and 120 px above the bottom and measures 220 by 110
    // px; the 24 px circle starts 200 px right of the box's left edge and 14 px below its top.
    const QRect textRect(10, height() - 120, 220, 110);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("翠羚"));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF circle(textRect.left() + 200, textRect.top() + 14, 24, 24);
    p.drawEllipse(circle);
    // The R uses the window's own font family, set bold at 16 px.
    QFont r = font();
    r.setPixelSize(16);
    r.setBold(true);
    p.setFont(r);
    p.drawText(circle, Qt::AlignCenter, QStringLiteral("R"));
}

void ZoomWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The right button flips between fitted and natural size and repaints the window.
        stretched_ = !stretched_;
        update();
    } else if (event->button() == Qt::LeftButton) {
        accept();
    }
}
